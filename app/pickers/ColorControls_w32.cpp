/*
 * Draws and drives the two colour views. The list keeps one owner-drawn row per entry of colors_,
 * painted as a swatch and text. The chooser paints colors_ as a grid of boxes into a bitmap and
 * finds boxes through a TBoxGrid built from its own box size, borders and width. In both, colors_
 * is the model that every index refers to. Fire reports the record selected at the moment of the
 * call. Refilling or deleting in the chooser drops its selection to -1.
 */
#include "app/pickers/ColorControls.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "app/pickers/ColorSets.h"
#include "app/widgets/DoubleBuffer.h"
#include "classlib/Application.h"
#include "classlib/SysUtils.h"
#include "core/Settings.h"

using namespace colorsets;

// ---- TkqCssColorList ----

TkqCssColorList::TkqCssColorList(TComponent* owner) : TListBox(owner) {
  // With a fixed row height, DrawItem paints each row from colors_; the item text is only a
  // placeholder.
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  SetItemHeight(18);
}

void TkqCssColorList::Fire(const TkqColorSelectedEvent& event) {
  // loading_ keeps the item changes made by Fill from reaching the handlers.
  if (event && !loading_) event(this, SelectedColor());
}

void TkqCssColorList::SetListType(TkqCssColorListType type) {
  listType_ = type;
  // A list without a window is filled by CreateWnd, so only a live list refills here.
  if (HandleAllocated()) Fill();
}

void TkqCssColorList::SetCustomColors(const TkqColorRecArray& colors) {
  listType_ = kqclCustomColors;
  colors_ = colors;
  if (HandleAllocated()) Fill();
}

void TkqCssColorList::CreateWnd() {
  TListBox::CreateWnd();
  SetDoubleBuffered(*this, GetSetting(sidDoubleBuffer).AsBool());
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas().Font().Assign(Font());
  // The name column starts this far past the hex text. It is measured with the list's font on a
  // 1x1 bitmap because the list's own canvas is not painting yet.
  hexWidth_ = b.Canvas().TextWidth("#DDDDDD ");
  Fill();
}

void TkqCssColorList::Fill() {
  loading_ = true;
  // A custom list keeps colors_ as SetCustomColors gave it; every other type reloads colors_ from
  // its set.
  if (listType_ != kqclCustomColors) colors_ = ColorsOf(listType_);
  Items().BeginUpdate();
  Items().Clear();
  for (const TkqColorRec& c : colors_) Items().Add(HexText(c.Value));
  Items().EndUpdate();
  loading_ = false;
}

TkqColorRec TkqCssColorList::SelectedColor() {
  int i = ItemIndex();
  // Any out-of-range index, including -1 for no selection, gives the empty record.
  if (i < 0 || i >= static_cast<int>(colors_.size())) return {"", 0};
  return colors_[static_cast<size_t>(i)];
}

void TkqCssColorList::SetSelectedColor(const TkqColorRec& rec) {
  // The name match ignores case and is skipped for an empty name, so {"", value} goes straight to
  // the value search. If neither search matches, the selection stays as it was.
  for (size_t i = 0; i < colors_.size(); ++i)
    if (!rec.Name.empty() && SameText(colors_[i].Name, rec.Name)) {
      SetItemIndex(static_cast<int>(i));
      return;
    }
  SetSelectedColorVal(rec.Value);
}

void TkqCssColorList::SetSelectedColorVal(TColor color) {
  for (size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i].Value == color) {
      SetItemIndex(static_cast<int>(i));
      return;
    }
}

void TkqCssColorList::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas& c = Canvas();
  bool selected = (state & odSelected) != 0;
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(selected ? clHighlight : clWindow);
  c.FillRect(rect);
  // The background is filled before the bounds check, so a row outside colors_ is still cleared.
  if (index < 0 || index >= static_cast<int>(colors_.size())) return;
  const TkqColorRec& rec = colors_[static_cast<size_t>(index)];
  c.Brush().SetColor(rec.Value);
  // The swatch is 26 px wide and inset 2 px; the text starts at 38.
  c.FillRect(TRect(rect.Left + 2, rect.Top + 2, rect.Left + 28, rect.Bottom - 2));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().Assign(Font());
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  // This centres the text vertically: with an 18 px row and 14 px text, y = Top + 2.
  int y = rect.Top + (rect.Height() - c.TextHeight("W")) / 2;
  // A system colour shows its name alone; any other colour shows its hex text, then its name
  // hexWidth_ further right.
  if (::IsSystemColor(rec.Name)) {
    c.TextOut(rect.Left + 38, y, rec.Name);
  } else {
    c.TextOut(rect.Left + 38, y, HexText(rec.Value));
    c.TextOut(rect.Left + 38 + hexWidth_, y, rec.Name);
  }
}

void TkqCssColorList::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    WORD code = HIWORD(m.WParam);
    // A double click reports a choice first and the double click second, the same order the
    // chooser uses.
    if (code == LBN_SELCHANGE) Fire(OnColorSelectionChange);
    else if (code == LBN_DBLCLK) {
      Fire(OnColorSelected);
      Fire(OnColorDblClick);
    }
  }
  TListBox::WndProc(m);
}

void TkqCssColorList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TListBox::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft) Fire(OnColorSelected);
}

void TkqCssColorList::KeyDown(WORD& key, TShiftState shift) {
  TListBox::KeyDown(key, shift);
  if (key == VK_RETURN) Fire(OnColorSelected);
}

void TkqCssColorList::KeyPress(char& key) {
  TListBox::KeyPress(key);
  // While typed_ takes keys, each key is swallowed and the first colour whose upper-cased name
  // begins with the typed text is selected.
  if (!typed_.Add(key, GetTickCount(), GetDoubleClickTime())) return;
  key = 0;
  for (size_t i = 0; i < colors_.size(); ++i) {
    std::string name = colors_[i].Name;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (name.rfind(typed_.Text(), 0) == 0) {
      SetItemIndex(static_cast<int>(i));
      Fire(OnColorSelectionChange);
      return;
    }
  }
}

// ---- TkqColorChooser ----

TkqColorChooser::TkqColorChooser(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 200, 120);
  SetColor(backgroundColor_);
  SetShowHint(true);
  // Filling here gives a standard grid its colours before the first paint.
  Fill();
}

void TkqColorChooser::Fire(const TkqColorSelectedEvent& event) {
  if (event) event(this, SelectedColor());
}

void TkqColorChooser::SetBackgroundColor(TColor c) {
  backgroundColor_ = c;
  SetColor(c);
  Invalidate();
}

void TkqColorChooser::SetListType(TkqCssColorListType type) {
  listType_ = type;
  Fill();
}

void TkqColorChooser::Fill() {
  if (listType_ == kqclCustomColors) {
    colors_.clear();
  } else {
    colors_ = ColorsOf(listType_);
    // Sets other than the system colours are shown sorted by brightness.
    if (listType_ != kqclSystemColors) SortByBrightness(colors_);
  }
  // After a refill the old index could name a different colour, so the selection is dropped.
  selected_ = -1;
  Invalidate();
}

void TkqColorChooser::SetBoxWidth(int v) {
  if (v < 1) return;
  boxWidth_ = v;
  Invalidate();
}

void TkqColorChooser::SetBoxHeight(int v) {
  if (v < 1) return;
  boxHeight_ = v;
  Invalidate();
}

void TkqColorChooser::AddColor(const TkqColorRec& rec) {
  colors_.push_back(rec);
  Invalidate();
}

void TkqColorChooser::AddColors(const TkqColorRecArray& recs) {
  colors_.insert(colors_.end(), recs.begin(), recs.end());
  Invalidate();
}

void TkqColorChooser::DeleteColor(int index) {
  if (index < 0 || index >= ColorCount()) return;
  colors_.erase(colors_.begin() + index);
  // Deleting shifts the later indices, so the selection is cleared rather than moved.
  selected_ = -1;
  Invalidate();
}

void TkqColorChooser::ClearColors() {
  colors_.clear();
  selected_ = -1;
  Invalidate();
}

TkqColorRec TkqColorChooser::SelectedColor() const {
  if (selected_ < 0 || selected_ >= ColorCount()) return {"", 0};
  return colors_[static_cast<size_t>(selected_)];
}

namespace {
TBoxGrid GridOf(const TkqColorChooser& c) {
  TBoxGrid g;
  g.BoxWidth = c.BoxWidth();
  g.BoxHeight = c.BoxHeight();
  g.BorderLeft = c.BorderLeft;
  g.BorderTop = c.BorderTop;
  g.Width = c.Width();
  return g;
}
}  // namespace

int TkqColorChooser::BoxAt(TPoint p) const { return GridOf(*this).HitTest(p.X, p.Y, ColorCount()); }

TRect TkqColorChooser::BoxRect(int index) const {
  TBoxGrid g = GridOf(*this);
  return Bounds(g.CellLeft(index), g.CellTop(index), boxWidth_, boxHeight_);
}

void TkqColorChooser::SelectIndex(int index) {
  // -1 clears the selection without firing; any other out-of-range index is ignored.
  if (index < -1 || index >= ColorCount()) return;
  selected_ = index;
  Invalidate();
  if (index >= 0) Fire(OnColorSelectionChange);
}

void TkqColorChooser::Paint() {
  TBitmap bmp;
  // The max keeps the bitmap at least 1x1 when the control has zero size.
  bmp.SetSize(std::max(1, Width()), std::max(1, Height()));
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(backgroundColor_);
  c.FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
  for (int i = 0; i < ColorCount(); ++i) {
    TRect cell = BoxRect(i);
    c.Brush().SetColor(clBlack);
    // The black fill is offset by one pixel and the colour is inset one more. For cell (0,0,16,14)
    // this leaves a black column at x 15 and a black row at y 13.
    c.FillRect(TRect(cell.Left + 1, cell.Top + 1, cell.Right, cell.Bottom));
    c.Brush().SetColor(colors_[static_cast<size_t>(i)].Value);
    c.FillRect(TRect(cell.Left + 1, cell.Top + 1, cell.Right - 1, cell.Bottom - 1));
  }
  if (selected_ >= 0) {
    TRect cell = BoxRect(selected_);
    c.Brush().SetStyle(TBrushStyle::bsClear);
    c.Pen().SetColor(backgroundColor_);
    c.Pen().SetWidth(2);
    // The selection shows as a 2 px frame in the background colour around a 1 px black inner
    // frame.
    c.Rectangle(TRect(cell.Left, cell.Top, cell.Left + boxWidth_ - 1, cell.Top + boxHeight_ - 1));
    c.Pen().SetWidth(1);
    c.Pen().SetColor(clBlack);
    c.Rectangle(TRect(cell.Left + 2, cell.Top + 2, cell.Left + boxWidth_ - 3, cell.Top + boxHeight_ - 3));
    c.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  Canvas().Draw(0, 0, bmp);
}

void TkqColorChooser::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  int index = BoxAt({x, y});
  if (index < 0) return;
  unsigned long now = GetTickCount();
  // A second click on the already selected box within the double-click time counts as a double
  // click. For example, clicks at 1000 and 1300 ms with a 500 ms limit.
  bool again = index == selected_ && index == lastClickIndex_ && now - lastClick_ <= GetDoubleClickTime();
  lastClick_ = now;
  lastClickIndex_ = index;
  if (again) {
    Fire(OnColorSelected);
    Fire(OnColorDblClick);
    return;
  }
  SelectIndex(index);
  Fire(OnColorSelected);
  // With QuickSelect, a single click also reports a double click.
  if (QuickSelect) Fire(OnColorDblClick);
}

void TkqColorChooser::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  int index = BoxAt({x, y});
  SetCursor(index >= 0 ? crHandPoint : crDefault);
  std::string hint = index >= 0 ? colors_[static_cast<size_t>(index)].Name : std::string();
  // The hint changes only when another box is under the mouse; CancelHint removes the old box's
  // tooltip.
  if (hint != Hint()) {
    SetHint(hint);
    if (Application) Application->CancelHint();
  }
  // With QuickSelect, hovering over a new box selects it and reports it as chosen.
  if (QuickSelect && index >= 0 && index != selected_) {
    SelectIndex(index);
    Fire(OnColorSelected);
  }
}
