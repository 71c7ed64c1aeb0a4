#include "editor/TextStore.h"

#include <algorithm>
#include <cstring>

void TLineNode::SetText(std::string_view text) {
  const uint8_t fill = (Hidden && Length > 0 && (Flags & lnfInRegion)) ? Hidden[0] : 0;
  auto buffer = std::make_unique<char[]>(text.size() + 1);
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  buffer[text.size()] = 0;
  Text = std::move(buffer);
  Length = static_cast<int32_t>(text.size());
  Tokens.reset();
  // The hidden marks follow the text; a changed line starts visible unless it is inside a region.
  if (Hidden) {
    auto hidden = std::make_unique<uint8_t[]>(text.size() + 1);
    std::memset(hidden.get(), fill, text.size() + 1);
    Hidden = std::move(hidden);
  }
  Flags |= lnfRepaint | lnfChanged;
  if (text.find('\t') != std::string_view::npos) Flags |= lnfHasTab;
}

TTextStore::TTextStore() = default;

TTextStore::~TTextStore() {
  FreeNodeChain(FFirstNode);
  FFirstNode = nullptr;
}

int TTextStore::AddView(TObject* memo) {
  auto it = std::find(FViews.begin(), FViews.end(), memo);
  if (it != FViews.end()) return static_cast<int>(it - FViews.begin()) + 1;
  FViews.push_back(memo);
  return static_cast<int>(FViews.size()) - 1;
}

void TTextStore::RemoveView(TObject* memo) {
  FViews.erase(std::remove(FViews.begin(), FViews.end(), memo), FViews.end());
}

// Only ten bookmarks exist: a number past them is ignored rather than written beside the table.
void TTextStore::SetBookmarkColumn(int number, uint16_t column) {
  unsigned n = static_cast<unsigned>(number) & 0xFF;
  if (n < 10) FBookmarkColumns[n] = column;
}

uint16_t TTextStore::GetBookmarkColumn(int number) const {
  unsigned n = static_cast<unsigned>(number) & 0xFF;
  return n < 10 ? FBookmarkColumns[n] : 0;
}

void TTextStore::NotifyBreakpoints(int32_t position, int32_t count) {
  Fire(OnBreakpointsShift, position, count);
  Fire(OnCodeBreaksShift, position, count);
}

std::unique_ptr<TLineNode> TTextStore::NewNode() {
  auto node = std::make_unique<TLineNode>();
  node->Text = std::make_unique<char[]>(1);
  node->Text[0] = 0;
  return node;
}

void TTextStore::FreeNodeChain(TLineNode* first) {
  while (first) {
    TLineNode* next = first->Next;
    delete first;  // nodes of the chain are owned by the store through their links
    first = next;
  }
}

int32_t TTextStore::ChainLength(const TLineNode* node) {
  int32_t sum = 0;
  if (!node) return 0;
  for (const TLineNode* p = node->Prev; p; p = p->Prev) sum += p->Length;
  return sum;
}

TLineNode* TTextStore::NextLogicalLine(TLineNode* node) {
  while (node && !node->EndsLine()) node = node->Next;
  return node ? node->Next : nullptr;
}

TLineNode* TTextStore::InsertNodeAfter(TLineNode* after, std::unique_ptr<TLineNode> owned) {
  TLineNode* node = owned.release();
  node->Prev = after;
  node->Next = after ? after->Next : FFirstNode;
  if (node->Next) node->Next->Prev = node;
  if (after)
    after->Next = node;
  else
    FFirstNode = node;
  ++FNodeCount;
  FTextLength += node->Length;
  FLongestLine = std::max(FLongestLine, node->Length);
  return node;
}

void TTextStore::SetText(std::string_view text) {
  FreeNodeChain(FFirstNode);
  FFirstNode = FTopNode = nullptr;
  FNodeCount = FTextLength = 0;
  FLongestLine = 1;
  TLineNode* last = nullptr;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    line.assign(text.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end != std::string_view::npos) {
      line.push_back(kLineEnd);
      i = end + 1;
      // CR LF and LF CR are one line end each, like a lone CR or LF.
      if (i < text.size() && text[i] != text[end] && (text[i] == '\r' || text[i] == '\n')) ++i;
    } else {
      i = text.size();
    }
    auto node = NewNode();
    node->SetText(line);
    last = InsertNodeAfter(last, std::move(node));
  }
}

std::string TTextStore::GetText() const {
  std::string out;
  out.reserve(static_cast<size_t>(FTextLength) + static_cast<size_t>(FNodeCount));
  for (const TLineNode* n = FFirstNode; n; n = n->Next) {
    out.append(n->View());
    if (!FRawText && n->EndsLine()) out.push_back('\n');
  }
  return out;
}

TLineNode* TTextStore::FindNode(int32_t position, int32_t* nodeStart) const {
  int32_t start = 0;
  TLineNode* node = FFirstNode;
  while (node && node->Next && position >= start + node->Length) {
    start += node->Length;
    node = node->Next;
  }
  if (nodeStart) *nodeStart = node ? start : 0;
  return node;
}

TLineNode* TTextStore::NodeAtLine(int32_t line) const {
  if (line < 0) return nullptr;
  TLineNode* node = FFirstNode;
  while (node && line-- > 0) node = node->Next;
  return node;
}

bool TTextStore::SetLineColor(int32_t line, int32_t color) {
  TLineNode* node = NodeAtLine(line > 0 ? line - 1 : 0);
  if (!node) return false;
  node->LineColor = color;
  node->Flags |= lnfRepaint;
  return true;
}

int32_t TTextStore::ExternalLength(int32_t position, int32_t count) const {
  if (count <= 0) return 0;
  if (FRawText) return count;
  int32_t start = 0;
  const TLineNode* node = FindNode(position, &start);
  int32_t extra = 0, left = count, offset = position - start;
  while (node && left > 0) {
    int32_t take = std::min(left, node->Length - offset);
    if (take > 0 && offset + take == node->Length && node->EndsLine()) ++extra;
    left -= std::max(take, 0);
    offset = 0;
    node = node->Next;
  }
  return count + extra;
}

std::string ReverseString(std::string_view s) { return std::string(s.rbegin(), s.rend()); }

std::pair<int32_t, int32_t> OrderRange(int32_t a, int32_t b) {
  return a <= b ? std::make_pair(a, b) : std::make_pair(b, a);
}

TSet256 CharSetFromString(std::string_view s) {
  TSet256 set;
  for (char c : s) set.Include(static_cast<uint8_t>(c));
  return set;
}
