#include "editor/TextStore.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <mutex>

#include "editor/Bookmarks.h"
#include "editor/RangeObjects.h"
#include "editor/Regions.h"
#include "editor/UndoStack.h"

uint8_t* TLineNode::MakeHidden() {
  TLineExtra& extra = MakeExtra();
  if (!extra.Hidden) extra.Hidden = std::make_unique<uint8_t[]>(static_cast<size_t>(Length) + 1);
  return extra.Hidden.get();
}

void TLineNode::ResetHidden() {
  TLineExtra* extra = Extra();
  if (!extra || !extra->Hidden) return;
  extra->Hidden.reset();
  // Nothing else kept in it: the line goes back to its plain size.
  if (extra->Empty()) Text.dropExtra();
}

uint8_t* TLineNode::MakeTokens() {
  TLineExtra& extra = MakeExtra();
  extra.Tokens = std::make_unique<uint8_t[]>(static_cast<size_t>(Length) + 1);
  return extra.Tokens.get();
}

void TLineNode::ResetTokens() {
  TLineExtra* extra = Extra();
  if (!extra || !extra->Tokens) return;
  extra->Tokens.reset();
  if (extra->Empty()) Text.dropExtra();
}

namespace {

// Own line buffers are sized in steps of this many bytes (the heap's own step on the systems built
// for): a line edited again and again, as typing and undo and redo do, mostly keeps its buffer.
constexpr size_t kTextStep = 16;
// An own buffer that an edit would leave with more bytes spare than this is replaced by one that fits.
constexpr size_t kMostSpare = 63;

}  // namespace

bool TLineNode::PutInPlace(std::string_view head, std::string_view text, std::string_view tail) {
  const size_t size = head.size() + text.size() + tail.size();
  // A piece of the load block is kept whole anyway: a line that shrinks keeps its piece of it, and
  // may grow back into it (a replacement one character longer than the text it replaces fits the
  // byte that starts the next line even).
  const bool inBlock = Text.inBlock();
  const size_t room = static_cast<size_t>(Length) + 1 + Spare;
  if (!Text || size + 1 > room || (!inBlock && room - size - 1 > kMostSpare)) return false;
  // head is the buffer's own start or empty; tail may be any part of the buffer, text another string
  // or (for SetText) the buffer too: moved, never copied over itself.
  char* at = Text.get();
  if (!head.empty() && head.data() != at) std::memmove(at, head.data(), head.size());
  if (!tail.empty()) std::memmove(at + head.size() + text.size(), tail.data(), tail.size());
  if (!text.empty()) std::memmove(at + head.size(), text.data(), text.size());
  at[size] = 0;
  // A piece that shrank by more than a byte can count keeps only that much room.
  Spare = static_cast<uint8_t>(std::min<size_t>(room - size - 1, UINT8_MAX));
  Length = static_cast<int32_t>(size);
  return true;
}

void TLineNode::PutInNewBuffer(std::string_view head, std::string_view text, std::string_view tail) {
  const size_t size = head.size() + text.size() + tail.size();
  const size_t capacity = (size + 1 + kTextStep - 1) / kTextStep * kTextStep;
  TLineText buffer(new char[capacity]);
  char* at = buffer.get();
  if (!head.empty()) std::memcpy(at, head.data(), head.size());
  if (!text.empty()) std::memcpy(at + head.size(), text.data(), text.size());
  if (!tail.empty()) std::memcpy(at + head.size() + text.size(), tail.data(), tail.size());
  at[size] = 0;
  Text = std::move(buffer);
  Spare = static_cast<uint8_t>(capacity - size - 1);
  Length = static_cast<int32_t>(size);
}

void TLineNode::TextChanged() {
  ResetTokens();
  Flags &= ~static_cast<uint16_t>(lnfTokensDropped);
  Flags |= lnfRepaint | lnfChanged;
  if (View().find('\t') != std::string_view::npos) Flags |= lnfHasTab;
}

void TLineNode::SetText(TStoreKey, std::string_view text, const uint8_t* hidden) {
  // The text may be a view of these very characters.
  if (!PutInPlace({}, text, {})) PutInNewBuffer({}, text, {});
  // The change path works out the depth of every character of the new text.
  ResetHidden();
  if (hidden && std::any_of(hidden, hidden + text.size(), [](uint8_t b) { return b != 0; }))
    std::memcpy(MakeHidden(), hidden, text.size());
  TextChanged();
}

void TLineNode::SetTextInPiece(TStoreKey, char* piece, size_t room, std::string_view text, const uint8_t* hidden) {
  const size_t size = text.size();
  std::memcpy(piece, text.data(), size);
  std::memset(piece + size, 0, room - size);
  Text = TLineText::InBlock(piece);
  Spare = static_cast<uint8_t>(std::min<size_t>(room - size - 1, UINT8_MAX));
  Length = static_cast<int32_t>(size);
  ResetHidden();
  if (hidden && std::any_of(hidden, hidden + size, [](uint8_t b) { return b != 0; }))
    std::memcpy(MakeHidden(), hidden, size);
  TextChanged();
}

void TLineNode::EditText(TStoreKey, int32_t offset, int32_t count, std::string_view text) {
  const std::string_view old = View();
  const std::string_view head = old.substr(0, static_cast<size_t>(offset));
  const std::string_view tail = old.substr(static_cast<size_t>(offset + count));
  if (!PutInPlace(head, text, tail)) PutInNewBuffer(head, text, tail);
  ResetHidden();
  TextChanged();
}

// The log and the mark lists are made with the store; the range list when the first range comes.
TTextStore::TTextStore()
    : FUndoStack(std::make_unique<TUndoStack>()),
      FMarks(std::make_unique<TCustomBookmarks>()),
      FBreakpoints(std::make_unique<TSM_Breakpoints>()),
      FCodeBreaks(std::make_unique<TSM_CodeBreak>()),
      FRegions(std::make_unique<TEdObjectCollection>()) {}

TTextStore::~TTextStore() {
  FViews.Notify([&](TDocumentClient& c) {
    FViews.Remove(&c);
    c.DocumentFreed(*this);
  });
  FreeAllNodes();
  index_.Clear();
  // Every node of the load block has let go of what it owned: the blocks can serve another store.
  ParkBlocks(true, true);
}

void TTextStore::SetUndoStack(std::unique_ptr<TUndoStack> stack) { FUndoStack = std::move(stack); }
void TTextStore::SetRangeObjects(std::unique_ptr<TRangeObjectList> list) { FRangeObjects = std::move(list); }
void TTextStore::SetMarks(std::unique_ptr<TCustomBookmarks> marks) { FMarks = std::move(marks); }
void TTextStore::SetBreakpoints(std::unique_ptr<TSM_Breakpoints> list) { FBreakpoints = std::move(list); }
void TTextStore::SetCodeBreaks(std::unique_ptr<TSM_CodeBreak> list) { FCodeBreaks = std::move(list); }
void TTextStore::SetRegions(std::unique_ptr<TEdObjectCollection> regions) { FRegions = std::move(regions); }

int TTextStore::AddView(TDocumentClient* view) {
  const int listed = FViews.IndexOf(view);
  if (listed >= 0) return listed + 1;
  FViews.Add(view);
  return FViews.IndexOf(view);
}

void TTextStore::RemoveView(TDocumentClient* view) { FViews.Remove(view); }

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
  if (FBreakpoints) FBreakpoints->AdjustLines(*this, position, count);
  if (FCodeBreaks) FCodeBreaks->AdjustLines(*this, position, count);
  FViews.Notify([&](TDocumentClient& v) { v.DocumentMarksShifted(*this, position, count); });
}

std::unique_ptr<TLineNode> TTextStore::NewNode() { return std::make_unique<TLineNode>(); }

namespace {

// The load blocks of the last store that was freed (or whose next load did not fit them), kept
// for the next load of any store: a new document then gets memory that has been touched already.
// Without them each load of a large sheet into a new document takes its blocks fresh from the
// system, which gives them back as soon as they are freed, and on some systems (Windows' heap under
// Wine, virtual machines) touching fresh memory costs several times the load itself. One pair is
// kept, of at most kSpareLimit bytes of text.
constexpr size_t kSpareLimit = 64u << 20;

struct TSpareBlocks {
  std::mutex Lock;
  std::unique_ptr<TLineNode[]> Nodes;
  size_t NodeCapacity = 0;
  std::unique_ptr<char[]> Text;
  size_t TextCapacity = 0;
};

// Never destroyed: a store that outlives the others (a static one) may still give its blocks back.
TSpareBlocks& Spares() {
  static TSpareBlocks* const spares = new TSpareBlocks;
  return *spares;
}

// A block fits a load of the size when the load fills at least half of it.
bool Fits(size_t capacity, size_t wanted) { return wanted <= capacity && wanted * 2 >= capacity; }

}  // namespace

void TTextStore::ParkBlocks(bool nodes, bool text) {
  if (nodes && nodeBlock_ && nodeCapacity_ * sizeof(TLineNode) <= kSpareLimit) {
    TSpareBlocks& spare = Spares();
    const std::lock_guard<std::mutex> guard(spare.Lock);
    spare.Nodes = std::move(nodeBlock_);
    spare.NodeCapacity = nodeCapacity_;
  }
  if (text && textBlock_ && textCapacity_ <= kSpareLimit) {
    TSpareBlocks& spare = Spares();
    const std::lock_guard<std::mutex> guard(spare.Lock);
    spare.Text = std::move(textBlock_);
    spare.TextCapacity = textCapacity_;
  }
  if (nodes) {
    nodeBlock_.reset();
    nodeCapacity_ = 0;
  }
  if (text) {
    textBlock_.reset();
    textCapacity_ = 0;
  }
}

void TTextStore::FreeSpareBlocks() {
  TSpareBlocks& spare = Spares();
  const std::lock_guard<std::mutex> guard(spare.Lock);
  spare.Nodes.reset();
  spare.NodeCapacity = 0;
  spare.Text.reset();
  spare.TextCapacity = 0;
}

void TTextStore::DropSparseTextBlock() {
  if (!textBlock_ || loadLines_ <= 0) return;
  size_t used = 0;
  for (int32_t n = 0; n < loadLines_; ++n)
    if (const TLineNode& node = nodeBlock_[n]; node.Text.inBlock()) used += static_cast<size_t>(node.Length) + 1;
  if (used * 4 >= textCapacity_) return;
  for (int32_t n = 0; n < loadLines_; ++n) {
    TLineNode& node = nodeBlock_[n];
    if (!node.Text.inBlock()) continue;
    const size_t size = static_cast<size_t>(node.Length) + 1;
    const size_t capacity = (size + kTextStep - 1) / kTextStep * kTextStep;
    TLineText own(new char[capacity]);
    std::memcpy(own.get(), node.Text.get(), size);
    node.Text = std::move(own);
    node.Spare = static_cast<uint8_t>(capacity - size);
  }
  textBlock_.reset();
  textCapacity_ = 0;
  ForgetLoadPlaces();
}

namespace {

// The pieces of characters a block of rows takes at a time: what its rows still to come take at the
// size rows have had so far (and a little more), within these bounds.
constexpr size_t kRowTextLeast = 1024, kRowTextMost = 256u << 10;

}  // namespace

TTextStore::TRowBlock* TTextStore::RowBlockOf(const TLineNode* node) const {
  if (rowBlocks_.empty() || !node) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(node);
  const auto holds = [at](const TRowBlock* block) {
    const auto first = reinterpret_cast<uintptr_t>(block->Nodes.get());
    return at >= first && at < first + kRowBlockNodes * sizeof(TLineNode);
  };
  // Nodes are mostly freed in the order they were made.
  if (rowFound_ && holds(rowFound_)) return rowFound_;
  const auto after = std::upper_bound(rowBlocks_.begin(), rowBlocks_.end(), at,
                                      [](uintptr_t a, const std::unique_ptr<TRowBlock>& block) {
                                        return a < reinterpret_cast<uintptr_t>(block->Nodes.get());
                                      });
  if (after == rowBlocks_.begin() || !holds(std::prev(after)->get())) return nullptr;
  rowFound_ = std::prev(after)->get();
  return rowFound_;
}

void TTextStore::FreeRowBlock(TRowBlock* block) {
  if (rowBlock_ == block) rowBlock_ = nullptr;
  if (rowFound_ == block) rowFound_ = nullptr;
  const auto it = std::find_if(rowBlocks_.begin(), rowBlocks_.end(),
                               [block](const std::unique_ptr<TRowBlock>& b) { return b.get() == block; });
  if (it != rowBlocks_.end()) rowBlocks_.erase(it);
}

TLineNode* TTextStore::RowNode(TStoreKey) {
  if (!rowBlock_ || rowBlock_->Used >= kRowBlockNodes) {
    if (rowBlock_) TrimRowText(*rowBlock_);
    auto block = std::make_unique<TRowBlock>();
    block->Nodes = std::make_unique<TLineNode[]>(kRowBlockNodes);
    const auto at = reinterpret_cast<uintptr_t>(block->Nodes.get());
    const auto after = std::upper_bound(rowBlocks_.begin(), rowBlocks_.end(), at,
                                        [](uintptr_t a, const std::unique_ptr<TRowBlock>& b) {
                                          return a < reinterpret_cast<uintptr_t>(b->Nodes.get());
                                        });
    rowBlock_ = rowBlocks_.insert(after, std::move(block))->get();
  }
  ++rowBlock_->Live;
  return &rowBlock_->Nodes[static_cast<size_t>(rowBlock_->Used++)];
}

void TTextStore::RowText(TStoreKey key, TLineNode* node, std::string_view text, const uint8_t* hidden) {
  TRowBlock* block = RowBlockOf(node);
  if (!block) {
    node->SetText(key, text, hidden);
    return;
  }
  // Its characters, a zero, and one more where that makes an even count: pieces start even, as the
  // text's mark of a piece takes the address's lowest bit.
  const size_t bytes = (text.size() + 2) & ~size_t{1};
  if (block->TextLeft < bytes) {
    const size_t rows = static_cast<size_t>(kRowBlockNodes - block->Used) + 1;
    const size_t average = rowCount_ > 0 ? rowChars_ / rowCount_ + 1 : 96;
    size_t size = std::clamp(rows * average + 4 * average, kRowTextLeast, kRowTextMost);
    size = (std::max(size, bytes) + 1) & ~size_t{1};
    block->Texts.push_back(std::make_unique_for_overwrite<char[]>(size));
    block->TextAt = block->Texts.back().get();
    block->TextLeft = size;
  }
  char* piece = block->TextAt;
  block->TextAt += bytes;
  block->TextLeft -= bytes;
  rowChars_ += bytes;
  ++rowCount_;
  node->SetTextInPiece(key, piece, bytes, text, hidden);
}

void TTextStore::TrimRowText(TRowBlock& block) {
  if (block.Texts.empty() || block.TextLeft < 256) return;
  char* const old = block.Texts.back().get();
  const size_t used = static_cast<size_t>(block.TextAt - old);
  const auto first = reinterpret_cast<uintptr_t>(old), end = first + used;
  auto trimmed = std::make_unique_for_overwrite<char[]>(std::max<size_t>(used, 2));
  std::memcpy(trimmed.get(), old, used);
  // The nodes whose characters lie there (a node freed, or given a buffer of its own, has none).
  for (int32_t i = 0; i < block.Used; ++i) {
    TLineNode& node = block.Nodes[static_cast<size_t>(i)];
    const auto at = reinterpret_cast<uintptr_t>(node.Text.get());
    if (node.Text.inBlock() && at >= first && at < end) node.Text = TLineText::InBlock(trimmed.get() + (at - first));
  }
  block.Texts.back() = std::move(trimmed);
  block.TextAt = nullptr;
  block.TextLeft = 0;
}

void TTextStore::BeginRows(TStoreKey) {
  rowsOpen_ = true;
  rowsChanged_ = false;
  rowLinks_.clear();
  rowNodes_.clear();
  rowCuts_.clear();
  rowChars_ = rowCount_ = 0;
}

void TTextStore::EndRows(TStoreKey) {
  if (!rowsOpen_) return;
  rowsOpen_ = false;
  if (rowsChanged_) {
    ++nodesRevision_;
    // Each node as the index lists it, the rows linked after it, and none of the runs taken out,
    // which are freed here; all in the order they were linked and taken out.
    size_t link = 0, cut = 0;
    int32_t skip = 0;
    bool head = true;
    int64_t lines = index_.Count() + static_cast<int64_t>(rowNodes_.size());
    for (const auto& [first, count] : rowCuts_) lines -= count;
    index_.Rebuild(static_cast<int32_t>(lines), [&](TLineNode* node, std::vector<TLineNode*>& out) {
      const auto addLinks = [&](const TLineNode* after) {
        for (; link < rowLinks_.size() && rowLinks_[link].After == after; ++link)
          out.insert(out.end(), rowNodes_.begin() + static_cast<long>(rowLinks_[link].From),
                     rowNodes_.begin() + static_cast<long>(rowLinks_[link].From + rowLinks_[link].Count));
      };
      if (head) {
        addLinks(nullptr);
        head = false;
      }
      if (skip == 0 && cut < rowCuts_.size() && rowCuts_[cut].first == node) skip = rowCuts_[cut++].second;
      if (skip > 0) {
        --skip;
        FreeNode(node);
        return;
      }
      out.push_back(node);
      addLinks(node);
    });
    DropSparseTextBlock();
    if (rowBlock_) TrimRowText(*rowBlock_);
  }
  // The lists of a large text's rows are given back.
  std::vector<TRowLink>().swap(rowLinks_);
  std::vector<TLineNode*>().swap(rowNodes_);
  std::vector<std::pair<const TLineNode*, int32_t>>().swap(rowCuts_);
}

uint64_t TTextStore::FirstNodesRevision() {
  // A store's counts from 2^40 times its number on: more changes than any session makes.
  static std::atomic<uint64_t> stores{0};
  return (stores.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

void TTextStore::FreeNode(TLineNode* node) {
  ++nodesRevision_;
  node->Block = nullptr;
  if (InNodeBlock(node)) {
    // The block goes with the store; what the node owns goes now.
    node->Text.reset();
  } else if (TRowBlock* rows = RowBlockOf(node)) {
    node->Text.reset();
    if (--rows->Live == 0) FreeRowBlock(rows);
  } else {
    delete node;  // the store owns its nodes through the line index
  }
}

void TTextStore::ForgetLoadPlaces() {
  loadLines_ = 0;
  loadCharacters_ = 0;
  loadEdited_ = false;
  loadChanged_.clear();
  loadSeams_.clear();
  loadGroupStarts_.clear();
  loadSizes_.clear();
  spareSizes_.reset();
}

void TTextStore::FreeAllNodes() {
  ForgetLoadPlaces();
  for (TLineNode* n = index_.First(); n;) {
    TLineNode* next = n->Next();
    FreeNode(n);
    n = next;
  }
}

int32_t TTextStore::ChainLength(const TLineNode* node) {
  int32_t sum = 0;
  if (!node) return 0;
  for (const TLineNode* p = node->Prev(); p; p = p->Prev()) sum += p->Length;
  return sum;
}

TLineNode* TTextStore::NextLogicalLine(TLineNode* node) {
  while (node && !node->EndsLine()) node = node->Next();
  return node ? node->Next() : nullptr;
}

void TTextStore::LinkNodes(TStoreKey key, TLineNode* after, std::vector<std::unique_ptr<TLineNode>> owned) {
  if (owned.empty()) return;
  std::vector<TLineNode*> nodes;
  nodes.reserve(owned.size());
  for (const auto& node : owned) nodes.push_back(node.get());
  LinkRows(key, after, nodes);
  // Listed in the index, the nodes are the store's now.
  for (auto& node : owned) node.release();
}

void TTextStore::LinkRows(TStoreKey, TLineNode* after, const std::vector<TLineNode*>& nodes) {
  if (nodes.empty()) return;
  ++nodesRevision_;
  for (const TLineNode* node : nodes) {
    FLongestLine = std::max(FLongestLine, node->Length);
    lengths_.Add(node->Length);
  }
  // The lines on either side no longer follow on from each other.
  if (const int32_t n = LoadLineOf(after); n >= 0) LoadSeamAt(n + 1);
  if (const int32_t n = LoadLineOf(after ? after->Next() : index_.First()); n >= 0) LoadSeamAt(n);
  if (rowsOpen_) {
    rowsChanged_ = true;
    rowLinks_.push_back({after, rowNodes_.size(), nodes.size()});
    rowNodes_.insert(rowNodes_.end(), nodes.begin(), nodes.end());
    return;
  }
  index_.Splice(after ? index_.LineOfNode(after) + 1 : 0, 0, nodes);
}

void TTextStore::RemoveNodes(TStoreKey, TLineNode* first, int32_t count) {
  if (!first || count <= 0) return;
  const int32_t line = index_.LineOfNode(first);
  count = std::min(count, index_.Count() - line);
  if (const int32_t n = LoadLineOf(first->Prev()); n >= 0) LoadSeamAt(n + 1);
  if (const int32_t n = LoadLineOf(index_.Node(line + count - 1)->Next()); n >= 0) LoadSeamAt(n);
  if (rowsOpen_) {
    // The index keeps them until EndRows, which frees them.
    rowCuts_.push_back({first, count});
    rowsChanged_ = true;
    int32_t left = count;
    for (TLineNode* n = first; n && left > 0; n = n->Next(), --left) {
      lengths_.Remove(n->Length);
      if (n == FTopNode) FTopNode = nullptr;
      if (n->Flags & lnfInRegion) --FHiddenLines;
      LoadLineChanged(n, true);
    }
    return;
  }
  // A piece at a time: a list of every node taken out would be as large as the line index itself
  // (a select-all delete of a large text), memory taken fresh from the system for one change.
  constexpr int32_t kPiece = 8192;
  std::vector<TLineNode*> nodes;
  nodes.reserve(static_cast<size_t>(std::min(count, kPiece)));
  while (count > 0) {
    nodes.clear();
    for (TLineNode* n = index_.Node(line); n && static_cast<int32_t>(nodes.size()) < std::min(count, kPiece);
         n = n->Next())
      nodes.push_back(n);
    if (nodes.empty()) break;
    for (TLineNode* n : nodes) {
      lengths_.Remove(n->Length);
      if (n == FTopNode) FTopNode = nullptr;
      if (n->Flags & lnfInRegion) --FHiddenLines;
    }
    index_.Splice(line, static_cast<int32_t>(nodes.size()), {});
    for (TLineNode* n : nodes) {
      LoadLineChanged(n, true);
      FreeNode(n);
    }
    count -= static_cast<int32_t>(nodes.size());
  }
}

void TTextStore::SetInRegion(TLineNode* node, bool on) {
  if (!node || static_cast<bool>(node->Flags & lnfInRegion) == on) return;
  if (on)
    node->Flags |= lnfInRegion;
  else
    node->Flags &= ~lnfInRegion;
  FHiddenLines += on ? 1 : -1;
  index_.HiddenChanged(node, on);
}

void TTextStore::NodeResized(TStoreKey, TLineNode* node, int32_t delta) {
  ++nodesRevision_;
  LoadLineChanged(node);
  if (rowsOpen_)
    rowsChanged_ = true;  // the index is built anew at the end
  else
    index_.Resize(node, delta);
  lengths_.Remove(node->Length - delta);
  lengths_.Add(node->Length);
  FLongestLine = std::max(FLongestLine, node->Length);
}

void TTextStore::SetText(std::string_view text) { Load(text); }

namespace {

// Where the line end that starts at or after p ends the line: the next CR or LF, or end. Tabs seen on
// the way are noted. CR, LF and tab are all below 14: eight characters at a time are tested for a byte
// below 14 at once, so nearly every character is passed in a word.
inline const char* NextLineEnd(const char* p, const char* end, bool* tab) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    // A flag in every byte below 14; the lowest flag is always a true one (a borrow only runs upward).
    const uint64_t low = (word - kOnes * 14) & ~word & kHigh;
    if (!low) {
      p += 8;
      continue;
    }
    const int at = std::endian::native == std::endian::little ? std::countr_zero(low) / 8 : 0;
    p += at;
    if (*p == '\r' || *p == '\n') return p;
    if (*p == '\t') *tab = true;
    ++p;
  }
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c > '\r') continue;
    if (c == '\r' || c == '\n') return p;
    if (c == '\t') *tab = true;
  }
  return end;
}

// Past a line end at p: CR LF and LF CR are one line end each, like a lone CR or LF.
inline const char* PastLineEnd(const char* p, const char* end) {
  const char c = *p++;
  if (p < end && *p != c && (*p == '\r' || *p == '\n')) ++p;
  return p;
}

}  // namespace

// ---- Loading. ----

namespace {

// The bytes a line of so many characters (its line end included) takes in a load's text block: its
// characters, a zero, and one more where that makes an even count, so the next line starts even.
inline size_t LoadBytesOf(size_t length) { return (length + 2) & ~size_t{1}; }

// The line end that pairs with the one at c (CR LF, LF CR).
inline char PartnerOf(char c) { return c == '\r' ? '\n' : '\r'; }

}  // namespace

void TLoadCounter::Add(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (partner_ && p < end) {
    if (*p == partner_) ++p;
    partner_ = 0;
  }
  while (p < end) {
    bool tab = false;
    const char* stop = NextLineEnd(p, end, &tab);
    length_ += static_cast<size_t>(stop - p);
    if (stop == end) return;  // the line goes on in the next piece
    ++lines_;
    characters_ += LoadBytesOf(length_ + 1);
    length_ = 0;
    partner_ = PartnerOf(*stop);
    p = stop + 1;
    if (p < end) {
      if (*p == partner_) ++p;
      partner_ = 0;
    }
  }
}

TLoadSize TLoadCounter::Size() const {
  TLoadSize size{lines_, characters_};
  if (length_ > 0) {  // the last line, without a line end
    ++size.Lines;
    size.Characters += LoadBytesOf(length_);
  }
  return size;
}

TStoreLoad::TStoreLoad(TLoadSize size) : TStoreLoad(size, nullptr) {}

TStoreLoad::TStoreLoad(TLoadSize size, TTextStore* reuse) : size_(size) {
  if (size.Lines == 0) return;
  // The store's own blocks (an in-memory load, which gave up the text first) or the spare ones
  // when they fit, else new ones.
  if (reuse && reuse->nodeBlock_ && Fits(reuse->nodeCapacity_, size.Lines)) {
    nodes_ = std::move(reuse->nodeBlock_);
    nodeCapacity_ = std::exchange(reuse->nodeCapacity_, 0);
  }
  if (reuse && reuse->textBlock_ && Fits(reuse->textCapacity_, size.Characters)) {
    text_ = std::move(reuse->textBlock_);
    textCapacity_ = std::exchange(reuse->textCapacity_, 0);
  }
  {
    TSpareBlocks& spare = Spares();
    const std::lock_guard<std::mutex> guard(spare.Lock);
    if (!nodes_ && spare.Nodes && Fits(spare.NodeCapacity, size.Lines)) {
      nodes_ = std::move(spare.Nodes);
      nodeCapacity_ = std::exchange(spare.NodeCapacity, 0);
    }
    if (!text_ && spare.Text && Fits(spare.TextCapacity, size.Characters)) {
      text_ = std::move(spare.Text);
      textCapacity_ = std::exchange(spare.TextCapacity, 0);
    }
  }
  if (!nodes_) {
    nodes_ = std::make_unique<TLineNode[]>(size.Lines);
    nodeCapacity_ = size.Lines;
  } else {
    // Freed chains left these nodes empty but for their plain fields.
    for (size_t n = 0; n < size.Lines; ++n) nodes_[n] = TLineNode();
  }
  if (!text_) {
    text_ = std::make_unique_for_overwrite<char[]>(size.Characters);
    textCapacity_ = size.Characters;
  }
  groupStarts_.reserve(size.Lines / TTextStore::kLoadGroup + 2);
}

TStoreLoad::~TStoreLoad() = default;

void TStoreLoad::Add(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (partner_ && p < end) {
    if (*p == partner_) ++p;
    partner_ = 0;
  }
  while (p < end && !failed_) {
    const char* stop = NextLineEnd(p, end, &tab_);
    const size_t count = static_cast<size_t>(stop - p);
    const bool endsLine = stop < end;
    // Never past what was counted: a text that grew since fails the load.
    if (size_.Characters - used_ < length_ + count + (endsLine ? 1 : 0)) {
      failed_ = true;
      return;
    }
    std::memcpy(text_.get() + used_ + length_, p, count);
    length_ += count;
    if (!endsLine) return;  // the line goes on in the next piece
    text_[used_ + length_++] = kLineEnd;
    EndLine();
    partner_ = PartnerOf(*stop);
    p = stop + 1;
    if (p < end) {
      if (*p == partner_) ++p;
      partner_ = 0;
    }
  }
}

void TStoreLoad::EndLine() {
  if (lines_ >= size_.Lines || size_.Characters - used_ < LoadBytesOf(length_)) {
    failed_ = true;
    return;
  }
  if (lines_ % TTextStore::kLoadGroup == 0) groupStarts_.push_back(static_cast<uint32_t>(used_));
  char* out = text_.get() + used_;
  out[length_] = 0;
  if (length_ % 2 == 0) out[length_ + 1] = 0;  // the byte that starts the next line even
  TLineNode& node = nodes_[lines_++];
  node.Text = TLineText::InBlock(out);
  node.Spare = length_ % 2 == 0 ? 1 : 0;
  node.Length = static_cast<int32_t>(length_);
  node.Flags = lnfRepaint | lnfChanged | (tab_ ? static_cast<uint32_t>(lnfHasTab) : 0u);
  used_ += LoadBytesOf(length_);
  length_ = 0;
  tab_ = false;
}

bool TStoreLoad::Complete() {
  if (length_ > 0 && !failed_) EndLine();
  length_ = 0;
  return !failed_ && lines_ == size_.Lines && used_ == size_.Characters;
}

void TTextStore::ReleaseText() {
  FreeAllNodes();
  FTopNode = nullptr;
  FLongestLine = 1;
  // The new lines begin inside no region.
  FHiddenLines = 0;
  lengths_.Clear();
  index_.Clear();
}

void TTextStore::ClearForLoad(TLoadSize size) {
  ReleaseText();
  // A block that the last load left is used again when the new text fills at least half of it:
  // loading into an open editor then touches no fresh memory (on some systems that costs more than
  // the load itself), and a small text does not keep a huge block alive.
  ParkBlocks(!Fits(nodeCapacity_, size.Lines), !Fits(textCapacity_, size.Characters));
}

void TTextStore::Load(std::string_view text) {
  // Count the lines and their characters first, so that the nodes and the characters each take one
  // block; the text is in memory, so the store gives up its own first and its blocks are used again.
  TLoadCounter counter;
  counter.Add(text);
  const TLoadSize size = counter.Size();
  ClearForLoad(size);
  TStoreLoad load(size, this);
  load.Add(text);
  load.Complete();
  TakeLoad(TStoreKey(), load);
}

void TTextStore::TakeLoad(TStoreKey, TStoreLoad& load) {
  ++nodesRevision_;
  ReleaseText();
  // The blocks of the last load are given up: the load brings its own.
  ParkBlocks(true, true);
  const size_t lines = load.lines_;
  if (lines == 0) {
    index_.Finish();
    return;
  }
  nodeBlock_ = std::move(load.nodes_);
  nodeCapacity_ = std::exchange(load.nodeCapacity_, 0);
  textBlock_ = std::move(load.text_);
  textCapacity_ = std::exchange(load.textCapacity_, 0);
  int32_t longest = 1;
  for (size_t n = 0; n < lines; ++n) {
    TLineNode* node = &nodeBlock_[n];
    longest = std::max(longest, node->Length);
    lengths_.Add(node->Length);
    index_.Append(node, node->Length, node->EndsLine());
  }
  FLongestLine = longest;
  index_.Finish();
  loadLines_ = static_cast<int32_t>(lines);
  loadCharacters_ = load.used_;
  loadEdited_ = false;
  loadGroupStarts_ = std::move(load.groupStarts_);
  loadGroupStarts_.push_back(static_cast<uint32_t>(load.used_));
  loadChanged_.assign(lines / 64 + 1, 0);
  loadSeams_.assign(lines / 64 + 1, 0);
}

namespace {

// The bytes a load line of so many characters takes in the text block: its characters, a zero,
// and one more where that makes an even count.
inline size_t LoadPlaceSize(int32_t length) { return (static_cast<size_t>(length) + 2) & ~size_t{1}; }

}  // namespace

size_t TTextStore::LoadSize(int32_t n) const {
  if (loadChanged_[static_cast<size_t>(n) / 64] >> (n % 64) & 1u)
    return loadSizes_[static_cast<size_t>(n / kLoadGroup)][n % kLoadGroup];
  return LoadPlaceSize(nodeBlock_[n].Length);
}

size_t TTextStore::LoadPlace(int32_t n) const {
  if (n >= loadLines_) return loadCharacters_;
  const int32_t first = n / kLoadGroup * kLoadGroup;
  size_t place = loadGroupStarts_[static_cast<size_t>(n / kLoadGroup)];
  for (int32_t k = first; k < n; ++k) place += LoadSize(k);
  return place;
}

void TTextStore::LoadLineChanged(TLineNode* node, bool gone) {
  const int32_t n = LoadLineOf(node);
  if (n < 0) return;
  uint64_t& changed = loadChanged_[static_cast<size_t>(n) / 64];
  const uint64_t bit = uint64_t{1} << (n % 64);
  if (!(changed & bit)) {
    // Its first change: its size is what its group's others leave of the group (their sizes are
    // known, its own length may be new).
    const int32_t first = n / kLoadGroup * kLoadGroup, end = std::min(loadLines_, first + kLoadGroup);
    const auto group = static_cast<size_t>(n / kLoadGroup);
    size_t size = loadGroupStarts_[group + 1] - loadGroupStarts_[group];
    for (int32_t k = first; k < end; ++k)
      if (k != n) size -= LoadSize(k);
    if (loadSizes_.size() <= group) loadSizes_.resize(loadGroupStarts_.size());
    std::unique_ptr<uint32_t[]>& sizes = loadSizes_[group];
    if (!sizes) sizes = spareSizes_ ? std::move(spareSizes_) : std::make_unique<uint32_t[]>(kLoadGroup);
    sizes[n % kLoadGroup] = static_cast<uint32_t>(size);
    changed |= bit;
  }
  loadEdited_ = true;
  // Put back: a line of the document that ends as loaded lines end (the last one may not), whose
  // length fills its place as the load left it (its characters, a zero, the even address's byte).
  if (gone || !node->Text || (!node->EndsLine() && (n != loadLines_ - 1 || node->Next()))) return;
  std::unique_ptr<uint32_t[]>& sizes = loadSizes_[static_cast<size_t>(n / kLoadGroup)];
  const size_t size = sizes[n % kLoadGroup];
  // Where the place lies is worked out only for a length that fills it (most edits change the
  // length, and a replace all makes tens of thousands of them).
  if (LoadPlaceSize(node->Length) != size) return;
  char* at = textBlock_.get() + LoadPlace(n);
  if (node->Text.get() != at) {
    if (node->Text.inBlock()) return;  // no other place of the block is a line's
    std::memcpy(at, node->Text.get(), static_cast<size_t>(node->Length));
    node->Text = TLineText::InBlock(at);
  }
  node->Spare = static_cast<uint8_t>(size - static_cast<size_t>(node->Length) - 1);
  at[node->Length] = 0;
  if (size > static_cast<size_t>(node->Length) + 1) at[node->Length + 1] = 0;
  changed &= ~bit;
  // The group's table is kept for the next group that changes: edits all over the text (a replace
  // all) put many lines back, and would otherwise take a table and give it back again and again.
  if (!changed && !spareSizes_) spareSizes_ = std::move(sizes);
  if (!changed) sizes.reset();
}

int32_t TTextStore::LoadRunEnd(int32_t n, int32_t limit) const {
  if (n < 0 || n >= loadLines_) return n + 1;
  if (!loadEdited_) return loadLines_;
  if (loadChanged_[static_cast<size_t>(n) / 64] >> (n % 64) & 1u) return n + 1;
  // The first line after n that is changed or does not follow on, 64 lines at a time.
  const size_t from = static_cast<size_t>(n) + 1;
  size_t word = from / 64;
  const size_t last = std::min(loadSeams_.size() - 1, (from + static_cast<size_t>(std::max(limit, 1))) / 64);
  uint64_t bits = (loadChanged_[word] | loadSeams_[word]) & (~uint64_t{0} << (from % 64));
  while (bits == 0 && word < last) {
    ++word;
    bits = loadChanged_[word] | loadSeams_[word];
  }
  const size_t end = bits != 0 ? word * 64 + static_cast<size_t>(std::countr_zero(bits)) : (word + 1) * 64;
  return static_cast<int32_t>(std::min(end, static_cast<size_t>(loadLines_)));
}

std::string TTextStore::GetText() const {
  std::string out;
  out.reserve(static_cast<size_t>(TextLength()) + static_cast<size_t>(NodeCount()));
  for (const TLineNode* n = FirstNode(); n; n = n->Next()) {
    out.append(n->View());
    if (!FRawText && n->EndsLine()) out.push_back('\n');
  }
  return out;
}

TLineNode* TTextStore::FindNode(int32_t position, int32_t* nodeStart) const {
  int32_t start = 0;
  TLineNode* node = index_.NodeAt(position, &start);
  if (nodeStart) *nodeStart = start;
  return node;
}

bool TTextStore::SetLineColor(int32_t line, int32_t color) {
  TLineNode* node = NodeAtLine(line > 0 ? line - 1 : 0);
  if (!node) return false;
  if (color != -1 || node->Extra()) node->MakeExtra().LineColor = color;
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
    node = node->Next();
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
