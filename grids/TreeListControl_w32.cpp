/*
 * Gives the tree its text nodes, columns and bands, and answers the base tree's questions about
 * them. A node's texts and image indexes are read through GetNodeString and the Get*Index methods,
 * where the tree's events may override each index. The column list and the band collection
 * together describe the header layout, which is cached in headers_ and rebuilt on the first
 * question after HeadersChanged or LayoutChanged marks it dirty. Sorting keeps each column's sort
 * mark plus the sorted_ order, and re-sorts automatically after node or text changes, postponing
 * the re-sort until the last EndUpdate. The remaining methods pass drag, click and custom-draw
 * requests to the tree's events and then the column's.
 */
#include "grids/TreeListControl.h"

#include <algorithm>
#include <cctype>

#include "classlib/Guards.h"
#include "grids/MaskEdit.h"

namespace {
// Win32 MulDiv works out a*b/c with a 64-bit intermediate and rounds; a zero divisor gives 0 here
// instead, e.g. (80, 300, 0) is 0.
int MulDivRound(int a, int b, int c) { return c == 0 ? 0 : MulDiv(a, b, c); }
}  // namespace

TCustomgxTreeListControl::TCustomgxTreeListControl(TComponent* AOwner) : TCustomgxTreeList(AOwner) {
  // Forms name the classes of trees and columns.
  RegisterTreeListClasses();
  // A new tree starts with one band, so the columns placed in band 0 have somewhere to go.
  bands_.Add();
}

TCustomgxTreeListControl::~TCustomgxTreeListControl() {
  // The nodes go first (marking the tree as being destroyed), so that freeing the columns moves no texts.
  DestroyNodes();
  DestroyColumns();
}

// ---- Node texts and images ----

int TCustomgxTreeListControl::GetImageIndex(TgxTreeListNode* Node) {
  // The stored index is only the starting value; an assigned OnGetImageIndex may replace it on
  // every read, and the stored field is left unchanged.
  int index = Text(Node)->FImageIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, Node, index);
  return index;
}

int TCustomgxTreeListControl::GetSelectedIndex(TgxTreeListNode* Node) {
  int index = Text(Node)->FSelectedIndex;
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node, index);
  return index;
}

int TCustomgxTreeListControl::GetStateIndex(TgxTreeListNode* Node) {
  int index = Text(Node)->FStateIndex;
  if (OnGetStateIndex) OnGetStateIndex(this, Node, index);
  return index;
}

std::string TCustomgxTreeListControl::GetNodeString(TgxTreeListNode* Node, int Column) {
  return Text(Node)->Text(Column);
}

void TCustomgxTreeListControl::SetImageIndex(TgxTreeListNode* Node, int Value) {
  // Setting the same index again returns early, so no redraw is asked for.
  if (Text(Node)->FImageIndex == Value) return;
  Text(Node)->FImageIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetSelectedIndex(TgxTreeListNode* Node, int Value) {
  if (Text(Node)->FSelectedIndex == Value) return;
  Text(Node)->FSelectedIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetStateIndex(TgxTreeListNode* Node, int Value) {
  if (Text(Node)->FStateIndex == Value) return;
  Text(Node)->FStateIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetNodeString(TgxTreeListNode* Node, int Column, const std::string& Value) {
  Text(Node)->SetText(Column, Value);
  // Without automatic row height the row keeps its height, so the node is not marked changed here
  // at all.
  if (IsRowAutoHeight()) {
    // The row may need more or fewer lines now; the rows below it move.
    ForgetRowHeight(Node);
    NodeChanged(Node, true);
  }
  // Runs after the text is stored, so a re-sort orders the node by its new text.
  AutoSortRefresh();
}

void TCustomgxTreeListControl::NodeAdded(TgxTreeListNode* Node) {
  TCustomgxTreeList::NodeAdded(Node);
  AutoSortRefresh();
}

void TCustomgxTreeListControl::NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible,
                                           bool WasLast, TgxTreeListNode* NextNode) {
  TCustomgxTreeList::NodeDeleted(Node, PrevNode, WasVisible, WasLast, NextNode);
  AutoSortRefresh();
}

void TCustomgxTreeListControl::AutoSortRefresh() {
  // resorting_ is true while ReSort runs SortColumn, so node and text changes made by the sort
  // itself do not start another sort.
  if (!IsAutoSortRefresh() || IsDestroying() || resorting_) return;
  // Inside BeginUpdate only a flag is set; for example, ten SetNodeString calls in one update lead
  // to a single ReSort from the last EndUpdate.
  if (UpdateLock() > 0)
    resortPending_ = true;
  else
    ReSort();
}

void TCustomgxTreeListControl::EndUpdate() {
  TCustomgxTreeList::EndUpdate();
  // The base EndUpdate runs first, so UpdateLock() is already the count after this call; nested
  // updates go on deferring until it reaches 0.
  if (UpdateLock() == 0 && resortPending_) {
    resortPending_ = false;
    if (!IsDestroying()) ReSort();
  }
}

void TCustomgxTreeListControl::ReSort() {
  // The sort key: with multi-sort and more than one sorted column, the first column in sorted_;
  // otherwise the first column in column order that has any sort mark. If no column is marked,
  // nothing is sorted.
  if (!IsAutoSort()) return;
  TgxTreeListColumn* key = nullptr;
  if (IsMultiSort() && sorted_.size() > 1) {
    key = sorted_.front();
  } else {
    for (TgxTreeListColumn* c : columns_)
      if (c->Sorted() != csNone) {
        key = c;
        break;
      }
  }
  if (!key) return;
  // Holds resorting_ true during SortColumn; TValueRestorer resets it when this function returns.
  TValueRestorer<bool> resorting(resorting_, true);
  SortColumn(key->Index());
}

void TCustomgxTreeListControl::SetNodeValue(TgxTreeListNode* Node, int Column, const Variant& Value) {
  // The value is stored through its string form, and the redraw is skipped while an update is in
  // progress.
  Node->SetStrings(Column, Value.AsString());
  if (UpdateLock() == 0) NodeChanged(Node, false);
}

void TCustomgxTreeListControl::ForEachTextNode(const std::function<void(TgxTreeListTextNode*)>& Fn) {
  // Iterative depth-first pre-order walk. Children are pushed in reverse so they pop in order:
  // roots A and B, where A has child A1, are visited as A, A1, B. Nesting depth cannot overflow
  // the call stack.
  std::vector<TgxTreeListNode*> stack;
  for (int i = Count() - 1; i >= 0; --i) stack.push_back(Items(i));
  while (!stack.empty()) {
    TgxTreeListNode* n = stack.back();
    stack.pop_back();
    Fn(Text(n));
    for (int i = n->Count() - 1; i >= 0; --i) stack.push_back(n->Items(i));
  }
}

void TCustomgxTreeListControl::MoveNodeTexts(int From, int To) {
  ForEachTextNode([&](TgxTreeListTextNode* n) {
    TgxNodeTexts& s = n->FStrings;
    while (s.Count() <= std::max(From, To)) s.Add("");
    s.Move(From, To);
  });
}

void TCustomgxTreeListControl::DeleteNodeTexts(int Index) {
  ForEachTextNode([&](TgxTreeListTextNode* n) {
    // A node with fewer texts than Index + 1 has nothing at that index and is left as it is.
    if (Index < n->FStrings.Count()) n->FStrings.Delete(Index);
  });
}

// ---- Editing ----

void TCustomgxTreeListControl::DoEditing(TgxTreeListNode* Node, bool& Allow) {
  TgxTreeListColumn* c = FocusedColumnObject();
  // Checked before the base DoEditing, so a refused column never reaches the editing event.
  if (!c || c->ReadOnly() || !c->CanEditCell()) {
    Allow = false;
    return;
  }
  TCustomgxTreeList::DoEditing(Node, Allow);
}

bool TCustomgxTreeListControl::CanEditNewItemRow(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c && !c->ReadOnly() && c->CanEditCell();
}

TgxInplaceEdit* TCustomgxTreeListControl::CreateEditor(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // A column with an edit mask gets a mask editor set to that mask; every other column gets the
  // base tree's editor.
  if (c && !c->EditMask().empty()) {
    auto* e = new TgxInplaceMaskEdit(this);
    e->SetEditMask(c->EditMask());
    return e;
  }
  return TCustomgxTreeList::CreateEditor(Column);
}

bool TCustomgxTreeListControl::IsShowEditButton(TgxTreeListNode* Node, int Column) {
  const TgxTreeListColumn* c = Columns(Column);
  return TCustomgxTreeList::IsShowEditButton(Node, Column) && c && c->CanEditCell();
}

bool TCustomgxTreeListControl::IsEditorOf(TgxInplaceEdit* Editor, int Column) {
  TgxTreeListColumn* c = Columns(Column);
  auto* mask = dynamic_cast<TgxInplaceMaskEdit*>(Editor);
  // Decides whether an existing editor fits this column: a mask column needs a mask editor with
  // the same mask, any other column needs an editor that is not a mask editor. A null Editor never
  // fits.
  if (c && !c->EditMask().empty()) return mask && mask->EditMask() == c->EditMask();
  return Editor && !mask;
}

std::string TCustomgxTreeListControl::GetEditMask() {
  TgxTreeListColumn* c = Columns(FocusedColumn());
  return c ? c->EditMask() : std::string();
}

const TFont& TCustomgxTreeListControl::GetEditFont() {
  TgxTreeListColumn* c = FocusedColumnObject();
  // A column that only follows the tree's font edits with the tree's font.
  return c && c->FontChanged() ? c->Font() : Font();
}

bool TCustomgxTreeListControl::IsEditReadOnly() {
  TgxTreeListColumn* c = Columns(FocusedColumn());
  // With no focused column the editor is read-only.
  return !c || c->ReadOnly();
}

// ---- Columns ----

TgxTreeListColumn* TCustomgxTreeListControl::Columns(int Index) const {
  // Out-of-range indexes, including -1, give nullptr, which is why nearly every caller below
  // checks the column first.
  return Index >= 0 && Index < ColumnCount() ? columns_[static_cast<size_t>(Index)] : nullptr;
}

int TCustomgxTreeListControl::ColumnIndexOf(const TgxTreeListColumn* Column) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == Column) return static_cast<int>(i);
  return -1;
}

TgxTreeListColumn* TCustomgxTreeListControl::CreateColumn() { return CreateColumnOf<TgxTreeListColumn>(); }

void TCustomgxTreeListControl::NameAndAdd(TgxTreeListColumn* Column) {
  TComponent* owner = Column->Owner();
  // Name search starts at the column count + 1: a tree named T with 2 columns tries TColumn3, then
  // TColumn4 if its owner already has TColumn3. An unnamed tree leaves the column unnamed, and a
  // column without an owner takes the first name.
  for (int n = ColumnCount() + 1;; ++n) {
    std::string name = Name() + "Column" + std::to_string(n);
    if (Name().empty() || !owner || !owner->FindComponent(name)) {
      if (!Name().empty()) Column->SetName(name);
      break;
    }
  }
  AddColumn(Column);
}

void TCustomgxTreeListControl::AddColumn(TgxTreeListColumn* Column) {
  columns_.push_back(Column);
  // tree_ ties the column to this tree; RemoveColumn and ApplyBestFit use it to ignore columns of
  // other trees.
  Column->tree_ = this;
  // A new column starts by following the tree's font unless it has its own.
  Column->ParentFontChanged();
  HeadersChanged();
}

void TCustomgxTreeListControl::DetachColumn(TgxTreeListColumn* Column) {
  Column->tree_ = nullptr;
  columns_.erase(std::remove(columns_.begin(), columns_.end(), Column), columns_.end());
  // The column also leaves the sort order, so GetSortedColumn never returns a column that is gone.
  sorted_.erase(std::remove(sorted_.begin(), sorted_.end(), Column), sorted_.end());
  // Keeps the focused column in range; removing the last column makes it -1.
  if (FocusedColumn() >= ColumnCount()) SetFocusedColumnField(ColumnCount() - 1);
  // During destruction the header cache is not rebuilt for each column removed.
  if (!IsDestroying()) HeadersChanged();
}

void TCustomgxTreeListControl::RemoveColumn(TgxTreeListColumn* Column) {
  // Null columns and columns of another tree are ignored; the column is only detached, not freed.
  if (!Column || Column->tree_ != this) return;
  DetachColumn(Column);
}

void TCustomgxTreeListControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomgxTreeList::Notification(AComponent, Operation);
  // A column freed by its owner has already detached itself in its destructor.
}

void TCustomgxTreeListControl::DestroyColumns() {
  while (!columns_.empty()) delete columns_.back();
}

void TCustomgxTreeListControl::AssignColumns(TCustomgxTreeListControl& Source) {
  // One update bracket around the whole copy, so the layout is redone once at the end rather than
  // per column.
  TUpdateBracket<TCustomgxTreeListControl> update(*this);
  DestroyColumns();
  for (int i = 0; i < Source.ColumnCount(); ++i) {
    TgxTreeListColumn* from = Source.Columns(i);
    TgxTreeListColumn* c;
    // Mask columns are recreated as mask columns and everything else as plain columns, so Assign
    // gets the matching type.
    if (dynamic_cast<TgxTreeListMaskColumn*>(from))
      c = new TgxTreeListMaskColumn(ColumnOwner());
    else
      c = new TgxTreeListColumn(ColumnOwner());
    // The copy joins this tree before its properties are assigned, so its band, row and font
    // settings apply to this tree.
    AddColumn(c);
    c->Assign(*from);
    // The source name is reused only when the new owner has no component of that name; otherwise
    // the copy stays unnamed.
    if (!from->Name().empty() && (!c->Owner() || !c->Owner()->FindComponent(from->Name()))) c->SetName(from->Name());
  }
}

void TCustomgxTreeListControl::ApplyBestFit(TgxTreeListColumn* Column) {
  if (!Column) {
    BeginUpdate();
    // Loops over a copy of the list inside one update, so the width changes cause one layout pass.
    for (TgxTreeListColumn* c : std::vector<TgxTreeListColumn*>(columns_)) ApplyBestFit(c);
    EndUpdate();
    return;
  }
  // Columns that may not be sized, or belong to another tree, keep their width.
  if (!Column->Sizing() || Column->tree_ != this) return;
  // A 1x1 bitmap exists only to lend a canvas for measuring text.
  TBitmap measure;
  measure.SetWidth(1);
  measure.SetHeight(1);
  TCanvas& canvas = measure.Canvas();
  canvas.Font().Assign(HeaderFont());
  int width = canvas.TextWidth(Column->Caption());
  canvas.Font().Assign(Column->Font());
  const int index = Column->Index();
  // In the tree column a cell also carries the tree's indent and images, which GetTreeElements
  // gives as the text offset.
  const bool tree = index == GetTreeColumn();
  ForEachTextNode([&](TgxTreeListTextNode* n) {
    int w = Column->GetTextWidth(canvas, Column->GetDisplayText(n, n->Text(index)));
    if (tree) {
      TreeElements e = GetTreeElements(n);
      w += e.Text;
    }
    width = std::max(width, w);
  });
  // Adds two widths of "0" as margin: caption 40, widest cell 90 and "0" of 7 pixels give 90 + 14
  // = 104.
  Column->SetWidth(width + 2 * canvas.TextWidth("0"));
}

void TCustomgxTreeListControl::ApplyBandBestFit(int Band) {
  BeginUpdate();
  for (int r = 0; r < GetBandRowCount(Band); ++r)
    for (int c = 0; c < GetColumnsInBandRow(Band, r); ++c) ApplyBestFit(Columns(GetColumnAtPos(Band, r, c)));
  EndUpdate();
}

// ---- Bands and header rows ----

void TCustomgxTreeListControl::SetBandMaxRowCount(int Value) {
  bandMaxRowCount_ = std::max(1, Value);
  // Re-applies the current count so it is clamped to the new maximum: with 3 band rows, a new
  // maximum of 2 leaves 2 rows.
  SetBandRowCount(bandRowCount_);
}

void TCustomgxTreeListControl::SetBandRowCount(int Value) {
  // The count is held between 1 and the maximum, e.g. 0 becomes 1 and 9 becomes 5 with the default
  // maximum.
  Value = std::clamp(Value, 1, bandMaxRowCount_);
  if (Value == bandRowCount_) return;
  bandRowCount_ = Value;
  LayoutChanged();
}

void TCustomgxTreeListControl::SetHeaderPanelMaxRowCount(int Value) {
  headerPanelMaxRowCount_ = std::max(1, Value);
  SetHeaderPanelRowCount(headerPanelRowCount_);
}

void TCustomgxTreeListControl::SetHeaderPanelRowCount(int Value) {
  Value = std::clamp(Value, 1, headerPanelMaxRowCount_);
  // More than one header row ends the default layout even when the count does not change.
  if (Value > 1) defaultLayout_ = false;
  if (Value == headerPanelRowCount_) return;
  headerPanelRowCount_ = Value;
  HeadersChanged();
}

void TCustomgxTreeListControl::SetHeaderMinRowCount(int Value) {
  // Never below 1; there is no early return, so every call redoes the layout.
  headerMinRowCount_ = std::max(1, Value);
  LayoutChanged();
}

int TCustomgxTreeListControl::GetHeaderMinRowCount(int Value) {
  // The larger of this tree's minimum and the base tree's answer.
  return std::max(headerMinRowCount_, TCustomgxTreeList::GetHeaderMinRowCount(Value));
}

void TCustomgxTreeListControl::SetDefaultLayout(bool Value) {
  defaultLayout_ = Value;
  // Turning the default layout off only clears the flag; the present bands and rows stay as they
  // are.
  if (!Value) return;
  BeginUpdate();
  bands_.BeginUpdate();
  SetShowBands(false);
  // Set directly, not through SetHeaderPanelRowCount, inside the update brackets.
  headerPanelRowCount_ = 1;
  while (bands_.Count() > 1) bands_.Delete(bands_.Count() - 1);
  if (bands_.Count() == 0) bands_.Add();
  bands_.Items(0)->SetVisible(true);
  for (TgxTreeListColumn* c : columns_) {
    c->bandIndex_ = 0;
    c->rowIndex_ = 0;
  }
  bands_.EndUpdate();
  // The flag is set again after the band and column changes, so it is true when the call returns.
  defaultLayout_ = true;
  HeadersChanged();
  EndUpdate();
}

void TCustomgxTreeListControl::HeadersChanged() {
  headersDirty_ = true;
  LayoutChanged();
}

void TCustomgxTreeListControl::LayoutChanged() {
  // Any layout change also marks the header cache dirty, since band visibility and column places
  // may have changed with it.
  headersDirty_ = true;
  TCustomgxTreeList::LayoutChanged();
}

const TgxVisibleHeaders& TCustomgxTreeListControl::Headers() {
  // Rebuilt lazily from each band's visibility and each column's band, row and visibility, in
  // column order.
  if (headersDirty_) {
    std::vector<bool> shown;
    for (int i = 0; i < bands_.Count(); ++i) shown.push_back(bands_.Items(i)->Visible());
    std::vector<TgxVisibleHeaders::ColumnPlace> places;
    for (TgxTreeListColumn* c : columns_) places.push_back({c->bandIndex_, c->rowIndex_, c->visible_});
    headers_.Build(shown, places);
    headersDirty_ = false;
  }
  return headers_;
}

void TCustomgxTreeListControl::Loaded() {
  TCustomgxTreeList::Loaded();
  // The sorted-column order comes back from the stored places.
  sorted_.clear();
  std::vector<TgxTreeListColumn*> marked;
  for (TgxTreeListColumn* c : columns_)
    if (c->Sorted() != csNone) marked.push_back(c);
  // Columns without a stored order count as 1<<30, so they go after the ordered ones and keep
  // their column order: orders 2, -1, 0 give the order-0 column, the order-2 column, then the one
  // with -1.
  std::stable_sort(marked.begin(), marked.end(), [](TgxTreeListColumn* a, TgxTreeListColumn* b) {
    return (a->SortedOrder < 0 ? 1 << 30 : a->SortedOrder) < (b->SortedOrder < 0 ? 1 << 30 : b->SortedOrder);
  });
  sorted_ = marked;
  HeadersChanged();
}

void TCustomgxTreeListControl::FontChanged() {
  // The columns are told first, so columns that follow the tree's font hold the new font before
  // the base tree redoes its layout.
  for (TgxTreeListColumn* c : columns_) c->ParentFontChanged();
  TCustomgxTreeList::FontChanged();
}

// ---- Answers to the tree ----

namespace {
TgxTreeListBand* VisibleBand(TCustomgxTreeListControl& t, int Band) {
  // Turns a visible band index into the band through its absolute index; callers check the result
  // for null.
  return t.Bands().Items(t.GetAbsoluteBandIndex(Band));
}
}  // namespace

int TCustomgxTreeListControl::GetVisibleBandWidth(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  return b ? b->Width() : 0;
}

int TCustomgxTreeListControl::GetVisibleBandMinWidth(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  return b ? b->MinWidth() : 0;
}

int TCustomgxTreeListControl::GetVisibleBandFixed(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  return b ? static_cast<int>(b->Fixed()) : 0;
}

std::string TCustomgxTreeListControl::GetVisibleBandCaption(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  return b ? b->Caption() : std::string();
}

int TCustomgxTreeListControl::GetBandAlignment(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  // Without a band the alignment is 2.
  return b ? static_cast<int>(b->Alignment()) : 2;
}

int TCustomgxTreeListControl::GetLeftFixedBandIndex() {
  // Only the first visible band can be the left-fixed band and only the last the right-fixed one;
  // otherwise -1.
  return GetVisibleBandCount() > 0 && GetVisibleBandFixed(0) == bfLeft ? 0 : -1;
}

int TCustomgxTreeListControl::GetRightFixedBandIndex() {
  int last = GetVisibleBandCount() - 1;
  return last >= 0 && GetVisibleBandFixed(last) == bfRight ? last : -1;
}

bool TCustomgxTreeListControl::CanBandSize(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  // A fixed band is never sized, whatever its Sizing setting.
  return b && b->Sizing() && b->Fixed() == bfNone;
}

int TCustomgxTreeListControl::GetColumnBandIndex(int Column) {
  int b, r, c;
  // Place gives band, row and column position together; each of these three getters returns one of
  // them.
  Headers().Place(Column, b, r, c);
  return b;
}

int TCustomgxTreeListControl::GetColumnRowIndex(int Column) {
  int b, r, c;
  Headers().Place(Column, b, r, c);
  return r;
}

int TCustomgxTreeListControl::GetColumnColIndex(int Column) {
  int b, r, c;
  Headers().Place(Column, b, r, c);
  return c;
}

int TCustomgxTreeListControl::GetColumnStoredWidth(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? c->Width() : 0;
}

int TCustomgxTreeListControl::GetColumnMinWidth(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? c->MinWidth() : 0;
}

int TCustomgxTreeListControl::GetColumnSizingMinWidth(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return 0;
  // A column that may not be sized reports its current width as its minimum, so a drag cannot
  // shrink it.
  return c->Sizing() ? c->MinWidth() : c->Width();
}

std::string TCustomgxTreeListControl::GetColumnHeaderCaption(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // DisableCaption blanks only the header, while GetColumnCaption still returns the caption.
  return c && !c->DisableCaption() ? c->Caption() : std::string();
}

std::string TCustomgxTreeListControl::GetColumnCaption(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? c->Caption() : std::string();
}

int TCustomgxTreeListControl::GetColumnHeaderAlignment(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? static_cast<int>(c->HeaderAlignment()) : 0;
}

TBitmap* TCustomgxTreeListControl::GetColumnHeaderGlyph(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // A glyph is returned only when the column has one and it is not empty; otherwise nullptr.
  return c && c->HasHeaderGlyph() && !c->HeaderGlyph()->Empty() ? c->HeaderGlyph() : nullptr;
}

int TCustomgxTreeListControl::GetColumnAlignment(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? static_cast<int>(c->Alignment()) : 0;
}

int TCustomgxTreeListControl::GetColumnHeaderLineCount(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // At least one header line, even if the column's maximum is 0 or negative.
  return c ? std::max(1, c->HeaderMaxLineCount()) : 1;
}

TgxTreeListColumnSort TCustomgxTreeListControl::GetColumnSorted(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return csNone;
  TgxTreeListColumnSort s = c->Sorted();
  // The handler may change the mark reported to the tree, while the column's own Sorted value
  // stays unchanged.
  if (OnColumnSorted) OnColumnSorted(this, c, s);
  return s;
}

bool TCustomgxTreeListControl::GetColumnTabStop(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c && c->TabStop;
}

bool TCustomgxTreeListControl::IsColumnSizing(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // Both the column's Sizing setting and the base tree's rule must allow sizing.
  return c && c->Sizing() && TCustomgxTreeList::IsColumnSizing(Column);
}

TColor TCustomgxTreeListControl::GetColumnColor(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // The colour and font getters fall back to the tree's own when there is no such column.
  return c ? c->Color() : Color();
}

HFONT TCustomgxTreeListControl::GetColumnFont(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? c->Font().Handle() : Font().Handle();
}

bool TCustomgxTreeListControl::HasColumnFont(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c && c->FontChanged();
}

TColor TCustomgxTreeListControl::GetColumnFontColor(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c ? c->Font().Color() : Font().Color();
}

void TCustomgxTreeListControl::SetBandWidth(int Band, int Width) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  if (!b) return;
  // Without header widths only the band's stored width changes below; its columns keep their
  // widths.
  if (IsBandHeaderWidth()) {
    // The band's width is its widest header row: its columns are scaled instead.
    const int old = GetBandStoredWidth(Band);
    if (old > 0 && old != Width)
      for (int r = 0; r < GetBandRowCount(Band); ++r) {
        const int n = GetColumnsInBandRow(Band, r);
        int given = 0;
        for (int c = 0; c < n; ++c) {
          TgxTreeListColumn* col = Columns(GetColumnAtPos(Band, r, c));
          int w = c + 1 < n ? MulDivRound(col->Width(), Width, old) : Width - given;
          // A column that may not be sized keeps its width, but that width still counts in given,
          // so the last column makes up the difference.
          if (col->Sizing()) col->SetWidth(w);
          given += col->Width();
        }
      }
  }
  b->SetWidth(Width);
}

void TCustomgxTreeListControl::SetColumnWidth(int Column, int Width) {
  TgxTreeListColumn* c = Columns(Column);
  // Columns that may not be sized ignore the request.
  if (c && c->Sizing()) c->SetWidth(Width);
}

void TCustomgxTreeListControl::DoChangedColumnsWidth() { Fire(OnChangedColumnsWidth, this); }

// ---- Sorting ----

bool TCustomgxTreeListControl::IsSortedColumnDesc(int Index) {
  return Index >= 0 && Index < GetSortedColumnCount() && sorted_[static_cast<size_t>(Index)]->Sorted() == csDown;
}

int TCustomgxTreeListControl::GetSortedColumn(int Index) {
  // For an index outside the sorted list the index itself is returned.
  return Index >= 0 && Index < GetSortedColumnCount() ? sorted_[static_cast<size_t>(Index)]->Index() : Index;
}

void TCustomgxTreeListControl::BeforeSortColumn(TgxTreeListColumn* Column) {
  // With extendingSort_ set (a multi-column sort being extended) every other column keeps its
  // mark.
  if (!IsAutoSort() || extendingSort_) return;
  for (TgxTreeListColumn* c : columns_)
    if (c != Column) c->sorted_ = csNone;
  // The clicked column stays in sorted_ if it was there, and every other column is removed.
  sorted_.erase(std::remove_if(sorted_.begin(), sorted_.end(), [&](TgxTreeListColumn* c) { return c != Column; }),
                sorted_.end());
}

void TCustomgxTreeListControl::SetOptions(TgxTreeListOptions Value) {
  if (Value == Options()) return;
  // The editor is closed without saving before the options change.
  EndEditing(false);
  BeginUpdate();
  // Row select and invert select exclude each other: turning on aoRowSelect clears aoInvertSelect.
  if (Value & aoRowSelect) TCustomgxTreeList::SetOptionsEx(OptionsEx() & ~aoInvertSelect);
  // Only switching aoAutoSort on clears the marks; if it was already on, the marks stay.
  if ((Value & aoAutoSort) && !(Options() & aoAutoSort)) {
    for (TgxTreeListColumn* c : columns_) c->sorted_ = csNone;
    sorted_.clear();
  }
  TCustomgxTreeList::SetOptions(Value);
  if (!Loading()) {
    // The selection starts again from the focused node.
    ClearSelection();
    if (FocusedNode() && IsMultiSelect()) SelectNode(FocusedNode(), true);
  }
  EndUpdate();
}

void TCustomgxTreeListControl::SetOptionsEx(TgxTreeListOptionsEx Value) {
  if (Value == OptionsEx()) return;
  EndEditing(false);
  BeginUpdate();
  // The reverse rule: aoInvertSelect clears aoRowSelect.
  if (Value & aoInvertSelect) TCustomgxTreeList::SetOptions(Options() & ~aoRowSelect);
  // Leaving multi-sort clears every mark and the sorted order, so no partial multi-column order
  // remains.
  if (!(Value & aoMultiSort) && (OptionsEx() & aoMultiSort)) {
    for (TgxTreeListColumn* c : columns_) c->sorted_ = csNone;
    sorted_.clear();
  }
  TCustomgxTreeList::SetOptionsEx(Value);
  EndUpdate();
}

void TCustomgxTreeListControl::DoColumnClick(int Column, bool AddToSort) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return;
  // The click event always fires; sorting only follows with aoAutoSort, a sortable column and
  // OnColumnSorting allowing it.
  if (OnColumnClick) OnColumnClick(this, c);
  if (!IsAutoSort() || !CanColumnSort(Column)) return;
  bool allow = true;
  if (OnColumnSorting) OnColumnSorting(this, c, allow);
  if (!allow) return;
  // extendingSort_ is true while SetSorted runs, only for a click that adds to the sort when
  // multi-sort is on, so BeforeSortColumn keeps the other marks.
  TValueRestorer<bool> extending(extendingSort_, AddToSort && IsMultiSort());
  // Toggles the mark: csUp becomes csDown, and csDown or csNone become csUp.
  c->SetSorted(c->Sorted() == csUp ? csDown : csUp);
}

void TCustomgxTreeListControl::DoBandClick(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  if (b && OnBandClick) OnBandClick(this, b);
}

// ---- Moving, hiding and showing ----

void TCustomgxTreeListControl::MoveBand(int From, int To) {
  TgxTreeListBand* b = VisibleBand(*this, From);
  int target = GetAbsoluteBandIndex(To);
  if (!b) return;
  // A target past the visible bands (-1) moves the band to the last absolute place.
  if (target < 0) target = bands_.Count() - 1;
  b->SetIndex(target);
}

void TCustomgxTreeListControl::HideBand(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  if (!b) return;
  b->SetVisible(false);
  if (OnHideBand) OnHideBand(this, b);
}

void TCustomgxTreeListControl::ShowBand(int Index, int Band) {
  // Band is an absolute index here, while Index is the visible place to show it at.
  TgxTreeListBand* b = bands_.Items(Band);
  if (!b) return;
  b->SetVisible(true);
  // The band is made visible before its target is looked up; if no band is visible at Index, it
  // keeps its place.
  int target = GetAbsoluteBandIndex(Index);
  if (target >= 0) b->SetIndex(target);
  if (OnShowBand) OnShowBand(this, b, Index);
}

bool TCustomgxTreeListControl::CanBandDrag(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  // Fixed bands and bands with DisableDragging are refused before OnCanBandDragging is asked.
  if (!TCustomgxTreeList::CanBandDrag(Band) || !b || b->Fixed() != bfNone || b->DisableDragging()) return false;
  bool allow = true;
  if (OnCanBandDragging) OnCanBandDragging(this, b, allow);
  return allow;
}

bool TCustomgxTreeListControl::CanHideBand(int Band) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  return b && !b->DisableCustomizing();
}

void TCustomgxTreeListControl::MoveColumn(int Column, int Band, int Row, int Col) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return;
  BeginUpdate();
  // Band is a visible index and is turned into the band's absolute index.
  c->SetBandIndex(GetAbsoluteBandIndex(Band));
  // Dropping below the last header row adds rows up to it while under the maximum: 1 row, maximum
  // 5, Row 2 gives 3 rows. At Row 5 or more no rows are added.
  if (Row >= headerPanelRowCount_ && Row < headerPanelMaxRowCount_) SetHeaderPanelRowCount(Row + 1);
  c->SetRowIndex(Row);
  c->SetVisible(true);
  headersDirty_ = true;
  c->SetColIndex(Col);
  EndUpdate();
  // Marks the header cache dirty after the update closes, so OnHeaderMoved below sees the new
  // place.
  HeadersChanged();
  if (OnHeaderMoved) OnHeaderMoved(this, c);
}

void TCustomgxTreeListControl::HideColumn(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return;
  c->SetVisible(false);
  if (OnHideHeader) OnHideHeader(this, c);
}

void TCustomgxTreeListControl::ShowColumn(int Column, int Band, int Row, int Col) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c) return;
  // Showing is a move to the given place, so OnHeaderMoved fires before OnShowHeader.
  MoveColumn(Column, Band, Row, Col);
  if (OnShowHeader) OnShowHeader(this, c, Band, Row, Col);
}

bool TCustomgxTreeListControl::CanHeaderDrag(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  if (!TCustomgxTreeList::CanHeaderDrag(Column) || !c || c->DisableDragging) return false;
  bool allow = true;
  if (OnCanHeaderDragging) OnCanHeaderDragging(this, c, allow);
  return allow;
}

TgxTreeListBand* TCustomgxTreeListControl::DragBand(int Band) {
  // Any negative Band is taken as the band dragged from the customizing window.
  return Band >= 0 ? VisibleBand(*this, Band) : bands_.Items(DraggedBandAbsolute());
}

bool TCustomgxTreeListControl::IsColumnShown(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return c && c->Visible();
}

bool TCustomgxTreeListControl::IsBandShown(int Band) {
  TgxTreeListBand* b = bands_.Items(Band);
  // These band queries take absolute indexes, unlike the visible-index methods above.
  return b && b->Visible();
}

std::string TCustomgxTreeListControl::GetBandCaption(int Band) {
  TgxTreeListBand* b = bands_.Items(Band);
  return b ? b->Caption() : std::string();
}

bool TCustomgxTreeListControl::IsBandCustomizeDisabled(int Band) {
  TgxTreeListBand* b = bands_.Items(Band);
  // A band that does not exist counts as one that may not be customized.
  return !b || b->DisableCustomizing();
}

bool TCustomgxTreeListControl::IsColumnCustomizeDisabled(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  return !c || c->DisableCustomizing;
}

void TCustomgxTreeListControl::DoStartDragHeader(int Column) {
  // Handlers of the drag events are called only for an existing column or band.
  if (OnStartHeaderDragging && Columns(Column)) OnStartHeaderDragging(this, Columns(Column));
}

void TCustomgxTreeListControl::DoStartDragBand(int Band) {
  if (OnStartBandDragging && DragBand(Band)) OnStartBandDragging(this, DragBand(Band));
}

void TCustomgxTreeListControl::DoDragOverHeader(int Column, TPoint P, bool& Accept) {
  if (OnDragOverHeader && Columns(Column)) OnDragOverHeader(this, Columns(Column), P, Accept);
}

void TCustomgxTreeListControl::DoDragOverBand(int Band, TPoint P, bool& Accept) {
  if (OnDragOverBand && DragBand(Band)) OnDragOverBand(this, DragBand(Band), P, Accept);
}

void TCustomgxTreeListControl::DoDragEndHeader(int Column, TPoint P, TgxHeaderPosInfo& PosInfo, bool& Accept) {
  if (OnDragEndHeader && Columns(Column)) OnDragEndHeader(this, Columns(Column), P, PosInfo, Accept);
  // A column dropped at a place: its position in the header row, which the handler may change.
  if (Accept && PosInfo.Kind == -3 && OnEndDragColumn && Columns(Column)) {
    int position = PosInfo.ColIndex;
    OnEndDragColumn(this, P.X, P.Y, Columns(Column), position);
    // A negative position from the handler is raised to 0.
    PosInfo.ColIndex = std::max(0, position);
  }
}

void TCustomgxTreeListControl::DoDragEndBand(int Band, TPoint P, int& NewIndex, bool& Accept) {
  TgxTreeListBand* b = DragBand(Band);
  // The handler gets both the band's absolute index and the visible index it was dragged from.
  if (OnDragEndBand && b) OnDragEndBand(this, b, P, b->Index(), Band, NewIndex, Accept);
}

// ---- Custom drawing ----

void TCustomgxTreeListControl::DrawHeaderHook(TCanvas& Canvas, const TRect& R, int Column, TgxHeaderCell& Cell,
                                              bool& Done) {
  TgxTreeListColumn* c = Columns(Column);
  // Nothing is changed unless the tree or the column has a header handler.
  if (!c || (!OnCustomDrawColumnHeader && !c->OnCustomDrawColumnHeader)) return;
  TColor color = HeaderColor;
  TFont font;
  font.Assign(HeaderFont());
  TAlignment alignment = Cell.Alignment;
  // The cell's sort value maps 2 to csUp and 1 to csDown, any other value to csNone, and is mapped
  // back the same way after the handlers.
  TgxTreeListColumnSort sorted = Cell.Sorted == 2 ? csUp : Cell.Sorted == 1 ? csDown : csNone;
  if (OnCustomDrawColumnHeader) OnCustomDrawColumnHeader(this, c, Canvas, R, Cell.Text, color, font, alignment, sorted, Done);
  // The column's handler runs only if the tree's handler did not finish the cell.
  if (!Done && c->OnCustomDrawColumnHeader)
    c->OnCustomDrawColumnHeader(this, c, Canvas, R, Cell.Text, color, font, alignment, sorted, Done);
  Cell.Alignment = alignment;
  Cell.Sorted = sorted == csUp ? 2 : sorted == csDown ? 1 : 0;
  Cell.TextColor = font.Color();
  // The whole font the handler chose, kept until the cell is drawn.
  customDrawFont_.Assign(font);
  Cell.Font = customDrawFont_.Handle();
  // The cell colour is replaced only when a handler changed it from the header colour.
  if (color != HeaderColor) Cell.Color = color;
}

void TCustomgxTreeListControl::DrawBandHook(TCanvas& Canvas, const TRect& R, int Band, TgxHeaderCell& Cell,
                                            bool& Done) {
  TgxTreeListBand* b = VisibleBand(*this, Band);
  if (!b || !OnCustomDrawBand) return;
  TColor color = BandColor;
  TFont font;
  font.Assign(BandFont());
  TAlignment alignment = Cell.Alignment;
  OnCustomDrawBand(this, b, Canvas, R, Cell.Text, color, font, alignment, Done);
  Cell.Alignment = alignment;
  Cell.TextColor = font.Color();
  // The band's font is copied for the same reason as the header's: the cell keeps only its handle.
  customDrawFont_.Assign(font);
  Cell.Font = customDrawFont_.Handle();
  if (color != BandColor) Cell.Color = color;
}

bool TCustomgxTreeListControl::HasCustomDrawCell(int Column) {
  TgxTreeListColumn* c = Columns(Column);
  // True when the tree has either cell handler or the column has its own.
  return c && (OnCustomDrawCell || OnCustomDraw || c->HasCustomDrawCell());
}

void TCustomgxTreeListControl::CustomDrawCellHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, int Column,
                                                  bool Selected, bool Focused, std::string& Text, TColor& Color,
                                                  TFont& Font, TAlignment& Alignment, bool& Done) {
  TgxTreeListColumn* c = Columns(Column);
  if (!c || (!OnCustomDrawCell && !OnCustomDraw && !c->HasCustomDrawCell())) return;
  TFont& font = Font;
  // The tree's handler first; the column's only when the tree's did not draw the cell.
  // A cell without a node is one of the new-item row.
  const bool newItemRow = Node == nullptr;
  // Three handlers in order: the tree's OnCustomDrawCell, the column's, then OnCustomDraw; each
  // later one is skipped once Done is set.
  if (OnCustomDrawCell)
    OnCustomDrawCell(this, Canvas, R, Node, c, Selected, Focused, newItemRow, Text, Color, font, Alignment, Done);
  if (!Done && c->HasCustomDrawCell())
    c->OnCustomDrawCell(this, Canvas, R, Node, c, Selected, Focused, newItemRow, Text, Color, font, Alignment, Done);
  if (!Done && OnCustomDraw)
    OnCustomDraw(this, Canvas, R, Node, c, Text, font, Color, Selected, Focused, Done);
}

Variant TgxTreeList::GetSortValue(TgxTreeListNode* Node, int Column) {
  std::string text = GetNodeString(Node, Column);
  if (IsCaseInsensitive())
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Variant(text);
}

// ---- Footers, preview and level colours ----

void TCustomgxTreeListControl::DrawFooterHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, int Column,
                                              int FooterIndex, std::string& Text, TColor& Color, TFont& Font,
                                              TAlignment& Alignment, bool& Done) {
  TgxTreeListColumn* c = Columns(Column);
  // No node means the footer panel, whose event gets no footer index; a row footer goes to
  // OnCustomDrawFooterNode.
  if (!Node) {
    if (OnCustomDrawFooter) OnCustomDrawFooter(this, Canvas, R, Node, c, Text, Color, Font, Alignment, Done);
  } else if (OnCustomDrawFooterNode) {
    OnCustomDrawFooterNode(this, Canvas, R, Node, c, FooterIndex, Text, Color, Font, Alignment, Done);
  }
}

void TCustomgxTreeListControl::DrawPreviewHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, bool Selected,
                                               std::string& Text, TColor& Color, TColor& TextColor, TFont& Font,
                                               bool& Done) {
  if (OnCustomDrawPreviewCell) OnCustomDrawPreviewCell(this, Canvas, R, Node, Selected, Text, Color, TextColor, Font, Done);
  if (!Done && OnCustomDrawPreview) OnCustomDrawPreview(this, Canvas, R, Node, Selected, Text, Done);
}

bool TCustomgxTreeListControl::IsExistFooterCell(int Column) {
  bool exist = false;
  // Without a handler no footer cell exists.
  if (OnIsExistFooterCell) OnIsExistFooterCell(this, Column, exist);
  return exist;
}

void TCustomgxTreeListControl::DoGetLevelColor(int Level, TColor& Color) {
  if (OnGetLevelColor) OnGetLevelColor(this, Level, Color);
}

void TgxTreeList::GetPreviewText(TgxTreeListNode* Node, std::string& Text) {
  // The base text comes first; the handler may change or replace it.
  TCustomgxTreeListControl::GetPreviewText(Node, Text);
  if (OnGetPreviewText) OnGetPreviewText(this, Node, Text);
}

int TgxTreeList::GetPreviewLineCount(TgxTreeListNode* Node) {
  int count = TCustomgxTreeListControl::GetPreviewLineCount(Node);
  if (OnGetPreviewLineCount) OnGetPreviewLineCount(this, Node, count);
  return count;
}

int TgxTreeList::GetRowLineCount(TgxTreeListNode* Node) {
  int count = TCustomgxTreeListControl::GetRowLineCount(Node);
  if (OnGetRowLineCount) OnGetRowLineCount(this, Node, count);
  // At least one line, even if the handler gives 0 or less.
  return std::max(1, count);
}

std::string TgxTreeList::GetFooterCellText(TgxTreeListNode* Node, int Column, int FooterIndex) {
  std::string text;
  // Without a handler the footer text is empty.
  if (OnGetFooterCellText) OnGetFooterCellText(this, Node, Column, FooterIndex, text);
  return text;
}

bool TgxTreeList::IsExistRowFooterCell(TgxTreeListNode* Node, int Column, int FooterIndex) {
  bool exist = false;
  // Without a handler no row footer cell exists.
  if (OnIsExistRowFooterCell) OnIsExistRowFooterCell(this, Node, Column, FooterIndex, exist);
  return exist;
}

bool TgxTreeList::IsLevelFooter(int Level) {
  bool exist = false;
  // Without a handler no level has a footer.
  if (OnIsLevelFooter) OnIsLevelFooter(this, Level, exist);
  return exist;
}
