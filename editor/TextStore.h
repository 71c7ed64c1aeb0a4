// The document of the editor: the text as a doubly linked list of line nodes, with the objects that
// are tied to positions in it. The store holds data and small accessors; the editing core changes the
// node list and keeps every position-bound object in step.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classlib/ClientList.h"
#include "classlib/Object.h"
#include "editor/LineIndex.h"
#include "editor/SMStreams.h"

// Flags of a line node.
enum : uint32_t {
  lnfRepaint = 0x01,     // line must be repainted
  lnfChanged = 0x02,     // line text changed: re-scan it
  lnfHasTab = 0x04,      // the line holds a tab character
  lnfWrapped = 0x08,     // continues a word-wrapped logical line
  lnfForceScan = 0x10,   // forced re-scan of this line
  lnfGlyphRect = 0x20,   // Bounds holds a gutter glyph's rectangle (x in the client, y from the row's top)
  lnfInRegion = 0x40,    // the line begins inside a collapsed region
  lnfTokensDropped = 0x80,  // no token cache kept, but ScanState still starts this text: lexed again when asked for
  // The high byte is the re-scan's: with ScanState, how far lexing begun before the line read (Rescan.h).
};
// The bookmark bits of a line node: numbered bookmarks 0-9.
enum : uint16_t {
  lnmBookmarks = 0x03FF,
};

// A pointer-sized word kept in 4-byte pieces, so that a struct that holds one needs no more than
// 4-byte alignment: the line node of the 64-bit build takes 28 bytes, not 32 (it is 20 in the
// 32-bit build). Read and written whole.
class TPackedWord {
public:
  TPackedWord(uintptr_t value = 0) { Set(value); }
  operator uintptr_t() const {
    uintptr_t value;
    std::memcpy(&value, words_, sizeof value);
    return value;
  }
  TPackedWord& operator=(uintptr_t value) {
    Set(value);
    return *this;
  }

private:
  void Set(uintptr_t value) { std::memcpy(words_, &value, sizeof value); }
  uint32_t words_[sizeof(uintptr_t) / 4];
};

// A pointer kept as a TPackedWord.
template <class T>
class TPackedPointer {
public:
  TPackedPointer(T* p = nullptr) : word_(reinterpret_cast<uintptr_t>(p)) {}
  operator T*() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(word_)); }
  T* operator->() const { return *this; }
  TPackedPointer& operator=(T* p) {
    word_ = reinterpret_cast<uintptr_t>(p);
    return *this;
  }

private:
  TPackedWord word_;
};

// A line end inside the store is this one character; the store never holds a line feed.
constexpr char kLineEnd = '\r';

struct TRect32 {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TTextStore;
class TTextDocument;
class TUndoStack;
class TRangeObjectList;
class TCustomBookmarks;
class TSM_Breakpoints;
class TSM_CodeBreak;
class TEdObjectCollection;

// Opens the raw operations of the store and its nodes, which can break the document's invariants,
// to the one class that keeps them: the document's change path.
class TStoreKey {
  friend class TTextDocument;
  friend class TTextStore;
  TStoreKey() = default;
};

// A line's characters: its own buffer, or a piece of the block its document was loaded into, which
// the store frees as a whole (loading then costs no allocation per line). One word: a piece of the
// block is marked in the pointer's lowest bit, which is free because a load starts every line at an
// even address and own buffers come aligned from the heap.
class TLineText {
  friend class TLineData;

public:
  TLineText() = default;
  explicit TLineText(char* own) : bits_(reinterpret_cast<uintptr_t>(own)) {}
  static TLineText InBlock(char* piece) {
    TLineText t;
    t.bits_ = reinterpret_cast<uintptr_t>(piece) | 1u;
    return t;
  }
  TLineText(TLineText&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TLineText& operator=(TLineText&& other) noexcept {
    if (this != &other) {
      reset();
      bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
  }
  TLineText(const TLineText&) = delete;
  TLineText& operator=(const TLineText&) = delete;
  ~TLineText() { reset(); }

  char* get() const { return reinterpret_cast<char*>(bits_ & ~uintptr_t{1}); }
  template <class I>
  char& operator[](I i) const { return get()[i]; }
  explicit operator bool() const { return bits_ != 0; }
  bool operator==(std::nullptr_t) const { return bits_ == 0; }
  // A piece of a load block, not an own buffer.
  bool inBlock() const { return bits_ & 1u; }
  void reset() {
    if (bits_ && !(bits_ & 1u)) delete[] get();
    bits_ = 0;
  }

private:
  uintptr_t bits_ = 0;
};

// The parts of a line node that few lines use, made when one is set: the token cache (lines near
// the view), the line colours, an owned object, a glyph rectangle, the depth bytes of folds.
struct TLineExtra {
  std::unique_ptr<uint8_t[]> Tokens;  // highlighting cache (see TLineNode::Tokens)
  std::unique_ptr<TObject> Owned;  // an object freed with the node
  int32_t LineColor = -1;          // background of the whole line, -1 = none
  int32_t LineValue = -1;          // text colour of a line that has a line colour
  TRect32 Bounds;                  // a gutter glyph's rectangle (flag lnfGlyphRect)
  std::unique_ptr<uint8_t[]> Hidden;  // the node's depth bytes (see TLineNode::Hidden)
  uint16_t Bookmarks = 0;          // the numbered bookmarks on the line (lnmBookmarks)
  // Nothing kept: the node can go back to its plain size.
  bool Empty() const {
    return !Tokens && !Owned && LineColor == -1 && LineValue == -1 && Bounds.Left == 0 && Bounds.Top == 0 &&
           Bounds.Right == 0 && Bounds.Bottom == 0 && !Hidden && Bookmarks == 0;
  }
  TLineText Text;  // the line's characters while the parts above are kept
};

// A line's characters and its rarely used parts in one word: the characters as a TLineText holds
// them, or (marked in the second lowest bit, with the lowest clear) the rarely used parts, which then
// hold the characters. Heap blocks come aligned to at least 4, so both low bits of an own buffer and
// of the parts are clear; a piece of a load block has the lowest bit set.
class TLineData {
public:
  TLineData() = default;
  TLineData(TLineData&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  TLineData& operator=(TLineData&& other) noexcept {
    if (this != &other) {
      reset();
      bits_ = std::exchange(other.bits_, 0);
    }
    return *this;
  }
  TLineData(const TLineData&) = delete;
  TLineData& operator=(const TLineData&) = delete;
  ~TLineData() { reset(); }
  // Replaces the characters; the rarely used parts stay.
  TLineData& operator=(TLineText&& text) noexcept {
    if (TLineExtra* e = extra()) {
      e->Text = std::move(text);
    } else {
      TLineText old;
      old.bits_ = std::exchange(bits_, std::exchange(text.bits_, 0));
    }
    return *this;
  }

  char* get() const {
    if (TLineExtra* e = extra()) return e->Text.get();
    return reinterpret_cast<char*>(bits_ & ~uintptr_t{1});
  }
  // The characters are a piece of a load block.
  bool inBlock() const {
    if (TLineExtra* e = extra()) return e->Text.inBlock();
    return bits_ & 1u;
  }
  template <class I>
  char& operator[](I i) const { return get()[i]; }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

  TLineExtra* extra() const {
    return (bits_ & 3u) == 2u ? reinterpret_cast<TLineExtra*>(bits_ & ~uintptr_t{3}) : nullptr;
  }
  // The rarely used parts, made (empty) when there are none; the characters move into them.
  TLineExtra& makeExtra() {
    if (TLineExtra* e = extra()) return *e;
    auto made = std::make_unique<TLineExtra>();
    made->Text.bits_ = std::exchange(bits_, 0);
    TLineExtra* e = made.release();
    bits_ = reinterpret_cast<uintptr_t>(e) | 2u;
    return *e;
  }
  // Drops the rarely used parts; the characters stay.
  void dropExtra() {
    TLineExtra* e = extra();
    if (!e) return;
    bits_ = std::exchange(e->Text.bits_, 0);
    delete e;
  }
  // Frees the characters and the rarely used parts.
  void reset() {
    if (TLineExtra* e = extra()) {
      bits_ = 0;
      delete e;
      return;
    }
    TLineText old;
    old.bits_ = std::exchange(bits_, 0);
  }

private:
  TPackedWord bits_ = 0;
};

// Kept small: a document of short lines has hundreds of thousands of them.
struct TLineNode {
  TLineData Text;                       // Length + 1 bytes, zero-terminated; with them the rarely used parts
  TPackedPointer<TLineBlock> Block;     // the line index's block that holds the node
  int32_t Length = 0;                   // characters in Text, the line end included
  uint32_t ScanState = 0;               // the lexer state at the line's start, kept by the re-scan; 0: not known
  uint16_t Flags = 0;
  uint8_t Slot = 0;                     // the node's place in its block of the line index
  // Bytes of the character buffer past Length + 1: of an own buffer, or of the line's piece of a load
  // block (up to 255 counted); edits that fit them change the line in place. Whoever gives Text
  // another buffer sets it.
  uint8_t Spare = 0;

  // The node continues a word-wrapped logical line.
  bool Wrapped() const { return Flags & lnfWrapped; }
  // The numbered bookmarks on the line (bit n: bookmark n), kept with the rarely used parts.
  uint16_t Bookmarks() const { return Extra() ? Extra()->Bookmarks : 0; }
  void SetBookmarks(uint16_t bits) {
    bits &= lnmBookmarks;
    if (bits == Bookmarks()) return;
    MakeExtra().Bookmarks = bits;
    if (Extra()->Empty()) Text.dropExtra();
  }

  std::string_view View() const { return {Text ? Text.get() : "", static_cast<size_t>(Length)}; }
  bool EndsLine() const { return Length > 0 && Text[Length - 1] == kLineEnd; }
  // Characters of the line without its line end.
  int32_t RowEnd() const { return EndsLine() ? Length - 1 : Length; }
  // The node's line number in its document (0 for a node not indexed yet).
  int32_t Index() const { return Block ? Block->Owner->LineOfNode(this) : 0; }
  // The nodes beside this one in its document, from the line index (the node keeps no links): none
  // at either end of the text and for a node not indexed yet.
  TLineNode* Prev() const { return Block ? Block->Owner->PrevOf(this) : nullptr; }
  TLineNode* Next() const {
    if (!Block) return nullptr;
    if (Slot + 1 < Block->Size()) return Block->Nodes[Slot + 1u];
    const TLineBlock* after = Block->Owner->BlockAfter(Block);
    return after && after->Size() > 0 ? after->Nodes.front() : nullptr;
  }
  // Per character: the collapsed regions containing it (Length + 1 bytes); none while every
  // character shows. Kept with the rarely used parts, as few lines are ever folded.
  uint8_t* Hidden() const { return Extra() ? Extra()->Hidden.get() : nullptr; }
  // The highlighting cache, Length + 1 bytes, or none: the re-scan's own; read it through the
  // re-scan, which lexes a line without one.
  uint8_t* Tokens() const { return Extra() ? Extra()->Tokens.get() : nullptr; }
  // A cache of Length + 1 bytes (zero), replacing the one the line had.
  uint8_t* MakeTokens();
  void ResetTokens();
  // The depth bytes, made (all 0) when the line has none.
  uint8_t* MakeHidden();
  void ResetHidden();
  int32_t LineColor() const { return Extra() ? Extra()->LineColor : -1; }
  int32_t LineValue() const { return Extra() ? Extra()->LineValue : -1; }
  TRect32 Bounds() const { return Extra() ? Extra()->Bounds : TRect32{}; }
  // None: no token cache, line colour, owned object, glyph rectangle or depths.
  TLineExtra* Extra() const { return Text.extra(); }
  TLineExtra& MakeExtra() { return Text.makeExtra(); }
  // Takes the line colours of another node (a piece cut from the same line).
  void CopyLineColors(const TLineNode& from) {
    if (!from.Extra() && !Extra()) return;
    TLineExtra& extra = MakeExtra();
    extra.LineColor = from.LineColor();
    extra.LineValue = from.LineValue();
  }
  // Replaces the characters; drops the token cache, marks the line changed and notes a tab. The
  // depth bytes of the new text come with it (none: every character visible). Characters in a load
  // block that do not grow stay there.
  void SetText(TStoreKey, std::string_view text, const uint8_t* hidden = nullptr);
  // Replaces count characters from the offset by the text, as SetText of the line so edited with no
  // depth bytes does (for a line without them), in place when the buffer has room. The text is not
  // a view of the line's own characters.
  void EditText(TStoreKey, int32_t offset, int32_t count, std::string_view text);
  // Puts the characters into a piece of a block (room bytes at an even address, the zero after them
  // included) that the store frees as a whole, as SetText would put them into a buffer.
  void SetTextInPiece(TStoreKey, char* piece, size_t room, std::string_view text, const uint8_t* hidden);

private:
  // The text into the line's buffer when it has room for it, and whether it had.
  bool PutInPlace(std::string_view head, std::string_view text, std::string_view tail);
  // The characters into a new own buffer with room to grow.
  void PutInNewBuffer(std::string_view head, std::string_view text, std::string_view tail);
  // What every change of the characters does besides them.
  void TextChanged();
};

// Two pointers and twelve bytes, at 4-byte alignment: 20 bytes in the 32-bit build, 28 in the 64-bit one.
static_assert(sizeof(TLineNode) == 2 * sizeof(void*) + 12 && alignof(TLineNode) == 4, "the line node grew");

// What a document tells the editors that show it, before and after each change of its text.
struct TTextChange {
  int32_t Position = 0;   // where the change begins
  int32_t Count = 0;      // characters inserted (> 0) or deleted (< 0)
  std::string_view Text;  // the characters inserted or deleted, as stored
  int32_t Line = 0;       // the line (node number) holding the position
  int32_t LinesAdded = 0; // lines added (< 0: removed); known after the change only
};

class TDocumentClient : public TModelClient {
public:
  virtual void DocumentChanging(TTextStore& store, const TTextChange& change) { (void)store, (void)change; }
  virtual void DocumentChanged(TTextStore& store, const TTextChange& change) { (void)store, (void)change; }
  // The whole text was replaced.
  virtual void DocumentLoaded(TTextStore& store) { (void)store; }
  // Many changes are told one after the other (begins), or the last of them has been: a view may
  // put off until then what it does after each change (TTextDocument::TChangeBatch).
  virtual void DocumentBatch(TTextStore& store, bool begins) { (void)store, (void)begins; }
  // The breakpoint lists followed an insertion (count > 0) or a deletion (count < 0) at the position.
  virtual void DocumentMarksShifted(TTextStore& store, int32_t position, int32_t count) {
    (void)store, (void)position, (void)count;
  }
  // The store is being destroyed; the client is no longer listed when this returns.
  virtual void DocumentFreed(TTextStore& store) { (void)store; }
};

// The sizes of a load: its lines, and the bytes their characters take in the store's text block.
struct TLoadSize {
  size_t Lines = 0, Characters = 0;
  bool operator==(const TLoadSize&) const = default;
};

// Counts the lines of a text given a piece at a time as the store's load cuts it into lines; a line
// end split between two pieces (CR LF, LF CR) counts once, as in one piece.
class TLoadCounter {
public:
  void Add(std::string_view piece);
  // The size of everything added.
  TLoadSize Size() const;

private:
  size_t lines_ = 0, characters_ = 0;
  size_t length_ = 0;  // characters of the line not ended yet
  char partner_ = 0;   // the line end that, first in the next piece, belongs to the last one
};

// A load built beside a store that still holds its text, a piece at a time, into blocks of the
// size counted first: the store takes it whole (TTextStore::TakeLoad) or not at all, so a load that
// fails part way (a read error, a file that changed since it was counted) leaves the text as it was.
class TStoreLoad {
  friend class TTextStore;

public:
  // The blocks are taken here: std::bad_alloc before anything changes when they are not there.
  explicit TStoreLoad(TLoadSize size);
  TStoreLoad(const TStoreLoad&) = delete;
  TStoreLoad& operator=(const TStoreLoad&) = delete;
  ~TStoreLoad();
  void Add(std::string_view piece);
  // Ends the last line; true when the pieces made exactly the lines and characters counted.
  bool Complete();
  size_t Lines() const { return size_.Lines; }

private:
  TStoreLoad(TLoadSize size, TTextStore* reuse);
  void EndLine();

  TLoadSize size_;
  std::unique_ptr<TLineNode[]> nodes_;
  std::unique_ptr<char[]> text_;
  size_t nodeCapacity_ = 0, textCapacity_ = 0;
  std::vector<uint32_t> groupStarts_;
  size_t lines_ = 0, used_ = 0;  // lines made, and the bytes of the text block they took
  size_t length_ = 0;            // characters of the line not ended yet, put after used_
  bool tab_ = false;             // that line holds a tab
  char partner_ = 0;
  bool failed_ = false;          // more lines or characters came than were counted
};

class TTextStore : public TObject {
public:
  TTextStore();
  ~TTextStore() override;

  TLineNode* FirstNode() const { return index_.First(); }
  TLineNode* TopNode() const { return FTopNode; }
  int32_t NodeCount() const { return index_.Count(); }
  int32_t TextLength() const { return index_.Total(); }
  // A count that changes whenever a node is added, freed or changes its length: one who kept a node
  // and the place where it starts may go on from there as long as the count is the same (a search
  // goes on from the end of its last match without looking the place up again). Each store counts
  // from a start of its own, far from every other store's, so that a count kept from one store
  // never stands for another (a parser that searches several documents keeps one for the last).
  uint64_t NodesRevision() const { return nodesRevision_; }
  int32_t LongestLine() const { return FLongestLine; }
  bool RawText() const { return FRawText; }
  int32_t HiddenLines() const { return FHiddenLines; }

  void SetTopNode(TLineNode* node) { FTopNode = node; }
  void SetRawText(bool raw) { FRawText = raw; }
  void SetHiddenLines(int32_t count) { FHiddenLines = count; }
  // Marks a line as beginning inside a collapsed region (or not), counted in HiddenLines.
  void SetInRegion(TLineNode* node, bool on);
  // Lines before the given one hidden by collapsed regions, and the line shown at a place among the
  // lines not hidden: the scroll position of a line and back.
  int32_t HiddenBefore(int32_t line) const { return index_.HiddenBefore(line); }
  int32_t ShownLine(int32_t place) const { return index_.ShownLine(place); }
  void SetLongestLine(TStoreKey, int32_t length) { FLongestLine = length; }
  // The longest line as the nodes are now (LongestLine only grows until it is set again).
  int32_t MeasureLongestLine() const { return std::max<int32_t>(1, lengths_.Longest()); }

  // The position-bound objects and the undo log; their classes fill the slots.
  TUndoStack* UndoStack() const { return FUndoStack.get(); }
  void SetUndoStack(std::unique_ptr<TUndoStack> stack);
  TRangeObjectList* RangeObjects() const { return FRangeObjects.get(); }
  void SetRangeObjects(std::unique_ptr<TRangeObjectList> list);
  TCustomBookmarks* Marks() const { return FMarks.get(); }
  void SetMarks(std::unique_ptr<TCustomBookmarks> marks);
  TSM_Breakpoints* Breakpoints() const { return FBreakpoints.get(); }
  void SetBreakpoints(std::unique_ptr<TSM_Breakpoints> list);
  TSM_CodeBreak* CodeBreaks() const { return FCodeBreaks.get(); }
  void SetCodeBreaks(std::unique_ptr<TSM_CodeBreak> list);
  TEdObjectCollection* Regions() const { return FRegions.get(); }
  void SetRegions(std::unique_ptr<TEdObjectCollection> regions);

  // The editors that show this store. Adds the view unless listed: the index + 1 when it was
  // listed, else the index it was added at. A view that is destroyed leaves the list by itself.
  int AddView(TDocumentClient* view);
  void RemoveView(TDocumentClient* view);
  size_t ViewCount() const { return FViews.Count(); }
  TClientList<TDocumentClient>& Views(TStoreKey) { return FViews; }

  // Numbered bookmarks: only the low byte of the number counts; range checks belong to the memo.
  void SetBookmarkColumn(int number, uint16_t column);
  uint16_t GetBookmarkColumn(int number) const;

  // Passes an insertion (count > 0) or deletion (count < 0) to the breakpoint lists, then tells the
  // views.
  void NotifyBreakpoints(int32_t position, int32_t count);

  // A node without characters yet (its SetText gives it a buffer that fits them: none is made
  // only to be replaced, as a re-wrap makes a node for every row it cuts).
  static std::unique_ptr<TLineNode> NewNode();
  // Sum of the lengths of the nodes before the node, walking back node by node; 0 for none.
  static int32_t ChainLength(const TLineNode* node);
  // First node of the logical line after the one holding the node; none at the end of the text.
  static TLineNode* NextLogicalLine(TLineNode* node);

  // Replaces the whole text, one node per line; CR LF, LF CR, CR and LF each end a line. For a
  // store that no editor shows yet; a shown document loads through its TTextDocument.
  void SetText(std::string_view text);
  // The whole text, line ends as CR LF unless the store holds raw text.
  std::string GetText() const;
  // Node holding the character at the position (the last node at the end of the text), with the
  // offset of that node's first character. O(log n).
  TLineNode* FindNode(int32_t position, int32_t* nodeStart) const;
  // Node of a display line (0-based); none past the end. O(1).
  TLineNode* NodeAtLine(int32_t line) const { return index_.Node(line); }
  // Offset of a node of this store, or of a line. O(log n).
  int32_t NodeStart(const TLineNode* node) const { return index_.StartOfNode(node); }
  int32_t LineStart(int32_t line) const { return index_.LineStart(line); }
  // The line holding the character at the position (the last line at the end); -1 when empty.
  int32_t LineOf(int32_t position) const { return index_.LineOf(position); }
  // Line ends before a display line: the logical line that holds it (0-based); and back, the first
  // display line of a logical line (NodeCount past the last).
  int32_t LineEndsBefore(int32_t line) const { return index_.EndsBefore(line); }
  int32_t LogicalLineStart(int32_t logical) const { return index_.LineAfterEnds(logical); }
  int32_t LineEndCount() const { return index_.EndCount(); }
  // Line colour of a display line, 1-based (0 = the first line); -1 removes it. False: no such line.
  bool SetLineColor(int32_t line, int32_t color);
  // Characters that a stored range takes outside the store: a line end counts twice unless raw.
  int32_t ExternalLength(int32_t position, int32_t count) const;

  // The raw structure operations of the change path.
  // Puts the nodes after a node (none: at the head) into the line index.
  void LinkNodes(TStoreKey, TLineNode* after, std::vector<std::unique_ptr<TLineNode>> nodes);
  // Takes count nodes from first on out of the line index and frees them.
  void RemoveNodes(TStoreKey, TLineNode* first, int32_t count);
  // The node's length changed by delta.
  void NodeResized(TStoreKey, TLineNode* node, int32_t delta);
  // The line index packed again after lines were added all over the text (re-wrapping it); and the
  // load's block of characters given back when that left little of it in use (a line of megabytes
  // cut into rows, each of which has its own characters now).
  void PackIndex(TStoreKey) {
    index_.Repack();
    DropSparseTextBlock();
  }
  // A re-wrap of the whole text, front to back (Resegment of every logical line): from BeginRows to
  // EndRows the line index is left as it was, as the text does not change (each line still starts
  // where the index says, and its old nodes follow one another there), the nodes made for new rows
  // and their characters are taken in order from blocks of rows (RowNode, RowText), and the index
  // is built once at the end, with the load's block of characters given back when that left little
  // of it in use (as PackIndex does). Linking rows must follow the text's order in between.
  void BeginRows(TStoreKey);
  void EndRows(TStoreKey);
  bool InRows() const { return rowsOpen_; }
  // A node for a new row, from the current block of rows; linked with LinkRows.
  TLineNode* RowNode(TStoreKey);
  // Puts the characters (and depth bytes) into a node from RowNode, in a piece of its block of rows.
  void RowText(TStoreKey, TLineNode* node, std::string_view text, const uint8_t* hidden);
  // Puts nodes from RowNode after a node of the text (as LinkNodes does with nodes of its own).
  void LinkRows(TStoreKey, TLineNode* after, const std::vector<TLineNode*>& nodes);
  // Gives back the load blocks kept for the next load of any store.
  static void FreeSpareBlocks();
  // Puts the lines of a text in stored form into the store, which holds none, as a load does: their
  // nodes and characters each in one block (those of the last load, where the text fills them).
  void LoadLines(TStoreKey, std::string_view text) { Load(text); }
  // Replaces the whole text by a load that was built beside it and is complete.
  void TakeLoad(TStoreKey, TStoreLoad& load);

  // The nodes of the last load, LoadLines() of them in one block in line order, and their characters
  // in one block in the same order: load line n at Text of LoadNodes()[n], each line followed by a
  // zero and, where its length is even, one more zero. Where the document still holds a run of these
  // lines one after the other, each with its characters where the load put them (changed in place at
  // most, never in length), a search scans the run as one run of characters. A change of a load line,
  // and lines put in or taken out beside one, end the runs there.
  const TLineNode* LoadNodes() const { return nodeBlock_.get(); }
  int32_t LoadLines() const { return loadLines_; }
  // The node's load line, -1 for a node made since the load.
  int32_t LoadLineOf(const TLineNode* node) const {
    if (!node || loadLines_ <= 0) return -1;
    const auto at = reinterpret_cast<uintptr_t>(node), first = reinterpret_cast<uintptr_t>(nodeBlock_.get());
    if (at < first || (at - first) / sizeof(TLineNode) >= static_cast<uintptr_t>(loadLines_)) return -1;
    return static_cast<int32_t>((at - first) / sizeof(TLineNode));
  }
  // The end of the run of load lines that begins with load line n: the first load line after n that
  // does not follow on from the one before it as loaded, or LoadLines(). It is looked for up to
  // about limit lines on; a run that goes on further is given as ending there. n + 1 at most when
  // line n itself is no longer as loaded.
  int32_t LoadRunEnd(int32_t n, int32_t limit) const;

private:
  friend class TStoreLoad;
  void Load(std::string_view text);
  // Frees every line: the store holds no text (its load blocks stay).
  void ReleaseText();
  // Frees every line and leaves the store empty for a load: the blocks that do not fit the new
  // lines given up (kept for another load), the others kept for the load to take.
  void ClearForLoad(TLoadSize size);
  // Frees every node (the index still lists them; the caller clears it).
  void FreeAllNodes();
  // No line is a load line any more: what was known of the load's places is dropped.
  void ForgetLoadPlaces();
  // Gives up the load blocks asked for (their nodes freed), keeping them for another load; and
  // takes such blocks for a load of so many lines and characters where this store has none.
  void ParkBlocks(bool nodes, bool text);
  // The node was made in the block of nodes of a load, which the store frees as a whole.
  bool InNodeBlock(const TLineNode* node) const {
    return nodeBlock_ && node >= nodeBlock_.get() && node < nodeBlock_.get() + nodeCapacity_;
  }
  void FreeNode(TLineNode* node);
  // The nodes of new rows of a whole-text re-wrap, made in order a block at a time, with their
  // characters in pieces of the block's own (as a load's lines are): a re-wrap of a large text
  // makes a node and a buffer for millions of rows, which one by one from the heap spread over it
  // and cost more than the cutting itself. A block is freed with its last live node.
  struct TRowBlock {
    std::unique_ptr<TLineNode[]> Nodes;
    int32_t Used = 0, Live = 0;
    std::vector<std::unique_ptr<char[]>> Texts;  // the rows' characters, piece after piece
    char* TextAt = nullptr;                      // the free part of the last of them
    size_t TextLeft = 0;
  };
  static constexpr int32_t kRowBlockNodes = 1024;
  // The characters in the free part's piece of the block rows are taken from moved into a piece of
  // their size (at the end of a re-wrap: the piece was sized for rows still to come).
  void TrimRowText(TRowBlock& block);
  // The block of rows holding the node; none for a node of the heap or of the load.
  TRowBlock* RowBlockOf(const TLineNode* node) const;
  void FreeRowBlock(TRowBlock* block);
  // When the load lines whose characters are still in the load's text block take less than a
  // quarter of it, their characters move into buffers of their own and the block is freed; the
  // load's runs of lines end with it.
  void DropSparseTextBlock();
  // Load line n (0 to LoadLines()) no longer follows on from the one before it in the document.
  void LoadSeamAt(int32_t n) {
    if (n < 0 || n > loadLines_) return;
    loadSeams_[static_cast<size_t>(n) / 64] |= uint64_t{1} << (n % 64);
    loadEdited_ = true;
  }
  // The bytes load line n takes in the text block as the load put it there (see LoadPlaceSize in
  // TextStore.cpp): kept for a line that changed, its own length's for the others.
  size_t LoadSize(int32_t n) const;
  // Where the load put the characters of load line n (0 to LoadLines()): its group's start and the
  // sizes of the lines before it in the group.
  size_t LoadPlace(int32_t n) const;
  // The node, when a load line, had its characters changed (or is gone: taken out of the document):
  // it ends the runs until its characters are put back where the load put them, which is done at
  // once where its length leaves them in the same place.
  void LoadLineChanged(TLineNode* node, bool gone = false);

  TLineNode* FTopNode = nullptr;
  static uint64_t FirstNodesRevision();
  uint64_t nodesRevision_ = FirstNodesRevision();
  // The nodes and the characters of the last load, in one block each.
  std::unique_ptr<TLineNode[]> nodeBlock_;
  std::unique_ptr<char[]> textBlock_;
  int32_t loadLines_ = 0;
  size_t loadCharacters_ = 0;  // of the text block used by the load
  // A bit per load line (and one more): a line whose characters are not where the load put them, or
  // that is out of the document; a line that does not follow on from the one before it as loaded.
  std::vector<uint64_t> loadChanged_, loadSeams_;
  bool loadEdited_ = false;  // no bit set in either since the load: one run of every line
  // Where the load put the characters of the first line of each group of kLoadGroup load lines in
  // the text block (and the end of the last line's); and the size of each load line that changed,
  // worked out at its first change from its group's size and the sizes of the others. A change so
  // costs a group at most, not a walk over every line.
  static constexpr int32_t kLoadGroup = 64;
  std::vector<uint32_t> loadGroupStarts_;
  // The sizes of a group's changed lines, made at the group's first change and given back when none
  // of its lines is changed any more (a group is a word of loadChanged_).
  std::vector<std::unique_ptr<uint32_t[]>> loadSizes_;
  std::unique_ptr<uint32_t[]> spareSizes_;  // one group's table given back, for the next to take
  static_assert(kLoadGroup == 64, "a group's changed lines are one word of loadChanged_");
  size_t nodeCapacity_ = 0, textCapacity_ = 0;
  // The blocks of rows, in the order of their addresses; the one rows are taken from is rowBlock_.
  std::vector<std::unique_ptr<TRowBlock>> rowBlocks_;
  TRowBlock* rowBlock_ = nullptr;
  mutable TRowBlock* rowFound_ = nullptr;  // the last found by RowBlockOf
  size_t rowChars_ = 0, rowCount_ = 0;     // characters and rows taken since BeginRows
  // Between BeginRows and EndRows: the rows linked after each node, and the runs of nodes taken out.
  bool rowsOpen_ = false, rowsChanged_ = false;
  struct TRowLink {
    const TLineNode* After;
    size_t From, Count;  // in rowNodes_
  };
  std::vector<TRowLink> rowLinks_;
  std::vector<TLineNode*> rowNodes_;
  std::vector<std::pair<const TLineNode*, int32_t>> rowCuts_;  // first node taken out, count
  TClientList<TDocumentClient> FViews;
  TLineIndex index_;
  TLineLengthCounts lengths_;
  int32_t FLongestLine = 1;
  std::unique_ptr<TUndoStack> FUndoStack;
  std::unique_ptr<TRangeObjectList> FRangeObjects;
  uint16_t FBookmarkColumns[10] = {};
  std::unique_ptr<TCustomBookmarks> FMarks;
  bool FRawText = false;
  std::unique_ptr<TSM_Breakpoints> FBreakpoints;
  std::unique_ptr<TSM_CodeBreak> FCodeBreaks;
  std::unique_ptr<TEdObjectCollection> FRegions;
  int32_t FHiddenLines = 0;
};

// The caret controller that every memo makes; it keeps a reference to its memo.
class TSM_CaretControl : public TObject {
public:
  explicit TSM_CaretControl(TObject* memo) : FMemo(memo) {}
  TObject* Memo() const { return FMemo; }

private:
  TObject* FMemo;
};

// Small helpers of the document unit.
std::string ReverseString(std::string_view s);
// A set holding each character of the text (word-wrap break characters).
TSet256 CharSetFromString(std::string_view s);
// The pair ordered, smaller first.
std::pair<int32_t, int32_t> OrderRange(int32_t a, int32_t b);
