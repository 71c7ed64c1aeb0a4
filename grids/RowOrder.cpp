/*
 * Turns a row tree into the little-endian stream laid out in RowOrder.h, and replays such a stream
 * onto a TgxRowOrderTarget. WriteRowOrder puts the depth-first subtrees, then the expanded rows,
 * behind a size field, and ReadRowOrderBody strips that field again. ApplyRowOrder walks the body
 * with Reader, placing each row under its parent's name before its children, then collapses
 * everything and expands the listed rows. A malformed length or an unknown name throws
 * EFailureLoadOrderRows, which ApplyRowOrder turns into false.
 */
#include "grids/RowOrder.h"

#include <cstdint>

namespace {

void PutInt(std::string& out, uint32_t v) {
  // Low byte first: 8 is written as 08 00 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void WriteSubtree(std::string& out, const TgxRowOrderNode& node) {
  // The record size 8 counts the child count and the name length that follow.
  PutInt(out, 8);
  PutInt(out, static_cast<uint32_t>(node.Children.size()));
  PutInt(out, static_cast<uint32_t>(node.Name.size()));
  out += node.Name;
  // Children come right after their parent, so a reader can place the parent first.
  for (const TgxRowOrderNode& child : node.Children) WriteSubtree(out, child);
}

// Lists every expanded node of the whole tree, depth first, with 0 in the child-count place; count
// tallies them for the section's header.
void WriteExpanded(std::string& out, const TgxRowOrderNode& node, uint32_t& count) {
  if (node.Expanded) {
    PutInt(out, 8);
    PutInt(out, 0);
    PutInt(out, static_cast<uint32_t>(node.Name.size()));
    out += node.Name;
    ++count;
  }
  for (const TgxRowOrderNode& child : node.Children) WriteExpanded(out, child, count);
}

// Reads the body; every shortfall is a broken stream.
class Reader {
public:
  explicit Reader(const std::string& data) : data_(data) {}
  bool AtEnd() const { return pos_ >= data_.size(); }
  uint32_t Int() {
    // pos_ never passes the data size, because Entry checks each skip, so the subtraction gives
    // the bytes left.
    if (data_.size() - pos_ < 4) throw EFailureLoadOrderRows("broken row order");
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  // {record size, record, name}: the child count (or the reserved field) and the name.
  std::pair<uint32_t, std::string> Entry() {
    const uint32_t size = Int();
    // size is checked against what remains after the size field, so the two fields and any extra
    // bytes lie inside the data.
    if (size < 8 || size > data_.size() - pos_) throw EFailureLoadOrderRows("broken row order");
    const uint32_t first = Int();
    const uint32_t length = Int();
    pos_ += size - 8;  // a longer record keeps fields of its own
    if (length > data_.size() - pos_) throw EFailureLoadOrderRows("broken row order");
    std::string name = data_.substr(pos_, length);
    pos_ += length;
    return {first, name};
  }

private:
  // A reference: the Reader must not outlive the string it reads.
  const std::string& data_;
  size_t pos_ = 0;
};

// A stream can nest no deeper than it has entries; a broken one could claim millions.
constexpr int kMaxDepth = 1000;

void PlaceSubtree(Reader& r, const TgxRowOrderTarget& target, const std::string* parent, int depth) {
  // Depth is 0 at a root, so at most 1001 nested levels are accepted.
  if (depth > kMaxDepth) throw EFailureLoadOrderRows("broken row order");
  auto [children, name] = r.Entry();
  // The row is placed before its children, which name it as their parent.
  if (!target.Place(name, parent)) throw EFailureLoadOrderRows("no row " + name);
  for (uint32_t i = 0; i < children; ++i) PlaceSubtree(r, target, &name, depth + 1);
}

}  // namespace

std::string WriteRowOrder(const std::vector<TgxRowOrderNode>& roots) {
  std::string body;
  PutInt(body, static_cast<uint32_t>(roots.size()));
  for (const TgxRowOrderNode& node : roots) WriteSubtree(body, node);
  std::string expanded;
  uint32_t count = 0;
  for (const TgxRowOrderNode& node : roots) WriteExpanded(expanded, node, count);
  PutInt(body, count);
  body += expanded;
  std::string out;
  // One unexpanded root "A" without children gives a body of 4 + 13 + 4 = 21 bytes, and 25 bytes
  // in all.
  PutInt(out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::string ReadRowOrderBody(const std::string& data, size_t& pos) {
  // The first test keeps a pos beyond the data from making the subtraction wrap.
  if (data.size() < pos || data.size() - pos < 4) throw EReadError("Stream read error");
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<unsigned char>(data[pos + i])) << (8 * i);
  pos += 4;
  if (size > data.size() - pos) throw EReadError("Stream read error");
  std::string body = data.substr(pos, size);
  // pos ends past the body, where whatever follows the property value begins.
  pos += size;
  return body;
}

bool ApplyRowOrder(const std::string& body, const TgxRowOrderTarget& target) {
  // An empty body places nothing and counts as applied.
  if (body.empty()) return true;
  Reader r(body);
  try {
    const uint32_t roots = r.Int();
    for (uint32_t i = 0; i < roots; ++i) PlaceSubtree(r, target, nullptr, 0);
    // A stream that ends after the tree has no expanded section, so the target is not collapsed
    // and rows keep their expansion.
    if (r.AtEnd()) return true;
    // Collapsing first means the expansion comes from the stored list alone.
    target.CollapseAll();
    const uint32_t expanded = r.Int();
    for (uint32_t i = 0; i < expanded; ++i) {
      const std::string name = r.Entry().second;
      if (!target.Expand(name)) throw EFailureLoadOrderRows("no row " + name);
    }
  } catch (const EFailureLoadOrderRows&) {
    // Rows placed or expanded before the failure stay as they are.
    return false;
  }
  return true;
}
