/*
 * Implements the band collection and the tree's columns. Bands are owned by their collection in
 * display order. Delete and Move rewrite the bandIndex_ of every column in the tree, so columns
 * stay with their band. Band changes pass through the collection's Changed, which
 * BeginUpdate/EndUpdate collapse into one HeadersChanged call on the tree. Columns keep a "set"
 * flag per property, so an unset value falls back to a virtual default or to the tree's value.
 * Moving a column moves every node's texts first, so each text index keeps matching its column's
 * list index.
 */
#include "grids/TreeListColumns.h"

#include <algorithm>

#include "classlib/Guards.h"
#include "grids/TreeListControl.h"

// ---- Bands ----

TgxTreeListBand::TgxTreeListBand(TgxTreeListBands* Collection) : collection_(Collection) {}

// Linear search of the collection; -1 for a band without one.
int TgxTreeListBand::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

// AllBands is ignored. Every band change reaches the collection, which either defers it under an
// update lock or tells the tree.
void TgxTreeListBand::Changed(bool AllBands) {
  (void)AllBands;
  if (collection_) collection_->Changed();
}

void TgxTreeListBand::SetAlignment(TAlignment Value) {
  if (alignment_ == Value) return;
  alignment_ = Value;
  Changed(false);
}

void TgxTreeListBand::SetCaption(const std::string& Value) {
  if (caption_ == Value) return;
  caption_ = Value;
  Changed(false);
}

void TgxTreeListBand::SetDisableCustomizing(bool Value) {
  if (disableCustomizing_ == Value) return;
  disableCustomizing_ = Value;
  Changed(false);
}

void TgxTreeListBand::SetSizing(bool Value) {
  if (sizing_ == Value) return;
  sizing_ = Value;
  Changed(false);
}

// SetWidth(width_) applies the new minimum to the current width, e.g. width 40 with a new minimum
// of 60 becomes 60. Changed runs even when nothing changed.
void TgxTreeListBand::SetMinWidth(int Value) {
  minWidth_ = std::max(0, Value);
  SetWidth(width_);
  Changed(true);
}

// The width never drops below minWidth_, e.g. a minimum of 30 turns SetWidth(10) into 30.
void TgxTreeListBand::SetWidth(int Value) {
  Value = std::max(Value, minWidth_);
  if (width_ == Value) return;
  width_ = Value;
  Changed(true);
}

void TgxTreeListBand::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  // Only a shown band stays fixed.
  if (!visible_) fixed_ = bfNone;
  Changed(true);
}

void TgxTreeListBand::SetFixed(TgxGridBandFixed Value) {
  // A hidden band cannot be fixed, so the request silently becomes bfNone.
  if (Value != bfNone && !visible_) Value = bfNone;
  if (fixed_ == Value) return;
  // The lock turns the unfixing of others, the move and Changed into a single HeadersChanged at
  // EndUpdate.
  if (collection_) collection_->BeginUpdate();
  // Keeps one band per side: another band fixed on the same side has its field cleared directly,
  // so it sends no notice of its own.
  if (Value != bfNone && collection_)
    for (int i = 0; i < collection_->Count(); ++i) {
      TgxTreeListBand* b = collection_->Items(i);
      if (b != this && b->fixed_ == Value) b->fixed_ = bfNone;
    }
  // Moved first, then fixed: a fixed band is never moved.
  fixed_ = bfNone;
  if (Value == bfLeft) SetIndex(0);
  if (Value == bfRight && collection_) SetIndex(collection_->Count() - 1);
  fixed_ = Value;
  Changed(false);
  if (collection_) collection_->EndUpdate();
}

// Does nothing for a fixed or detached band; callers pass indexes that are clamped here.
void TgxTreeListBand::SetIndex(int NewIndex) {
  if (!collection_ || fixed_ != bfNone) return;
  const int count = collection_->Count();
  if (count == 0) return;
  // Clamped to the last band, so that a move past the end cannot leave the list.
  NewIndex = std::clamp(NewIndex, 0, count - 1);
  // A band not found in its collection is left alone.
  const int old = Index();
  if (old < 0 || NewIndex == old) return;
  collection_->Move(old, NewIndex);
}

// Fields are copied raw, without the setters' clamping. SetFixed comes after visible_ because it
// checks visibility and may move the band. RestoreDefaults has already cleared fixed_, so SetFixed
// only returns early when the source is also unfixed.
void TgxTreeListBand::Assign(const TgxTreeListBand& Source) {
  if (collection_) collection_->BeginUpdate();
  RestoreDefaults();
  alignment_ = Source.alignment_;
  caption_ = Source.caption_;
  minWidth_ = Source.minWidth_;
  sizing_ = Source.sizing_;
  visible_ = Source.visible_;
  width_ = Source.width_;
  disableCustomizing_ = Source.disableCustomizing_;
  disableDragging_ = Source.disableDragging_;
  SetFixed(Source.fixed_);
  Changed(true);
  if (collection_) collection_->EndUpdate();
}

// Caption, the disable flags and visibility are not reset.
void TgxTreeListBand::RestoreDefaults() {
  alignment_ = TAlignment::taCenter;
  fixed_ = bfNone;
  minWidth_ = 30;
  sizing_ = true;
  width_ = 250;
  Changed(true);
}

// nullptr for an index out of range.
TgxTreeListBand* TgxTreeListBands::Items(int Index) const {
  return Index >= 0 && Index < Count() ? items_[static_cast<size_t>(Index)].get() : nullptr;
}

// The returned pointer stays valid after the swap because only the unique_ptrs trade places.
// Example: [A, R(right)] plus new N gives [A, N, R], and N has index 1.
TgxTreeListBand* TgxTreeListBands::Add() {
  items_.push_back(std::make_unique<TgxTreeListBand>(this));
  TgxTreeListBand* b = items_.back().get();
  // A right-fixed band stays last.
  int n = Count();
  if (n >= 2 && items_[static_cast<size_t>(n - 2)]->Fixed() == bfRight) std::swap(items_[static_cast<size_t>(n - 2)], items_.back());
  Changed();
  return b;
}

// Columns are renumbered before the erase. Deleting band 1 of bands 0..3: its columns get -1, band
// 2's become 1, band 3's become 2.
void TgxTreeListBands::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  if (tree_)
    for (TgxTreeListColumn* c : tree_->columns_) {
      if (c->bandIndex_ == Index)
        c->bandIndex_ = -1;
      else if (c->bandIndex_ > Index)
        --c->bandIndex_;
    }
  items_.erase(items_.begin() + Index);
  Changed();
}

// The lock collapses all the deletes into one notice; every column ends with band -1.
void TgxTreeListBands::Clear() {
  BeginUpdate();
  while (Count() > 0) Delete(Count() - 1);
  EndUpdate();
}

// Self-assignment is skipped because clearing first would destroy the source. Bands are cleared
// without touching columns' band indexes. changed_ is forced so EndUpdate reports even when the
// source is empty.
void TgxTreeListBands::Assign(const TgxTreeListBands& Source) {
  if (&Source == this) return;
  BeginUpdate();
  items_.clear();
  for (int i = 0; i < Source.Count(); ++i) {
    items_.push_back(std::make_unique<TgxTreeListBand>(this));
    items_.back()->Assign(*Source.Items(i));
  }
  changed_ = true;
  EndUpdate();
}

// An unbalanced EndUpdate does not push the lock below zero. A notice is sent only when the
// outermost lock is released after a change.
void TgxTreeListBands::EndUpdate() {
  if (updateLock_ > 0) --updateLock_;
  if (updateLock_ == 0 && changed_) Changed();
}

int TgxTreeListBands::IndexOf(const TgxTreeListBand* Band) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == Band) return static_cast<int>(i);
  return -1;
}

// Counts the visible bands before Index, e.g. visibility [T,F,T] gives VisibleIndexOf(2)=1 and
// VisibleIndexOf(1)=-1.
int TgxTreeListBands::VisibleIndexOf(int Index) const {
  if (Index < 0 || Index >= Count() || !items_[static_cast<size_t>(Index)]->Visible()) return -1;
  int v = 0;
  for (int i = 0; i < Index; ++i)
    if (items_[static_cast<size_t>(i)]->Visible()) ++v;
  return v;
}

// v advances only on visible bands, so with [T,F,T] AbsoluteIndexOf(1) is 2.
int TgxTreeListBands::AbsoluteIndexOf(int VisibleIndex) const {
  if (VisibleIndex < 0) return -1;
  for (int i = 0, v = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)]->Visible() && v++ == VisibleIndex) return i;
  return -1;
}

int TgxTreeListBands::VisibleCount() const {
  int n = 0;
  for (const auto& b : items_) n += b->Visible() ? 1 : 0;
  return n;
}

// -2 is a temporary mark because -1 already means "no band". Move(0,2): band 0's columns go to -2
// and then 2, band 1's go to 0, band 2's go to 1.
void TgxTreeListBands::Move(int From, int To) {
  if (tree_) {
    // The moved band's columns are marked, the bands between shift one place towards From.
    for (TgxTreeListColumn* c : tree_->columns_) {
      int& b = c->bandIndex_;
      if (b == From)
        b = -2;
      else if (From < To && b > From && b <= To)
        --b;
      else if (To < From && b >= To && b < From)
        ++b;
    }
    for (TgxTreeListColumn* c : tree_->columns_)
      if (c->bandIndex_ == -2) c->bandIndex_ = To;
  }
  // Erasing and then inserting at To leaves the band at index To in either direction.
  auto item = std::move(items_[static_cast<size_t>(From)]);
  items_.erase(items_.begin() + From);
  items_.insert(items_.begin() + To, std::move(item));
  Changed();
}

// While locked it only records the change; the flag is cleared before the tree is told.
void TgxTreeListBands::Changed() {
  if (updateLock_ > 0) {
    changed_ = true;
    return;
  }
  changed_ = false;
  if (tree_) tree_->HeadersChanged();
}

// ---- Columns ----

TgxTreeListColumn::TgxTreeListColumn(TComponent* AOwner) : TComponent(AOwner) {}

// The index is read before DetachColumn because Index() is -1 afterwards. Node texts are left
// alone while the tree itself is being destroyed.
TgxTreeListColumn::~TgxTreeListColumn() {
  MarkDestroying();
  if (tree_) {
    TCustomgxTreeListControl* tree = tree_;
    int index = Index();
    // The texts of later columns move down one place with their columns.
    if (!tree->IsDestroying() && index >= 0) tree->DeleteNodeTexts(index);
    tree->DetachColumn(this);
  }
}

// Only the tree's RemoveColumn and AddColumn are called; tree_ itself is not assigned here.
void TgxTreeListColumn::SetTreeList(TCustomgxTreeListControl* Value) {
  if (tree_ == Value) return;
  if (tree_) tree_->RemoveColumn(this);
  if (Value) Value->AddColumn(this);
}

int TgxTreeListColumn::Index() const { return tree_ ? tree_->ColumnIndexOf(this) : -1; }

// The new index is clamped to the list. Node texts move first, then the list entry; OnColumnMoved
// receives the old and new index.
void TgxTreeListColumn::SetIndex(int NewIndex) {
  if (!tree_) return;
  int old = Index();
  if (old < 0) return;
  NewIndex = std::clamp(NewIndex, 0, tree_->ColumnCount() - 1);
  if (NewIndex == old) return;
  tree_->MoveNodeTexts(old, NewIndex);
  auto& list = tree_->columns_;
  list.erase(list.begin() + old);
  list.insert(list.begin() + NewIndex, this);
  if (tree_->OnColumnMoved) tree_->OnColumnMoved(tree_, old, NewIndex);
  tree_->HeadersChanged();
}

void TgxTreeListColumn::Changed() {
  if (tree_) tree_->HeadersChanged();
}

// The first call marks the value as set even when it equals the default. From then on it overrides
// GetDefaultAlignment.
void TgxTreeListColumn::SetAlignment(TAlignment Value) {
  if (alignmentSet_ && alignment_ == Value) return;
  alignment_ = Value;
  alignmentSet_ = true;
  Changed();
}

void TgxTreeListColumn::SetCaption(const std::string& Value) {
  if (captionSet_ && caption_ == Value) return;
  caption_ = Value;
  captionSet_ = true;
  Changed();
}

// An unset colour follows the tree's colour, or clWindow without a tree.
TColor TgxTreeListColumn::Color() const {
  if (colorSet_) return color_;
  return tree_ ? tree_->Color() : clWindow;
}

void TgxTreeListColumn::SetColor(TColor Value) {
  if (colorSet_ && color_ == Value) return;
  color_ = Value;
  colorSet_ = true;
  Changed();
}

void TgxTreeListColumn::SetReadOnly(bool Value) {
  if (readOnlySet_ && readOnly_ == Value) return;
  readOnly_ = Value;
  readOnlySet_ = true;
  Changed();
}

// Example: with minimum 20, SetWidth(5) stores 20 and marks the width as set.
void TgxTreeListColumn::SetWidth(int Value) {
  Value = std::max(Value, minWidth_);
  if (widthSet_ && width_ == Value) return;
  width_ = Value;
  widthSet_ = true;
  Changed();
}

// Only a set width is raised here; an unset width is raised to the minimum when Width() reads it.
void TgxTreeListColumn::SetMinWidth(int Value) {
  minWidth_ = std::max(0, Value);
  if (widthSet_ && width_ < minWidth_) width_ = minWidth_;
  Changed();
}

void TgxTreeListColumn::SetDisableCaption(bool Value) {
  disableCaption_ = Value;
  Changed();
}

void TgxTreeListColumn::SetHeaderAlignment(TAlignment Value) {
  headerAlignment_ = Value;
  Changed();
}

TBitmap* TgxTreeListColumn::HeaderGlyph() {
  if (!glyph_) glyph_ = std::make_unique<TBitmap>();
  return glyph_.get();
}

// nullptr deletes the glyph. Otherwise the image is copied into the column's own bitmap, so the
// caller still owns Value.
void TgxTreeListColumn::SetHeaderGlyph(TBitmap* Value) {
  if (!Value) {
    glyph_.reset();
  } else {
    HeaderGlyph()->Assign(*Value);
  }
  Changed();
}

void TgxTreeListColumn::SetHeaderMaxLineCount(int Value) {
  headerMaxLineCount_ = std::max(0, Value);
  Changed();
}

void TgxTreeListColumn::SetSizing(bool Value) {
  sizing_ = Value;
  Changed();
}

void TgxTreeListColumn::SetVisible(bool Value) {
  if (visible_ == Value) return;
  visible_ = Value;
  Changed();
}

// Clamped to [-1, band count - 1]. In a tree with no bands, any value ends up as -1.
void TgxTreeListColumn::SetBandIndex(int Value) {
  if (Value < -1) Value = -1;
  if (tree_ && Value >= tree_->Bands().Count()) Value = tree_->Bands().Count() - 1;
  if (bandIndex_ == Value) return;
  bandIndex_ = Value;
  Changed();
}

// With 3 header rows, SetRowIndex(5) gives 2; without a tree only row 0 exists.
void TgxTreeListColumn::SetRowIndex(int Value) {
  int rows = tree_ ? tree_->HeaderPanelRowCount() : 1;
  Value = std::clamp(Value, 0, std::max(0, rows - 1));
  if (rowIndex_ == Value) return;
  rowIndex_ = Value;
  Changed();
}

// Counts the visible columns of the same band and row that come earlier in the list. Its own
// visibility is not checked, so a hidden column reports the place it would take.
int TgxTreeListColumn::ColIndex() const {
  if (!tree_) return -1;
  int n = 0;
  for (TgxTreeListColumn* c : tree_->columns_) {
    if (c == this) return n;
    if (c->visible_ && c->bandIndex_ == bandIndex_ && c->rowIndex_ == rowIndex_) ++n;
  }
  return -1;
}

void TgxTreeListColumn::SetColIndex(int Value) {
  if (!tree_) return;
  // The shown columns of this band row, in list order.
  std::vector<TgxTreeListColumn*> row;
  for (TgxTreeListColumn* c : tree_->columns_)
    if ((c->visible_ || c == this) && c->bandIndex_ == bandIndex_ && c->rowIndex_ == rowIndex_) row.push_back(c);
  if (row.empty()) return;
  Value = std::clamp(Value, 0, static_cast<int>(row.size()) - 1);
  if (Value == ColIndex()) return;
  TgxTreeListColumn* target = row[static_cast<size_t>(Value)];
  // Taking the list place of the column now there puts this one at that band-row position.
  SetIndex(target->Index());
}

// Stored only with multi-sort on, more than one sorted column, and this column sorted.
bool TgxTreeListColumn::IsSortedOrderStored() const {
  return tree_ && (tree_->OptionsEx() & aoMultiSort) && tree_->SortedColumnListCount() > 1 && sorted_ != csNone;
}

// While loading or detached, only the field is set: there is no list update and no sort.
void TgxTreeListColumn::SetSorted(TgxTreeListColumnSort Value) {
  if (!tree_ || tree_->Loading()) {
    sorted_ = Value;
    return;
  }
  // Unsorting removes the column from the tree's sorted list without re-sorting.
  if (Value == csNone) {
    sorted_ = csNone;
    auto& s = tree_->sorted_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    tree_->HeadersChanged();
    return;
  }
  TCustomgxTreeListControl* tree = tree_;
  // The bracket spans BeforeSortColumn, the list update and SortColumn, and ends at scope exit.
  // The column is added to the list only once.
  TUpdateBracket<TCustomgxTreeListControl> update(*tree);
  tree->BeforeSortColumn(this);
  sorted_ = Value;
  auto& s = tree->sorted_;
  if (std::find(s.begin(), s.end(), this) == s.end()) s.push_back(this);
  tree->SortColumn(Index());
}

void TgxTreeListColumn::Assign(const TgxTreeListColumn& Source) {
  if (tree_) tree_->BeginUpdate();
  // RestoreDefaults clears the set flags, so properties unset in the source fall back to defaults.
  RestoreDefaults();
  if (Source.alignmentSet_) SetAlignment(Source.alignment_);
  if (Source.captionSet_) SetCaption(Source.caption_);
  if (Source.readOnlySet_) SetReadOnly(Source.readOnly_);
  if (Source.widthSet_) {
    // A zero minimum lets the source width pass unclamped; the source minimum is copied
    // afterwards.
    minWidth_ = 0;
    SetWidth(Source.width_);
  }
  if (Source.colorSet_) SetColor(Source.color_);
  if (Source.fontSet_) {
    font_.Assign(Source.font_);
    fontSet_ = true;
  }
  disableCaption_ = Source.disableCaption_;
  DisableCustomizing = Source.DisableCustomizing;
  DisableEditor = Source.DisableEditor;
  headerAlignment_ = Source.headerAlignment_;
  if (Source.glyph_) HeaderGlyph()->Assign(*Source.glyph_);
  minWidth_ = Source.minWidth_;
  sizing_ = Source.sizing_;
  sorted_ = Source.sorted_;
  visible_ = Source.visible_;
  TabStop = Source.TabStop;
  bandIndex_ = Source.bandIndex_;
  rowIndex_ = Source.rowIndex_;
  headerMaxLineCount_ = Source.headerMaxLineCount_;
  Changed();
  if (tree_) tree_->EndUpdate();
  // Runs after EndUpdate because it moves the column in the tree's list and moves the node texts.
  if (tree_) SetColIndex(Source.ColIndex());
}

// Visibility, band, row, glyph, line count and the stored values stay; only the set flags are
// cleared.
void TgxTreeListColumn::RestoreDefaults() {
  alignmentSet_ = captionSet_ = colorSet_ = fontSet_ = readOnlySet_ = widthSet_ = false;
  ParentFontChanged();
  disableCaption_ = false;
  DisableCustomizing = false;
  DisableEditor = false;
  headerAlignment_ = TAlignment::taLeftJustify;
  minWidth_ = 20;
  sizing_ = true;
  sorted_ = csNone;
  TabStop = true;
  Changed();
}

int TgxTreeListColumn::GetTextWidth(TCanvas& Canvas, const std::string& Text) { return Canvas.TextWidth(Text); }

std::string TgxTreeListColumn::GetDisplayText(TgxTreeListNode* /*Node*/, const std::string& Text) { return Text; }

// The handler is removed while the tree's font is copied, so the copy is not counted as the
// column's own change.
void TgxTreeListColumn::ParentFontChanged() {
  if (fontSet_ || !tree_) return;
  font_.OnChange = nullptr;
  font_.Assign(tree_->Font());
  // A change made to the column's own font from here on marks it as its own.
  font_.OnChange = [this](TObject*) {
    fontSet_ = true;
    Changed();
  };
}

void TgxTreeListMaskColumn::Assign(const TgxTreeListColumn& Source) {
  TgxTreeListColumn::Assign(Source);
  // The mask is copied only when the source is also a mask column.
  if (auto* mask = dynamic_cast<const TgxTreeListMaskColumn*>(&Source)) editMask_ = mask->editMask_;
}
