/*
 * Writes a tree's nodes to a byte string and reads them back. Every integer is four bytes, least
 * significant first. A stream holds the top-level count, then each node depth first: a record
 * size, a 24-byte record, and the node's texts as length-prefixed strings. Reading checks each
 * count against the bytes left and throws EReadError on short or corrupt data, leaving the tree
 * without nodes.
 */
#include "grids/TreeNodeStream.h"

#include <cstdint>
#include <vector>

#include "classlib/ResStrings.h"

namespace {

// Six four-byte fields: image, selected and state index, data, child count and text count.
constexpr int32_t kRecordSize = 24;
// The least a node takes: its record size and record.
constexpr size_t kMinNodeBytes = 4 + kRecordSize;

// For example, -1 is appended as four bytes of 0xFF and 1 as 01 00 00 00.
void TreeNodeStreamPutInt(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Only text nodes carry strings; any other node writes a text count of zero.
int TextCount(TgxTreeListNode* n) {
  auto* text = dynamic_cast<TgxTreeListTextNode*>(n);
  return text ? text->FStrings.Count() : 0;
}

// Each node leads with its record size so that a reader can skip record bytes beyond the 24 it
// knows.
void WriteNode(TgxTreeListCore& tree, TgxTreeListNode* n, std::string& out) {
  TreeNodeStreamPutInt(out, kRecordSize);
  TreeNodeStreamPutInt(out, tree.GetImageIndex(n));
  TreeNodeStreamPutInt(out, tree.GetSelectedIndex(n));
  TreeNodeStreamPutInt(out, tree.GetStateIndex(n));
  // Only the low 32 bits of the data pointer are written.
  TreeNodeStreamPutInt(out, static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n->Data()))));
  TreeNodeStreamPutInt(out, n->Count());
  int texts = TextCount(n);
  TreeNodeStreamPutInt(out, texts);
  for (int i = 0; i < texts; ++i) {
    std::string s = tree.GetNodeString(n, i);
    // The length is one byte, so longer texts are cut to 255 bytes.
    if (s.size() > 255) s.resize(255);
    out.push_back(static_cast<char>(s.size()));
    out += s;
  }
}

class NodeStreamReader {
public:
  explicit NodeStreamReader(const std::string& data) : data_(data) {}
  size_t Remaining() const { return data_.size() - pos_; }
  int32_t Int() {
    Need(4);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }
  // Reads a one-byte length followed by that many bytes; a length of 0 gives an empty string.
  std::string Text() {
    Need(1);
    size_t len = static_cast<unsigned char>(data_[pos_++]);
    Need(len);
    std::string s = data_.substr(pos_, len);
    pos_ += len;
    return s;
  }
  void Skip(size_t n) {
    Need(n);
    pos_ += n;
  }
  size_t Pos() const { return pos_; }
  [[noreturn]] void Corrupt() const { throw EReadError(FmtLoadStr(sgxTreeDataCorrupt, {static_cast<long long>(pos_)})); }
  // A count of items that each take at least minBytes must fit in what is left.
  void CheckCount(int32_t count, size_t minBytes) const {
    // Dividing instead of multiplying avoids overflow. With 100 bytes left and minBytes 28, at
    // most 3 items fit, so a count of 4 or any negative count is corrupt.
    if (count < 0 || static_cast<size_t>(count) > Remaining() / minBytes) Corrupt();
  }

private:
  void Need(size_t n) const {
    if (n > Remaining()) throw EReadError(FmtLoadStr(sgxTreeDataTruncated, {static_cast<long long>(pos_)}));
  }
  const std::string& data_;
  size_t pos_ = 0;
};

}  // namespace

// An empty tree gives an empty string, with no count at all.
std::string WriteTreeListData(TgxTreeListCore& Tree) {
  std::string out;
  if (Tree.Count() == 0) return out;
  TreeNodeStreamPutInt(out, Tree.Count());
  // Depth first with an explicit stack: parent before children, children in order.
  std::vector<std::pair<TgxTreeListNode*, int>> stack;
  for (int i = 0; i < Tree.Count(); ++i) {
    WriteNode(Tree, Tree.Items(i), out);
    stack.emplace_back(Tree.Items(i), 0);
    while (!stack.empty()) {
      // next is the index of the node's next child to write; the node is popped once all its
      // children are written.
      auto& [node, next] = stack.back();
      if (next >= node->Count()) {
        stack.pop_back();
        continue;
      }
      TgxTreeListNode* child = node->Items(next++);
      WriteNode(Tree, child, out);
      stack.emplace_back(child, 0);
    }
  }
  return out;
}

// Any exception ends the update and clears the nodes before being rethrown, so a failed read
// leaves an empty tree.
void ReadTreeListData(TgxTreeListCore& Tree, const std::string& Data) {
  Tree.ClearNodes();
  Tree.BeginUpdate();
  try {
    NodeStreamReader r(Data);
    int32_t top = r.Int();
    r.CheckCount(top, kMinNodeBytes);
    // Each entry: a node still to read (nullptr parent: top level) and how many are left at its level.
    struct Pending {
      TgxTreeListNode* parent;
      int32_t left;
    };
    std::vector<Pending> stack{{nullptr, top}};
    while (!stack.empty()) {
      // A level with no nodes left is finished, and reading goes on with its parent's remaining
      // siblings.
      if (stack.back().left == 0) {
        stack.pop_back();
        continue;
      }
      --stack.back().left;
      TgxTreeListNode* parent = stack.back().parent;
      int32_t size = r.Int();
      // A record smaller than 24 bytes is corrupt; any bytes beyond 24 are skipped.
      if (size < kRecordSize) r.Corrupt();
      int32_t fields[6];
      for (int32_t& f : fields) f = r.Int();
      r.Skip(static_cast<size_t>(size - kRecordSize));
      const int32_t children = fields[4], texts = fields[5];
      // Each text takes at least its one length byte, hence the minimum of 1.
      r.CheckCount(texts, 1);
      TgxTreeListNode* node = parent ? parent->AddChild() : Tree.Add();
      Tree.SetImageIndex(node, fields[0]);
      Tree.SetSelectedIndex(node, fields[1]);
      Tree.SetStateIndex(node, fields[2]);
      // The data comes back from its low 32 bits, zero-extended.
      node->SetData(reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(fields[3]))));
      for (int32_t i = 0; i < texts; ++i) Tree.SetNodeString(node, i, r.Text());
      // The children are checked after the texts are read, against the bytes then left. Pushing
      // them means they are read before the node's later siblings, which keeps the depth-first
      // order of the writer.
      r.CheckCount(children, kMinNodeBytes);
      if (children > 0) stack.push_back({node, children});
    }
  } catch (...) {
    Tree.EndUpdate();
    Tree.ClearNodes();
    throw;
  }
  Tree.EndUpdate();
}
