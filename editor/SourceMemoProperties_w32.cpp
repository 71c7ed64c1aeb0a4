// The memo's range objects and its setters by name: colours, options, tab and indent steps, the wrap
// column, styles and the window option that makes the window again. Each setter changes the settings
// in use and then shows the change as the settings-changed message does.
#include <algorithm>

#include "editor/SourceMemo.h"

// ---- Range objects. ----

TRangeObjectList& TCustomSourceMemo::RangeList() {
  TTextStore& store = model_.Store();
  // The list is made on first use, so any call that goes through RangeList may create an empty
  // list.
  if (!store.RangeObjects()) store.SetRangeObjects(std::make_unique<TRangeObjectList>());
  TRangeObjectList& list = *store.RangeObjects();
  // A list made elsewhere (by a descendant's own ranges) reports to the memo from now on too.
  list.AddClient(this);
  return list;
}

// The three remembered ranges are cleared before the handler hears of the deletion, so that none
// of them still points at the deleted range.
void TCustomSourceMemo::RangeDeleted(TRangeObject* range) {
  if (range == rangeUnderMouse_) rangeUnderMouse_ = nullptr;
  if (range == hoverRange_) hoverRange_ = nullptr;
  if (range == lastRangeClicked_) lastRangeClicked_ = nullptr;
  if (OnRangeDeleted) OnRangeDeleted(this, range);
}

void TCustomSourceMemo::RangeChanged(TRangeObject* range) {
  if (OnRangeChanged) OnRangeChanged(this, range);
}

void TCustomSourceMemo::ForgetRangePointers() {
  rangeUnderMouse_ = hoverRange_ = lastRangeClicked_ = nullptr;
}

// The length may be negative: the two ends are put in order, so start 10 with length -4 adds a
// range from 6 to 10. A repaint of the whole view is asked for, and it is drawn at once only if
// there is a window.
TRangeObject* TCustomSourceMemo::AddRangeObject(int32_t start, int32_t length, intptr_t data) {
  const int32_t end = start + length;
  TRangeObject* range = RangeList().Add(std::min(start, end), std::max(start, end), 0, data);
  changeFlags_ |= mcfRepaintAll;
  if (HandleAllocated()) Invalidate();
  return range;
}

bool TCustomSourceMemo::FindRangeObject(int32_t start, int32_t length, TRangeObject*& range) const {
  const TRangeObjectList* list = model_.Store().RangeObjects();
  if (!list) return false;
  // A negative length counts as zero: start 5 with length -3 looks for ranges overlapping 5 to 5.
  // When nothing is found, range is left as it was.
  TRangeObject* found = list->FindOverlapping(start, start + std::max(0, length));
  if (!found) return false;
  range = found;
  return true;
}

void TCustomSourceMemo::SetRangeStart(TRangeObject* range, int32_t position) {
  // A range that is not in the list is ignored.
  if (!RangeListed(range)) return;
  // The new start is put in order with the current end, so a start past the end swaps them: end 20
  // and position 25 give 20 to 25.
  RangeList().Move(range, std::min(position, range->End), std::max(position, range->End));
  if (HandleAllocated()) Invalidate();
}

void TCustomSourceMemo::SetRangeEnd(TRangeObject* range, int32_t position) {
  if (!RangeListed(range)) return;
  RangeList().Move(range, std::min(range->Start, position), std::max(range->Start, position));
  if (HandleAllocated()) Invalidate();
}

void TCustomSourceMemo::DeleteRangeObject(TRangeObject* range) {
  if (!RangeListed(range)) return;
  RangeList().Delete(range);
  if (HandleAllocated()) Invalidate();
}

void TCustomSourceMemo::ClearRangeObjects() {
  ForgetRangePointers();
  // The list is dropped whole, and the next RangeList call makes a new empty one.
  model_.Store().SetRangeObjects(nullptr);
  if (HandleAllocated()) Invalidate();
}

// ---- Colours. ----

namespace {

void ShowSettings(TCustomSourceMemo& memo) { memo.Perform(SM_SETTINGSCHANGED, 0, 0); }

}  // namespace

void TCustomSourceMemo::SetTextColor(int32_t color) {
  TSM_Style style = settings_->GetStyle(0);
  style.Foreground = color;
  // With this flag cleared, style 0 draws in the given colour instead of its default one.
  style.UseDefaultForeground = 0;
  settings_->SetStyle(0, style);
  ShowSettings(*this);
}

void TCustomSourceMemo::SetTextBackColor(int32_t color) {
  TSM_Style style = settings_->GetStyle(0);
  style.Background = color;
  style.UseDefaultBackground = 0;
  settings_->SetStyle(0, style);
  ShowSettings(*this);
}

void TCustomSourceMemo::SetBackColor(int32_t color) {
  settings_->BackColor = color;
  ShowSettings(*this);
}

void TCustomSourceMemo::SetSelTextColor(int32_t color) {
  settings_->SelTextColor = color;
  ShowSettings(*this);
}

void TCustomSourceMemo::SetSelBackColor(int32_t color) {
  settings_->SelBackColor = color;
  ShowSettings(*this);
}

void TCustomSourceMemo::SetStyle(int index, const TSM_Style& style) {
  settings_->SetStyle(index, style);
  ShowSettings(*this);
}

void TCustomSourceMemo::SetStyleFlag(int index, TSM_StyleFlag flag, bool value) {
  settings_->SetStyleFlag(index, flag, value);
  ShowSettings(*this);
}

// ---- Options and layout. ----

// Bits 1 and 2, then 4 to 27 of the mask: every flag the memo and its settings know.
const std::array<uint32_t, 26> TCustomSourceMemo::kMemoOptionFlags = [] {
  // Each public bit i maps to one model flag, skipping bit 3: public bit 0 maps to bit 1, bit 1 to
  // bit 2, bit 2 to bit 4, and bit 25 to bit 27, which fills all 26 entries.
  std::array<uint32_t, 26> flags{};
  size_t i = 0;
  for (int bit = 1; bit <= 27; ++bit)
    if (bit != 3) flags[i++] = 1u << bit;
  return flags;
}();

uint32_t TCustomSourceMemo::GetOptions() const {
  uint32_t set = 0;
  for (size_t i = 0; i < kMemoOptionFlags.size(); ++i)
    if (model_.Options() & kMemoOptionFlags[i]) set |= 1u << i;
  return set;
}

void TCustomSourceMemo::SetOptions(uint32_t options) {
  // Starting from the current flags keeps model bits 0, 3 and 28 to 31 as they are; public bits 26
  // and above are ignored.
  uint32_t flags = model_.Options();
  for (size_t i = 0; i < kMemoOptionFlags.size(); ++i) {
    if (options & (1u << i)) flags |= kMemoOptionFlags[i];
    else flags &= ~kMemoOptionFlags[i];
  }
  Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(flags));
}

void TCustomSourceMemo::SetWordWrap(bool on) {
  const uint32_t flags = model_.Options();
  // Only the word wrap bit changes; every other option goes back as it was.
  Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>(on ? flags | smoWordWrap : flags & ~smoWordWrap));
}

void TCustomSourceMemo::SetDefaultTabStop(int32_t width) {
  model_.SetDefaultTabStop(width);  // a width of 0 or below is refused with the memo's error
  settings_->DefaultTabStop = width;
  ShowSettings(*this);
}

void TCustomSourceMemo::SetBlockIndent(int32_t step) {
  // Steps outside 1 to 19 are dropped silently, and no settings message is sent for any step.
  if (step < 1 || step > 19) return;
  settings_->BlockIndent = step;
  model_.SettingsChanged();
}

void TCustomSourceMemo::SetWrapColumn(int32_t column) {
  // -5 becomes 0 and 70000 becomes 65535; a value equal to the stored one after clamping does
  // nothing.
  column = std::clamp(column, 0, 0xFFFF);
  if (settings_->WrapColumn == column) return;
  settings_->WrapColumn = column;
  // With word wrap off the column is only stored: no rewrap, scroll bar update or repaint follows.
  if (!(model_.Options() & smoWordWrap)) return;
  // The model rewraps first so that the scroll bars set next measure the new rows.
  model_.SettingsChanged();
  changeFlags_ |= mcfSettings | mcfRepaintAll;
  UpdateScrollBars();
  if (HandleAllocated()) Invalidate();
  UpdateStep();
}

void TCustomSourceMemo::SetRecreateOption(bool on) {
  if (recreateOption_ == on) return;
  recreateOption_ = on;
  // A memo without a window only keeps the value.
  if (HandleAllocated()) RecreateWnd();
}
