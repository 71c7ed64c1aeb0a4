/*
 * A combo box that paints its own flat frame, drop button and arrow over the standard painting,
 * and keeps its drop-down width, horizontal extent and extended-UI flag in fields so they survive
 * re-creation of the window. The message handler tracks mouse, focus and button state, repaints
 * the frame after each change and, on each drop-down, can size the list to its widest item. While
 * the mouse is over a combo whose text is too wide, the hint shows that text and the saved hint
 * comes back afterwards. TkqStyleDefCombo fills the list with installed style definitions, draws
 * each with its picture and reports a new selection as a definition file.
 */
#include "app/widgets/EnhComboBox.h"

#include <windows.h>

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"
#include "core/InstalledDefs.h"
#include "core/StyleDefIcons.h"

// Ctl3D starts off to match flat_ being true by default; SetFlat toggles the two together.
TCustomEnhComboBox::TCustomEnhComboBox(TComponent* owner) : TComboBox(owner) { SetCtl3D(false); }

// The drop button is one pixel wider than a system vertical scroll bar.
int TCustomEnhComboBox::ButtonWidth() const { return GetSystemMetrics(SM_CXVSCROLL) + 1; }

void TCustomEnhComboBox::CreateParams(TCreateParams& p) {
  TComboBox::CreateParams(p);
  // WS_HSCROLL lets the list scroll sideways once CB_SETHORIZONTALEXTENT is wider than the list.
  p.Style |= WS_HSCROLL;
}

void TCustomEnhComboBox::CreateWnd() {
  TComboBox::CreateWnd();
  // The values the window keeps itself come back after a re-creation.
  HWND h = Handle();
  // Only a width that has been set is applied; a zero field leaves the window's own default.
  if (dropDownWidth_ > 0) SetDroppedWidthNow(dropDownWidth_);
  SendMessageA(h, CB_SETHORIZONTALEXTENT, horizontalExtent_, 0);
  SendMessageA(h, CB_SETEXTENDEDUI, extendedInterface_, 0);
}

// The values are read back before the window goes, so that changes made by messages sent straight
// to the window also reach the next CreateWnd.
void TCustomEnhComboBox::DestroyWnd() {
  if (HandleAllocated()) {
    HWND h = Handle();
    dropDownWidth_ = static_cast<int>(SendMessageA(h, CB_GETDROPPEDWIDTH, 0, 0));
    horizontalExtent_ = static_cast<int>(SendMessageA(h, CB_GETHORIZONTALEXTENT, 0, 0));
    extendedInterface_ = SendMessageA(h, CB_GETEXTENDEDUI, 0, 0) != 0;
  }
  TComboBox::DestroyWnd();
}

int TCustomEnhComboBox::DropDownWidth() {
  // The result is floored at the control's width: a stored 80 on a control 120 wide gives 120.
  int w = HandleAllocated() ? static_cast<int>(SendMessageA(Handle(), CB_GETDROPPEDWIDTH, 0, 0)) : dropDownWidth_;
  return std::max(w, Width());
}

void TCustomEnhComboBox::SetDropDownWidth(int width) {
  dropDownWidth_ = width;
  if (!HandleAllocated()) return;
  // An open list is closed before the width changes.
  if (DroppedDown()) SetDroppedDown(false);
  SetDroppedWidthNow(width);
}

void TCustomEnhComboBox::SetDroppedWidthNow(int width) {
  // Some combo boxes refuse a width below the list's last one: a tiny width first resets it.
  SendMessageA(Handle(), CB_SETDROPPEDWIDTH, 1, 0);
  SendMessageA(Handle(), CB_SETDROPPEDWIDTH, width, 0);
}

int TCustomEnhComboBox::HorizontalExtent() {
  if (!HandleAllocated()) return horizontalExtent_;
  return static_cast<int>(SendMessageA(Handle(), CB_GETHORIZONTALEXTENT, 0, 0));
}

void TCustomEnhComboBox::SetHorizontalExtent(int extent) {
  horizontalExtent_ = extent;
  if (!HandleAllocated()) return;
  if (DroppedDown()) SetDroppedDown(false);
  SendMessageA(Handle(), CB_SETHORIZONTALEXTENT, extent, 0);
}

bool TCustomEnhComboBox::ExtendedInterface() {
  if (!HandleAllocated()) return extendedInterface_;
  return SendMessageA(Handle(), CB_GETEXTENDEDUI, 0, 0) != 0;
}

void TCustomEnhComboBox::SetExtendedInterface(bool v) {
  extendedInterface_ = v;
  if (HandleAllocated()) SendMessageA(Handle(), CB_SETEXTENDEDUI, v, 0);
}

// Only switching one on clears the other; switching one off leaves the other as it is.
void TCustomEnhComboBox::SetAutoDropDownWidth(bool v) {
  autoDropDownWidth_ = v;
  if (v) autoHorizontalScroll_ = false;
}

void TCustomEnhComboBox::SetAutoHorizontalScroll(bool v) {
  autoHorizontalScroll_ = v;
  if (v) autoDropDownWidth_ = false;
}

void TCustomEnhComboBox::SetFlat(bool v) {
  flat_ = v;
  SetCtl3D(!v);
  Invalidate();
}

void TCustomEnhComboBox::SetAlwaysShowBorder(bool v) {
  alwaysShowBorder_ = v;
  Invalidate();
}

// An item's height is its text height in the control's font, measured on a 1x1 bitmap; an index
// outside the list leaves height unchanged, and the base class still sees the value last.
void TCustomEnhComboBox::MeasureItem(int index, int& height) {
  if (index >= 0 && index < Items().Count()) {
    TBitmap b;
    b.SetSize(1, 1);
    b.Canvas().Font().Assign(Font());
    height = b.Canvas().TextExtent(Items().Get(index)).cy;
  }
  TComboBox::MeasureItem(index, height);
}

// Called on each drop-down; the widest item text in pixels plus 8 becomes either the list width or
// the horizontal extent.
void TCustomEnhComboBox::AdjustDropDown() {
  if (!autoDropDownWidth_ && !autoHorizontalScroll_) return;
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas().Font().Assign(Font());
  int widest = 0;
  for (int i = 0; i < Items().Count(); ++i) widest = std::max(widest, b.Canvas().TextWidth(Items().Get(i)));
  if (autoDropDownWidth_) {
    int w = widest + 8;
    // With 12 items, DropDownCount 8 and a widest item of 150, the width is 158 plus the scroll
    // bar width, since the list will scroll.
    if (Items().Count() > DropDownCount) w += GetSystemMetrics(SM_CXVSCROLL);
    // Stored as well, so DropDownWidth and a re-created window see it.
    dropDownWidth_ = w;
    SetDroppedWidthNow(w);
  } else {
    // Reached only with autoHorizontalScroll_ on, because of the early return above.
    horizontalExtent_ = widest + 8;
    SendMessageA(Handle(), CB_SETHORIZONTALEXTENT, horizontalExtent_, 0);
  }
}

bool TCustomEnhComboBox::ShowsActive() {
  // AlwaysShowBorder wins even on a disabled combo; otherwise a disabled one is never active, and
  // focus on the combo or its child edit counts only while the application is active.
  if (alwaysShowBorder_) return true;
  if (!Enabled()) return false;
  bool focused = HandleAllocated() && (GetFocus() == Handle() || IsChild(Handle(), GetFocus()));
  return mouseInside_ || (focused && Application && Application->Active());
}

void TCustomEnhComboBox::DrawFlatFrame() {
  if (!flat_ || Style() == TComboBoxStyle::csSimple || !HandleAllocated()) return;
  HWND h = Handle();
  // A DC on the whole window, so the frame is drawn over the non-client border too.
  const TWindowDC dc(h, TDCArea::Whole);
  RECT wr;
  GetWindowRect(h, &wr);
  // The combo's own height is its edit part; the window includes the list only while dropped.
  RECT r{0, 0, wr.right - wr.left, std::min<LONG>(wr.bottom - wr.top, Height())};
  bool active = ShowsActive();
  auto frame = [&](RECT& rc, TColor color) {
    const TGdiObject<HBRUSH> b(CreateSolidBrush(ColorToRGB(color)));
    FrameRect(dc, &rc, b.Get());
    InflateRect(&rc, -1, -1);
  };
  // Both forms shrink r by two pixels before the last ring in the control's colour, so the inner
  // area is the same size whether active or not.
  if (active) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    frame(r, clBtnFace);
  } else {
    frame(r, clBtnFace);
    frame(r, clBtnFace);
  }
  frame(r, Color());
  // The button at the right, inside the 2-pixel border.
  int bw = ButtonWidth();
  // The button reaches one pixel past r on top, bottom and right, covering the colour ring there.
  RECT button{r.right - bw + 1, r.top - 1, r.right + 1, r.bottom + 1};
  // A strip in the control's colour separates the button from the text: one pixel when active, two
  // when not.
  RECT strip{button.left - (active ? 1 : 2), button.top, button.left, button.bottom};
  FillRect(dc, &strip, TGdiObject<HBRUSH>(CreateSolidBrush(ColorToRGB(Color()))).Get());
  FillRect(dc, &button, TGdiObject<HBRUSH>(CreateSolidBrush(ColorToRGB(clBtnFace))).Get());
  if (active) DrawEdge(dc, &button, buttonPressed_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT | BF_MIDDLE);
  // The arrow.
  int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  const TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(Enabled() ? clBtnText : clGrayText)));
  const TSelectedObject selected(dc, pen.Get());
  // Four rows of 7, 5, 3 and 1 pixels from cy-1 down make the arrow; LineTo leaves out its end
  // point, so row 0 runs from cx-3 to cx+3.
  for (int i = 0; i < 4; ++i) {
    MoveToEx(dc, cx - 3 + i, cy - 1 + i, nullptr);
    LineTo(dc, cx + 4 - i, cy - 1 + i);
  }
}

void TCustomEnhComboBox::SetEnabledLook() {
  // A disabled flat combo takes its parent's colour and gets its own back when enabled.
  if (!flat_) return;
  // lookDisabled_ keeps a second disable from saving the parent's colour as the combo's own.
  if (!Enabled() && !lookDisabled_) {
    savedColor_ = Color();
    savedParentColor_ = ParentColor();
    lookDisabled_ = true;
    if (Parent()) SetColor(Parent()->Color());
  } else if (Enabled() && lookDisabled_) {
    lookDisabled_ = false;
    SetColor(savedColor_);
    SetParentColor(savedParentColor_);
  }
}

// With a client width of 120 and a button 18 wide, text wider than 96 pixels counts as wide; an
// empty text or a missing window never does.
void TCustomEnhComboBox::UpdateLongItemHint() {
  std::string text = Text();
  bool wide = false;
  if (!text.empty() && HandleAllocated()) {
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas().Font().Assign(Font());
    wide = measure.Canvas().TextWidth(text) > ClientWidth() - ButtonWidth() - 6;
  }
  if (!wide) {
    EndLongItemHint();
    return;
  }
  // The user's hint is saved only on the first switch, so repeated mouse moves do not save the
  // long text as the original.
  if (!longHint_) {
    savedHint_ = Hint();
    savedShowHint_ = ShowHint();
    savedParentShowHint_ = ParentShowHint();
    longHint_ = true;
  }
  SetHint(text);
  SetShowHint(true);
}

void TCustomEnhComboBox::EndLongItemHint() {
  // Nothing to restore unless the long-item hint is showing.
  if (!longHint_) return;
  longHint_ = false;
  SetHint(savedHint_);
  SetShowHint(savedShowHint_);
  SetParentShowHint(savedParentShowHint_);
}

// Cases that return have already called the base handler and redraw the frame after it; cases that
// break fall through to the single base call at the end.
void TCustomEnhComboBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      TComboBox::WndProc(m);
      DrawFlatFrame();
      return;
    case CM_MOUSEENTER:
      mouseInside_ = true;
      DrawFlatFrame();
      UpdateLongItemHint();
      break;
    case CM_MOUSELEAVE:
      mouseInside_ = false;
      DrawFlatFrame();
      EndLongItemHint();
      break;
    case WM_MOUSEMOVE: UpdateLongItemHint(); break;
    case CM_ENABLEDCHANGED:
      SetEnabledLook();
      Invalidate();
      break;
    case WM_LBUTTONDOWN: {
      // The cast to short keeps negative client coordinates negative.
      int x = static_cast<short>(LOWORD(m.LParam));
      // On a control 120 wide with an 18-pixel button, a press at x 100 or more counts as on the
      // button.
      buttonPressed_ = x >= Width() - ButtonWidth() - 2;
      TComboBox::WndProc(m);
      DrawFlatFrame();
      return;
    }
    case WM_LBUTTONUP:
      buttonPressed_ = false;
      TComboBox::WndProc(m);
      DrawFlatFrame();
      return;
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_DROPDOWN:
          TComboBox::WndProc(m);
          // Measured after the base handling, on every drop-down.
          AdjustDropDown();
          return;
        case CBN_CLOSEUP:
          buttonPressed_ = false;
          TComboBox::WndProc(m);
          DrawFlatFrame();
          return;
        case CBN_SETFOCUS:
        case CBN_KILLFOCUS:
          TComboBox::WndProc(m);
          DrawFlatFrame();
          return;
        default: break;
      }
      break;
    default: break;
  }
  TComboBox::WndProc(m);
}

// ---- TkqStyleDefCombo ----

TkqStyleDefCombo::TkqStyleDefCombo(TComponent* owner) : TEnhComboBox(owner) {
  // Owner drawing with a fixed height routes each item through DrawItem.
  SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  SetFlat(true);
}

void TkqStyleDefCombo::Fill() {
  TStringList names;
  GetStyleDefinitionList(names);
  Items().BeginUpdate();
  Items().Assign(names);
  Items().EndUpdate();
}

void TkqStyleDefCombo::SelectDefinition(const std::string& definitionFile) {
  // Names are compared without regard to case, and the first match is selected.
  if (Items().Count() == 0) Fill();
  std::string name = StyleDefinitionName(definitionFile);
  for (int i = 0; i < Items().Count(); ++i) {
    if (SameText(Items().Get(i), name)) {
      SetItemIndex(i);
      return;
    }
  }
}

std::string TkqStyleDefCombo::SelectedDefinitionFile() {
  int i = ItemIndex();
  if (i < 0 || i >= Items().Count()) return {};
  return StyleDefinitionFileName(Items().Get(i));
}

void TkqStyleDefCombo::WndProc(TMessage& m) {
  // Noted before the base handler runs; the event fires after it, so ItemIndex already holds the
  // new choice, and an empty file name is not reported.
  bool picked = m.Msg == CN_COMMAND && HIWORD(m.WParam) == CBN_SELCHANGE;
  TEnhComboBox::WndProc(m);
  if (picked && OnDefinitionSelected) {
    std::string file = SelectedDefinitionFile();
    if (!file.empty()) OnDefinitionSelected(this, file);
  }
}

// The item is drawn on an off-screen bitmap and copied in one step; a definition with a picture
// has it at x 1, centred vertically, and its text moved 18 pixels right.
void TkqStyleDefCombo::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (rect.IsEmpty()) return;
  TBitmap bmp;
  bmp.SetSize(rect.Width(), rect.Height());
  TCanvas& c = bmp.Canvas();
  c.Brush().SetColor(clWindow);
  c.FillRect(Rect(0, 0, rect.Width(), rect.Height()));
  c.Font().Assign(Font());
  int textLeft = 1;
  std::string name = index >= 0 && index < Items().Count() ? Items().Get(index) : std::string();
  if (!name.empty()) {
    if (HBITMAP icon = GetStyleDefinitionIcon(name)) {
      TBitmap picture;
      picture.AssignHandle(icon);
      picture.Transparent = true;
      c.Draw(1, (rect.Height() - picture.Height()) / 2, picture);
      textLeft += 18;
    }
  }
  bool selected = (state & odSelected) != 0;
  int th = c.TextHeight("W");
  TRect textRect(textLeft, 0, rect.Width(), rect.Height());
  if (selected) {
    c.Brush().SetColor(clHighlight);
    // The highlight covers the text plus small margins, clipped to the item's width.
    TRect sel(textLeft - 1, 0, std::min(rect.Width(), textLeft + c.TextWidth(name) + 3), rect.Height());
    c.FillRect(sel);
  }
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  // A clear brush lets the text go over the highlight without its own background.
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.TextOut(textLeft + 1, (rect.Height() - th) / 2, name);
  Canvas().Draw(rect.Left, rect.Top, bmp);
}
