/*
 * Measures and paints the item controls that bars and drop-down menus hold. MeasureItemControl and
 * DrawItemControl send value controls to their own routines and split everything else by place: a
 * menu entry, a toolbar button or a rotated toolbar button. Menu entries go through DrawMenuEntry,
 * or through DrawCheckAreaEntry when they have a check area. Toolbar entries are painted here as a
 * face, an optional drop-down strip, and a glyph and/or caption chosen by PaintStyleOf. Sizes and
 * glyph images come from the bar manager; when an entry has no manager, fixed defaults stand in (a
 * 16-pixel glyph, a 22-pixel button width, default size metrics).
 */
#include "bars/BarPaint.h"

#include <algorithm>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarEditControls.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarViews.h"
#include "classlib/Menus.h"
#include "classlib/WinGuards.h"

namespace {

TgxBarManager* BarPaintManagerOf(TgxBarItemControl& c) {
  // The manager is reached through the item link's collection; a control without a link yields
  // null.
  return c.ItemLink() ? WindowedManagerOf(c.ItemLink()->Collection().BarManager()) : nullptr;
}

bool HasGlyph(TgxBarItemControl& c) {
  TgxBarManager* m = BarPaintManagerOf(c);
  // A glyph stored on the link counts even without a manager; otherwise the image index must fall
  // inside the chosen image list, so index -1 or an index past Count() means no glyph.
  if (c.ItemLink() && !c.ItemLink()->Glyph().empty()) return true;
  TCustomImageList* images = m ? m->ImagesFor(c.ImageIndex(), false) : nullptr;
  return images && c.ImageIndex() >= 0 && c.ImageIndex() < images->Count();
}

// The effective paint style on a toolbar: a standard button without a glyph shows its caption.
TgxBarPaintStyle PaintStyleOf(TgxBarItemControl& c, TgxPaintPlace place) {
  TgxBarPaintStyle ps = c.ItemLink() ? c.ItemLink()->PaintStyle() : TgxBarPaintStyle::psStandard;
  // Only toolbar places are adjusted. For example, a psCaptionGlyph sub-menu entry without a glyph
  // is shown as psCaption by the next line, and a psStandard button without a glyph becomes
  // psCaption here.
  if (place != TgxPaintPlace::Menu && ps == TgxBarPaintStyle::psStandard && !HasGlyph(c)) ps = TgxBarPaintStyle::psCaption;
  if (place != TgxPaintPlace::Menu && c.HasSubMenu() && !HasGlyph(c)) ps = TgxBarPaintStyle::psCaption;
  return ps;
}

// hot: the control is under the mouse (drawn from the hot images where they hold its image).
void DrawControlGlyph(TCanvas& canvas, TgxBarItemControl& c, const TRect& r, bool enabled, bool pressed,
                      bool hot = false) {
  TgxBarManager* m = BarPaintManagerOf(c);
  int size = m ? m->SizeMetricsOf().GlyphSize : 16;
  // The glyph is centred in r: in a 24-wide cell a 16-pixel glyph starts 4 pixels in, and a
  // pressed look moves it one pixel down and right.
  TRect g = Bounds(r.Left + (r.Width() - size) / 2, r.Top + (r.Height() - size) / 2, size, size);
  if (pressed) g.Offset(1, 1);
  TgxGlyphLook look{enabled, false, false, pressed};
  const std::string& data = c.ItemLink()->Glyph();
  // The link's own glyph data is used ahead of the manager's image lists.
  if (!data.empty()) {
    TBitmap bmp;
    try {
      // Bitmap data that fails to load is caught here, so a bad glyph never stops the rest of the
      // entry from painting.
      bmp.LoadFromString(data);
    } catch (...) {
      return;  // a broken glyph draws nothing
    }
    DrawGlyph(canvas, g, nullptr, -1, &bmp, bmp.EffectiveTransparentColor(), look);
  } else if (TCustomImageList* images = m ? m->ImagesFor(c.ImageIndex(), hot && enabled) : nullptr) {
    DrawGlyph(canvas, g, images, c.ImageIndex(), nullptr, m->ImageListBkColor, look);
  }
}

// A caption running downwards, centred in the rectangle (the accelerator's ampersand left out).
void DrawRotatedText(TCanvas& canvas, const std::string& caption, const TRect& r, bool enabled, TColor colour) {
  std::string text = StripAccelerator(caption);
  HDC dc = canvas.Handle();
  LOGFONTA lf{};
  if (!GetObjectA(canvas.Font().Handle(), sizeof(lf), &lf)) return;
  // Escapement and orientation are in tenths of a degree, so 2700 turns the copied font to run
  // downwards.
  lf.lfEscapement = lf.lfOrientation = 2700;
  TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
  if (!font) return;
  // Measured with the unturned canvas font: cx is the text's length, which runs down r, and cy is
  // its thickness, which runs across r.
  SIZE extent{canvas.TextWidth(text), canvas.TextHeight(text)};
  TSelectedObject selected(dc, font.Get());
  // Turned a quarter clockwise, the text's cell lies left of its reference point.
  int x = r.Right - (r.Width() - extent.cy) / 2, y = r.Top + (r.Height() - extent.cx) / 2;
  // For example, r 20 wide and 60 high with a 14-high, 40-long text gives x = Right - 3 and y =
  // Top + 10.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  // A disabled caption is embossed: first a highlight copy one pixel down and right, then the
  // shadow-coloured text over it.
  if (!enabled) {
    SetTextColor(dc, ColorToRGB(clBtnHighlight));
    TextOutA(dc, x + 1, y + 1, text.c_str(), static_cast<int>(text.size()));
    colour = clBtnShadow;
  }
  COLORREF oldColour = SetTextColor(dc, ColorToRGB(colour));
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  // The DC's text colour and background mode are put back, so later drawing on the canvas is
  // unaffected.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void DrawText(TCanvas& canvas, const std::string& text, TRect r, UINT flags, bool enabled, TColor colour) {
  // A clear brush keeps DrawText from filling behind the text; the brush style is set back to
  // solid afterwards, whatever it was before.
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  // Same embossed look for disabled text as DrawRotatedText uses.
  if (!enabled) {
    TRect hi = r;
    hi.Offset(1, 1);
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(text, hi, flags);
    canvas.Font().SetColor(clBtnShadow);
  } else {
    canvas.Font().SetColor(colour);
  }
  canvas.DrawText(text, r, flags);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// A drop-down menu entry: the glyph column (glyph, or the check of a down button), the caption, the
// shortcut and a sub-menu's arrow.
void DrawMenuEntry(TCanvas& canvas, TgxBarItemControl& c, const TRect& r, TgxPaintState state, int glyphColumn) {
  bool enabled = c.Enabled();
  auto* button = ButtonOf(c.Item());
  bool down = button && button->Down();
  HDC dc = canvas.Handle();
  std::string caption = c.Caption();
  // A selected entry is drawn highlighted whether or not it is enabled.
  bool hot = state.Selected && (enabled || true);
  canvas.Brush().SetColor(hot ? clHighlight : state.LessUsed ? MixSysColor(COLOR_BTNFACE, 20, 20, 20) : clMenu);
  canvas.FillRect(r);
  TRect glyphRect = Rect(r.Left, r.Top, r.Left + glyphColumn, r.Bottom);
  // A down button shows a sunken frame round its glyph, or a drawn check mark when it has no
  // glyph.
  if (down) {
    if (HasGlyph(c)) {
      RECT g{glyphRect.Left + 1, glyphRect.Top + 1, glyphRect.Right - 1, glyphRect.Bottom - 1};
      DrawEdge(dc, &g, BDR_SUNKENOUTER, BF_RECT);
    } else {
      // A check mark in the text colour.
      TRect m = glyphRect;
      // The mark is drawn in a square of about 9 pixels centred in the glyph column.
      m.Inflate(-(glyphRect.Width() - 9) / 2, -(glyphRect.Height() - 9) / 2);
      canvas.Pen().SetColor(hot ? clHighlightText : (enabled ? clMenuText : clGrayText));
      // Three copies of the tick, each one pixel lower, give a stroke three pixels thick.
      for (int k = 0; k < 3; ++k) {
        canvas.MoveTo(m.Left + 1, m.Top + 3 + k);
        canvas.LineTo(m.Left + 3, m.Top + 5 + k);
        canvas.LineTo(m.Left + 8, m.Top + k);
      }
    }
  }
  if (HasGlyph(c)) DrawControlGlyph(canvas, c, glyphRect, enabled, false, hot);
  // The text area keeps a glyph-column width free at the right for the sub-menu arrow; caption and
  // shortcut share this rectangle, left- and right-aligned.
  TRect text = Rect(r.Left + glyphColumn + 3, r.Top, r.Right - glyphColumn, r.Bottom);
  TColor colour = hot ? clHighlightText : clMenuText;
  // A highlighted disabled entry is passed as enabled, so it skips the emboss and is drawn plainly
  // in the gray text colour.
  DrawText(canvas, caption, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, enabled || hot, enabled ? colour : clGrayText);
  if (c.ShortCut()) {
    DrawText(canvas, ShortCutToText(c.ShortCut()), text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX,
             enabled || hot, enabled ? colour : clGrayText);
  }
  if (c.HasSubMenu()) {
    TRect a = Rect(r.Right - glyphColumn, r.Top, r.Right - 2, r.Bottom);
    DrawArrow(canvas, a, false, enabled, hot, true);
  }
}

// An entry with a check box in front (a quick-customizing entry): the box in its own area, then the
// entry as any menu entry. In the flat look the selected entry is framed in the highlight colour
// rather than filled with it.
void DrawCheckAreaEntry(TCanvas& canvas, TgxBarItemControl& c, const TRect& r, TgxPaintState state, int glyphColumn) {
  const int area = c.CheckAreaWidth();
  TgxBarManager* m = BarPaintManagerOf(c);
  const bool flat = m && m->Style() == TgxBarManagerStyle::bmsFlat;
  const bool framed = flat && state.Selected;
  canvas.Brush().SetColor(state.Selected && !flat ? clHighlight : clMenu);
  TRect box = Rect(r.Left, r.Top, r.Left + area, r.Bottom);
  canvas.FillRect(box);
  // The box is at most 13 pixels and 2 less than both the area width and the height: area 20 and
  // height 18 give 13, height 12 gives 10.
  const int side = std::min(13, std::min(area - 2, r.Height() - 2));
  RECT check{box.Left + (area - side) / 2, box.Top + (box.Height() - side) / 2, 0, 0};
  check.right = check.left + side;
  check.bottom = check.top + side;
  DrawFrameControl(canvas.Handle(), &check, DFC_BUTTON,
                   DFCS_BUTTONCHECK | (c.CheckAreaTicked() ? DFCS_CHECKED : 0) | (flat ? DFCS_FLAT : 0) |
                       (c.Enabled() ? 0 : DFCS_INACTIVE));
  // When framed, the entry is painted unselected (menu background) and the highlight frame goes
  // over the whole row afterwards, so nothing paints over it.
  TgxPaintState rest = state;
  if (framed) rest.Selected = false;
  TRect entry = Rect(r.Left + area, r.Top, r.Right, r.Bottom);
  DrawMenuEntry(canvas, c, entry, rest, glyphColumn);
  if (framed) {
    RECT f{r.Left, r.Top, r.Right, r.Bottom};
    FrameRect(canvas.Handle(), &f, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

}  // namespace

TSize MeasureItemControl(TCanvas& canvas, TgxBarItemControl& c, TgxPaintPlace place, int itemHeight, int glyphColumn) {
  if (IsValueControl(c)) return MeasureValueControl(canvas, c, place == TgxPaintPlace::Menu, itemHeight, glyphColumn);
  TgxBarManager* m = BarPaintManagerOf(c);
  TgxSizeMetrics sm = m ? m->SizeMetricsOf() : TgxSizeMetrics{};
  std::string caption = StripAccelerator(c.Caption());
  int textWidth = canvas.TextWidth(caption);
  if (place == TgxPaintPlace::Menu) {
    // For example, text 60 and glyph column 22 give 60 + 44 + 6 = 110; a 40-wide shortcut adds 40
    // + 22 - 6, giving 166.
    int w = textWidth + 2 * glyphColumn + 6 + c.CheckAreaWidth();
    if (c.ShortCut()) w += canvas.TextWidth(ShortCutToText(c.ShortCut())) + glyphColumn - 6;
    // The flat main-menu look draws its entries with more room at the right.
    TgxBarSubMenuControl* menu = c.ItemLink() ? SubMenuOf(c.ItemLink()->Collection().BarControl()) : nullptr;
    if (menu && menu->FlatLook()) w += 9;
    // A menu entry is never shorter than the glyph column.
    return {w, std::max(itemHeight, glyphColumn)};
  }
  // The font's point size serves as the padding around a caption-only button.
  int fontPoints = std::max(1, canvas.Font().Size());
  int w = sm.ButtonWidth, h = sm.ButtonHeight;
  switch (PaintStyleOf(c, place)) {
    case TgxBarPaintStyle::psCaption: w = textWidth + fontPoints; break;
    case TgxBarPaintStyle::psCaptionGlyph: w = textWidth + sm.ButtonWidth + 4; break;
    default: break;
  }
  auto* b = ButtonOf(c.Item());
  if (b && b->ButtonStyle() == TgxBarButtonStyle::bsDropDown) w += sm.ArrowWidth;
  if (b && b->Lowered()) w += 2;
  // A sub-menu entry without a glyph takes itemHeight instead of the button height: with
  // ButtonHeight 22 and itemHeight 18 it is 18 high while other buttons are 22.
  if (c.HasSubMenu() && !HasGlyph(c)) h = std::max(itemHeight, 0);
  return {w, std::max(h, itemHeight)};
}

void DrawSeparator(TCanvas& canvas, const TRect& r, bool vertical, TColor face) {
  canvas.Brush().SetColor(face);
  canvas.FillRect(r);
  RECT rc;
  // A 2-pixel band is centred across r and kept one pixel from each end; in a 6-wide vertical
  // separator it spans Left+2 to Left+4, and the etched edge draws its dark and light lines.
  if (vertical)
    rc = {r.Left + (r.Width() - 2) / 2, r.Top + 1, r.Left + (r.Width() - 2) / 2 + 2, r.Bottom - 1};
  else
    rc = {r.Left + 1, r.Top + (r.Height() - 2) / 2, r.Right - 1, r.Top + (r.Height() - 2) / 2 + 2};
  DrawEdge(canvas.Handle(), &rc, EDGE_ETCHED, vertical ? BF_LEFT : BF_TOP);
}

void DrawItemControl(TCanvas& canvas, TgxBarItemControl& c, const TRect& r, TgxPaintPlace place, TgxPaintState state,
                     int glyphColumn) {
  // An empty rectangle or a control without an item paints nothing.
  if (r.IsEmpty() || !c.Item()) return;
  if (IsValueControl(c)) {
    DrawValueControl(canvas, c, r, place == TgxPaintPlace::Menu, state.Selected, glyphColumn);
    return;
  }
  bool enabled = c.Enabled();
  auto* button = ButtonOf(c.Item());
  bool down = button && button->Down();
  HDC dc = canvas.Handle();
  std::string caption = c.Caption();

  // Entries with a check area are handled before plain menu entries, since both have the menu
  // place.
  if (place == TgxPaintPlace::Menu && c.CheckAreaWidth() > 0) {
    DrawCheckAreaEntry(canvas, c, r, state, glyphColumn);
    return;
  }
  if (place == TgxPaintPlace::Menu) {
    DrawMenuEntry(canvas, c, r, state, glyphColumn);
    TgxBarSubMenuControl* menu = c.ItemLink() ? SubMenuOf(c.ItemLink()->Collection().BarControl()) : nullptr;
    // The split arrow strip is drawn only for a drop-down button inside a sub-menu control, whose
    // SplitArrowWidth sets its width.
    if (button && button->ButtonStyle() == TgxBarButtonStyle::bsDropDown && menu) {
      // The arrow strip, set off by a line, sunken while its menu is open.
      const TRect strip = Rect(r.Right - menu->SplitArrowWidth(), r.Top, r.Right, r.Bottom);
      auto* bc = c.AsButtonControl();
      RECT e{strip.Left, strip.Top, strip.Right, strip.Bottom};
      if (bc && bc->DropDownPressed) DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
      else DrawEdge(dc, &e, EDGE_ETCHED, BF_LEFT);
      DrawArrow(canvas, Rect(strip.Left + 1, strip.Top, strip.Right, strip.Bottom), false,
                enabled && button->DropDownEnabled(), state.Selected, true);
    }
    return;
  }

  // Toolbar entries.
  canvas.Brush().SetColor(state.Face);
  canvas.FillRect(r);
  // A checked-style button takes its sunken look from Down rather than DrawnPressed.
  bool pressedLook = state.Pressed || state.Open || (c.DrawnPressed() && !(button && button->ButtonStyle() == TgxBarButtonStyle::bsChecked));
  TRect face = r;
  TgxBarManager* m = BarPaintManagerOf(c);
  // The arrow part is removed from the bottom of a rotated button and from the right of any other.
  int arrow = button && button->ButtonStyle() == TgxBarButtonStyle::bsDropDown && m ? m->SizeMetricsOf().ArrowWidth : 0;
  bool rotated = place == TgxPaintPlace::RotatedToolbar;
  if (rotated)
    face.Bottom -= arrow;
  else
    face.Right -= arrow;
  RECT fc{face.Left, face.Top, face.Right, face.Bottom};
  // A down button that is not being pressed is filled with the pattern brush, inside its one-pixel
  // border.
  if (down && !pressedLook) {
    TSelectedObject pattern(dc, BarPatternBrush());
    PatBlt(dc, face.Left + 1, face.Top + 1, face.Width() - 2, face.Height() - 2, PATCOPY);
  }
  // The border is sunken when pressed or down, raised when selected and enabled, and otherwise
  // left flat.
  if (pressedLook || down)
    DrawEdge(dc, &fc, BDR_SUNKENOUTER, BF_RECT);
  else if (state.Selected && enabled)
    DrawEdge(dc, &fc, BDR_RAISEDINNER, BF_RECT);
  // The content shifts one pixel down and right whenever the face is sunken.
  bool shift = pressedLook || down;
  switch (PaintStyleOf(c, place)) {
    case TgxBarPaintStyle::psCaption: {
      TRect t = face;
      if (shift) t.Offset(1, 1);
      if (rotated)
        DrawRotatedText(canvas, caption, t, enabled, clBtnText);
      else
        DrawText(canvas, caption, t, DT_SINGLELINE | DT_VCENTER | DT_CENTER, enabled, clBtnText);
      break;
    }
    case TgxBarPaintStyle::psCaptionGlyph: {
      int bw = m ? m->SizeMetricsOf().ButtonWidth : 22;
      if (rotated) {
        // The glyph at the top, the caption running down below it.
        DrawControlGlyph(canvas, c, Rect(face.Left, face.Top, face.Right, face.Top + bw), enabled, shift, state.Selected);
        TRect t = Rect(face.Left, face.Top + bw, face.Right, face.Bottom);
        if (shift) t.Offset(1, 1);
        DrawRotatedText(canvas, caption, t, enabled, clBtnText);
        break;
      }
      DrawControlGlyph(canvas, c, Rect(face.Left, face.Top, face.Left + bw, face.Bottom), enabled, shift, state.Selected);
      TRect t = Rect(face.Left + bw, face.Top, face.Right, face.Bottom);
      if (shift) t.Offset(1, 1);
      DrawText(canvas, caption, t, DT_SINGLELINE | DT_VCENTER | DT_LEFT, enabled, clBtnText);
      break;
    }
    // psStandard with a glyph, and any other style, show the glyph alone, centred in the face.
    default: DrawControlGlyph(canvas, c, face, enabled, shift, state.Selected); break;
  }
  if (arrow) {
    // The arrow area is what r keeps beyond the face, below it or right of it.
    TRect a = rotated ? Rect(r.Left, face.Bottom, r.Right, r.Bottom) : Rect(face.Right, r.Top, r.Right, r.Bottom);
    RECT ac{a.Left, a.Top, a.Right, a.Bottom};
    auto* bc = ButtonControlOf(&c);
    bool stripPressed = bc && bc->DropDownPressed;
    if (stripPressed)
      DrawEdge(dc, &ac, BDR_SUNKENOUTER, BF_RECT);
    else if (state.Selected && enabled)
      DrawEdge(dc, &ac, BDR_RAISEDINNER, BF_RECT);
    if (stripPressed) a.Offset(1, 1);
    DrawArrow(canvas, a, true, enabled && button->DropDownEnabled(), false);
  }
}

void DrawCustomizingFrame(TCanvas& canvas, const TRect& r, bool inverted) {
  HDC dc = canvas.Handle();
  if (inverted) {
    // Two nested outlines that invert what lies under them, the outer one a pixel short at the
    // right and at the bottom.
    RECT f{r.Left, r.Top, r.Right - 1, r.Bottom - 1};
    // R2_NOT ignores the pen's colour and inverts the pixels, and the null brush leaves the inside
    // untouched.
    int oldRop = SetROP2(dc, R2_NOT);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Two outlines, each one pixel inside the last, make a frame two pixels wide.
    for (int i = 0; i < 2; ++i) {
      Rectangle(dc, f.left, f.top, f.right, f.bottom);
      InflateRect(&f, -1, -1);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    SetROP2(dc, oldRop);
    return;
  }
  // In the plain look, two nested one-pixel FrameRect calls draw the same two-pixel frame in the
  // window-text colour.
  RECT f{r.Left, r.Top, r.Right, r.Bottom};
  HBRUSH text = GetSysColorBrush(COLOR_WINDOWTEXT);
  FrameRect(dc, &f, text);
  InflateRect(&f, -1, -1);
  FrameRect(dc, &f, text);
}
