/*
 * Draws the tree list's small parts on a device context: header, band and indicator buttons, cell,
 * preview and footer texts, tree glyphs, the sort arrow and a masked bitmap copy. Shared state
 * lives at file scope: the indicator image list built on first use, the three 12 x 12 bitmaps made
 * by CreateGlyphBitmaps, a screen context for measuring, and a reference-counted checkerboard
 * brush. The buffered drawers paint into a work bitmap at (0, 0), which SetBitmapSize grows but
 * never shrinks, and copy it to the target in one BitBlt. Every text passes through DrawCellTextOf
 * or CellTextExtent, which widen the program's narrow text first. TgxDragImage wraps the system's
 * image-list drag calls in this order: Begin, then MoveTo (whose first call shows the image), Show
 * to hide or show it again, and End.
 */
#include "grids/TreeListPaint.h"

#include <algorithm>
#include <memory>

#include "classlib/AnsiText.h"
#include "classlib/Application.h"
#include "classlib/WinGuards.h"

namespace {

RECT ToRECT(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
TRect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Maps the alignment to a DrawText flag; any value other than right or centre falls back to
// DT_LEFT.
UINT AlignFlag(TAlignment a) {
  switch (a) {
    case TAlignment::taRightJustify: return DT_RIGHT;
    case TAlignment::taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

// Built once by IndicatorGlyphs and kept until the program ends.
std::unique_ptr<TImageList> glyphList;
// Allocated together by CreateGlyphBitmaps; index 0 is only sized, while 1 and 2 hold the drawn
// state glyphs.
std::unique_ptr<TBitmap> sharedBitmaps[3];
// The shared brush exists only while checkerUsers is above zero; each acquire adds one holder and
// each release removes one.
HBRUSH checkerBrush = nullptr;
int checkerUsers = 0;

// Paints a 12 x 12 box in the button face with the given edge; BF_ADJUST shrinks r to the area
// inside the edge. The check is drawn twice, the second time one pixel lower, for a two-pixel
// stroke.
void DrawGlyphBox(TBitmap& b, UINT edge, bool mark) {
  b.SetSize(12, 12);
  HDC dc = b.Canvas().Handle();
  RECT r{0, 0, 12, 12};
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, edge, BF_RECT | BF_ADJUST);
  if (mark) {
    // A small check inside the sunken box.
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
    TSelectedObject sel(dc, pen.Get());
    const POINT pts[] = {{3, 5}, {5, 7}, {9, 3}};
    Polyline(dc, pts, 3);
    const POINT pts2[] = {{3, 6}, {5, 8}, {9, 4}};
    Polyline(dc, pts2, 3);
  }
  b.Canvas().Refresh();
}

}  // namespace

TCustomImageList& IndicatorGlyphs() {
  // The list's image size is taken from the first bitmap, so that bitmap is loaded before the list
  // is made, and the other four follow.
  if (!glyphList) {
    static const char* const names[] = {"GXGRID_ARROW", "GXGRID_EDIT", "GXGRID_INSERT", "GXGRID_MULTIDOT",
                                        "GXGRID_MULTIARROW"};
    HINSTANCE instance = GetModuleHandleA(nullptr);
    TBitmap first;
    first.LoadFromResourceName(instance, names[0]);
    auto list = std::make_unique<TImageList>(nullptr, first.Width(), first.Height());
    // White pixels form the mask, so the background shows through them wherever the glyph is
    // drawn.
    list->AddMasked(first, clWhite);
    for (int i = 1; i < 5; ++i) {
      TBitmap b;
      b.LoadFromResourceName(instance, names[i]);
      list->AddMasked(b, clWhite);
    }
    // glyphList is set only after all five bitmaps are added; a throw on the way leaves it empty
    // for the next call.
    glyphList = std::move(list);
  }
  return *glyphList;
}

void CreateGlyphBitmaps() {
  // Bitmaps that already exist are reused and only redrawn, so references handed out by
  // SharedGlyphBitmap stay valid after a system colour change.
  for (auto& b : sharedBitmaps)
    if (!b) b = std::make_unique<TBitmap>();
  sharedBitmaps[0]->SetSize(12, 12);
  DrawGlyphBox(*sharedBitmaps[1], EDGE_RAISED, false);
  DrawGlyphBox(*sharedBitmaps[2], EDGE_SUNKEN, true);
}

TBitmap& SharedGlyphBitmap(int Index) {
  // Index 1 stands for all three, since CreateGlyphBitmaps fills them together.
  if (!sharedBitmaps[1]) CreateGlyphBitmaps();
  // An index out of range is clamped: -1 gives the work bitmap 0, and 5 gives glyph 2.
  return *sharedBitmaps[std::clamp(Index, 0, 2)];
}

HDC MeasureDC() {
  // Made on the first call with the screen as its model and kept for the rest of the program;
  // callers select their own font into it.
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

void RegisterTreeListCursors() {
  static bool done = false;
  if (done) return;
  // Set before loading, so a load that fails is not tried again on a later call.
  done = true;
  static const struct {
    TCursor id;
    const char* name;
  } cursors[] = {{crGxTlDelete, "GXTLDELETECURSOR"},        {crGxTlPanFull, "GXTL_FULLSCROLLCURSOR"},
                 {crGxTlPanFull - 1, "GXTL_HORSCROLLCURSOR"},  {crGxTlPanFull - 2, "GXTL_VERSCROLLCURSOR"},
                 {crGxTlPanFull - 3, "GXTL_UPSCROLLCURSOR"},   {crGxTlPanFull - 4, "GXTL_RIGHTSCROLLCURSOR"},
                 {crGxTlPanFull - 5, "GXTL_DOWNSCROLLCURSOR"}, {crGxTlPanFull - 6, "GXTL_LEFTSCROLLCURSOR"}};
  for (const auto& c : cursors) {
    HCURSOR h = LoadCursorA(GetModuleHandleA(nullptr), c.name);
    // A cursor missing from the resources leaves its id unregistered.
    if (h) Screen->SetCursors(c.id, h);
  }
}

void DrawCellTextOf(HDC DC, const std::string& Text, RECT& R, UINT Flags) {
  const std::wstring w = FromAnsi(Text);
  // With DT_MODIFYSTRING, DrawText may write the shortened text back into the buffer; w is a const
  // temporary, so the flag is cleared. R is still updated, and callers that use DT_CALCRECT read
  // it back.
  DrawTextW(DC, w.c_str(), static_cast<int>(w.size()), &R, Flags & ~static_cast<UINT>(DT_MODIFYSTRING));
}

SIZE CellTextExtent(HDC DC, const std::string& Text) {
  const std::wstring w = FromAnsi(Text);
  SIZE size{};
  GetTextExtentPoint32W(DC, w.c_str(), static_cast<int>(w.size()), &size);
  return size;
}

int LineCount(const std::string& Text, int Width, int LineHeight, const TFont& Font, int MaxLines) {
  if (Text.empty() || MaxLines < 1) return 0;
  LineHeight = std::max(1, LineHeight);
  HDC dc = MeasureDC();
  TSelectedObject font(dc, Font.Handle());
  // DT_CALCRECT keeps left, top and width and moves the bottom down to the wrapped height; a zero
  // or negative width is raised to 1 so the text still wraps.
  RECT r{0, 0, std::max(1, Width), LineHeight};
  DrawCellTextOf(dc, Text, r, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  // Counts whole lines of the measured height, at least 1 and at most MaxLines: a 48-pixel result
  // with LineHeight 16 and MaxLines 2 gives min(2, 3) = 2.
  return std::min(MaxLines, std::max(1, static_cast<int>((r.bottom - r.top) / LineHeight)));
}

void DrawCenteredImage(TCanvas& Canvas, const TRect& R, TCustomImageList* Images, int Index) {
  if (!Images || Index < 0 || Index >= Images->Count()) return;
  // An odd spare pixel goes before the image: R from 0 to 20 and a 15-wide image give x = 3, which
  // leaves 3 pixels before it and 2 after.
  int x = (R.Left + R.Right - Images->Width() + 1) / 2;
  int y = (R.Top + R.Bottom - Images->Height() + 1) / 2;
  Images->Draw(Canvas, x, y, Index);
}

void DrawCenteredGraphic(TCanvas& Canvas, const TRect& R, TBitmap& Graphic) {
  if (Graphic.Empty()) return;
  int x = (R.Left + R.Right - Graphic.Width() + 1) / 2;
  int y = (R.Top + R.Bottom - Graphic.Height() + 1) / 2;
  Canvas.Draw(x, y, Graphic);
}

void DrawStateGlyph(TCanvas& Canvas, const TRect& R, bool First) {
  // First selects the raised empty box; otherwise the sunken box with the check is drawn.
  DrawCenteredGraphic(Canvas, R, SharedGlyphBitmap(First ? 1 : 2));
}

void DrawArrowGlyph(HDC DC, const TRect& R, bool Up) {
  int cx = (R.Left + R.Right) / 2, cy = (R.Top + R.Bottom) / 2;
  // The triangle spans 8 pixels across and 7 down around the centre: R from 0 to 16 by 0 to 20
  // gives cx 8, cy 10, l 4, t 7, r 12, b 14.
  int l = cx - 4, t = cy - 3, r = cx + 4, b = cy + 4;
  TGdiObject<HPEN> shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  TGdiObject<HPEN> light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  TSelectedObject sel(DC, shadow.Get());
  if (Up) {
    // Apex at the top: the left slope in shadow, the right slope and the base lit.
    const POINT left[] = {{cx, t}, {l, b}};
    Polyline(DC, left, 2);
    // Each slope is drawn a second time one pixel further out, giving a two-pixel line.
    const POINT left2[] = {{cx - 1, t}, {l - 1, b}};
    Polyline(DC, left2, 2);
    SelectObject(DC, light.Get());
    const POINT right[] = {{cx, t}, {r, b}, {l, b}};
    Polyline(DC, right, 3);
    const POINT right2[] = {{cx + 1, t}, {r + 1, b}};
    Polyline(DC, right2, 2);
  } else {
    // Apex at the bottom: the top edge and the left slope in shadow, the right slope lit.
    const POINT top[] = {{r, t}, {l, t}, {cx, b}};
    Polyline(DC, top, 3);
    const POINT top2[] = {{l - 1, t}, {cx - 1, b}};
    Polyline(DC, top2, 2);
    SelectObject(DC, light.Get());
    const POINT right[] = {{r, t}, {cx, b}};
    Polyline(DC, right, 2);
    const POINT right2[] = {{r + 1, t}, {cx + 1, b}};
    Polyline(DC, right2, 2);
  }
}

// R comes back as the area inside the edges: BF_ADJUST shrinks r with each DrawEdge, and the fill
// covers only that inner part, so the edges stay visible.
void DrawButtonFrame(HDC DC, TRect& R, HBRUSH Brush, unsigned Style, bool Pressed, bool Flat) {
  RECT r = ToRECT(R);
  if (!Flat) {
    if (Pressed) {
      DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    } else {
      // The raised outer edge goes only on the bottom and right; the raised inner edge then goes
      // round all four sides.
      DrawEdge(DC, &r, BDR_RAISEDOUTER, BF_BOTTOMRIGHT | BF_ADJUST);
      DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
    }
  } else if (Pressed) {
    DrawEdge(DC, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  } else {
    // Thin edges on the chosen sides, leaving a gap at top and bottom between neighbours.
    RECT e = r;
    // At an end without bfsFirst or bfsLast the edge is pulled in 2 pixels, and 1 pixel with them:
    // in a cell from top 0 to bottom 20 that is neither first nor last, e runs from 2 to 18.
    e.top += (Style & bfsFirst) ? 1 : 2;
    e.bottom -= (Style & bfsLast) ? 1 : 2;
    UINT sides = 0;
    if (Style & bfsLeft) sides |= BF_LEFT;
    if (Style & bfsRight) sides |= BF_RIGHT;
    if (Style & bfsTop) sides |= BF_TOP;
    if (Style & bfsBottom) sides |= BF_BOTTOM;
    // The whole cell is filled before the thin edges are drawn, so the gaps at the ends show the
    // brush.
    FillRect(DC, &r, Brush ? Brush : GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(DC, &e, BDR_RAISEDINNER, sides);
    // The flat inner area is R less 2 pixels on the left and right and 1 pixel at the top and
    // bottom, whichever sides got an edge.
    InflateRect(&r, -2, -1);
    R = FromRECT(r);
    return;
  }
  FillRect(DC, &r, Brush ? Brush : GetSysColorBrush(COLOR_BTNFACE));
  R = FromRECT(r);
}

void InvertSelection(HDC DC, const TRect& R, bool Selected, bool Focused) {
  // DSTINVERT reads no source, so no source context is passed.
  if (Selected && Focused) BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), nullptr, 0, 0, DSTINVERT);
}

void DrawHeaderCell(HDC DC, const TRect& R, const TgxHeaderCell& Cell) {
  TRect inner = R;
  DrawButtonFrame(DC, inner, Cell.Brush, Cell.Style, Cell.Pressed, Cell.Flat);
  TRect text = inner;
  // One pixel of padding inside the frame; the first flat cell of a row moves its content a
  // further 3 pixels right.
  text.Inflate(-1, -1);
  if (Cell.Flat && (Cell.Style & bfsFirst)) text.Left += 3;
  // The arrow takes a 16-pixel strip at the right only when more than 16 pixels are left; Sorted 2
  // draws it pointing up and 1 pointing down.
  if (Cell.Sorted != 0 && text.Width() > 16) {
    TRect arrow{text.Right - 16, text.Top, text.Right, text.Bottom};
    DrawArrowGlyph(DC, arrow, Cell.Sorted == 2);
    text.Right -= 16;
  }
  if (Cell.Glyph && !Cell.Glyph->Empty()) {
    int y = (text.Top + text.Bottom - Cell.Glyph->Height()) / 2;
    // The glyph is cut to the width that is left, but text.Left still moves past the whole glyph,
    // which can leave the text area empty and end the draw at the next check.
    int w = std::min(Cell.Glyph->Width(), std::max(0, text.Width()));
    if (w > 0) DrawTransparentBitmap(DC, text.Left + 1, y, {0, 0, w, Cell.Glyph->Height()}, *Cell.Glyph);
    text.Left += Cell.Glyph->Width() + 3;
  }
  if (text.IsEmpty() || Cell.Text.empty()) return;
  // The saved state puts back the font, background mode and text colour changed below once it goes
  // out of scope.
  TSavedDC saved(DC);
  TSelectedObject font(DC, Cell.Font);
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Cell.TextColor));
  RECT r = ToRECT(text);
  UINT flags = AlignFlag(Cell.Alignment) | DT_NOPREFIX | DT_END_ELLIPSIS |
               (Cell.MultiLine ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER));
  DrawCellTextOf(DC, Cell.Text, r, flags);
}

void DrawHeaderCellBuffered(HDC DC, const TRect& R, const TgxHeaderCell& Cell, TBitmap& Work) {
  if (R.IsEmpty()) return;
  // The work bitmap is only ever grown, so only its top-left R.Width() x R.Height() part is drawn
  // and copied.
  SetBitmapSize(Work, R.Width(), R.Height());
  HDC work = Work.Canvas().Handle();
  TRect local{0, 0, R.Width(), R.Height()};
  DrawHeaderCell(work, local, Cell);
  // A header that is both pressed and focused shows inverted.
  if (Cell.Focused && Cell.Pressed) InvertSelection(work, local, true, true);
  BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), work, 0, 0, SRCCOPY);
}

void DrawIndicatorCell(HDC DC, const TRect& R, int Kind, bool Flat, TBitmap& Work, HBRUSH Brush) {
  if (R.IsEmpty()) return;
  SetBitmapSize(Work, R.Width(), R.Height());
  HDC work = Work.Canvas().Handle();
  TRect inner{0, 0, R.Width(), R.Height()};
  DrawButtonFrame(work, inner, Brush, bfsAll, false, Flat);
  // Kinds 1 to 5 draw glyphs 0 to 4, centred in the frame's inner area; any other kind leaves only
  // the frame.
  if (Kind >= 1 && Kind <= 5) {
    TCustomImageList& glyphs = IndicatorGlyphs();
    int x = (inner.Left + inner.Right - glyphs.Width() + 1) / 2;
    int y = (inner.Top + inner.Bottom - glyphs.Height() + 1) / 2;
    ImageList_Draw(glyphs.Handle(), Kind - 1, work, x, y, ILD_TRANSPARENT);
  }
  BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), work, 0, 0, SRCCOPY);
}

namespace {
UINT CellFlags(const TgxCellText& p) {
  // A non-zero CustomFlags replaces every flag, alignment and ellipsis included.
  if (p.CustomFlags) return p.CustomFlags;
  UINT flags = AlignFlag(p.Alignment) | DT_NOPREFIX;
  // A wrapped text shows no half line at the bottom.
  flags |= p.MultiLine ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE;
  if (p.EndEllipsis) flags |= DT_END_ELLIPSIS;
  return flags;
}

void CellTextAt(HDC dc, const TRect& r, const TgxCellText& p, const std::string& text) {
  RECT rr = ToRECT(r);
  // The whole cell is filled first. The text then goes inside a margin of 2 pixels left and right
  // and VertMargin above and below; when the margins leave nothing, only the fill is drawn.
  FillRect(dc, &rr, p.Brush ? p.Brush : GetSysColorBrush(COLOR_WINDOW));
  TSavedDC saved(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(p.TextColor));
  TSelectedObject font(dc, p.Font);
  InflateRect(&rr, -2, -p.VertMargin);
  if (rr.right > rr.left && rr.bottom > rr.top)
    DrawCellTextOf(dc, text, rr, CellFlags(p));
}
}  // namespace

void DrawCellTextRect(HDC DC, const TRect& R, const TgxCellText& Params, const std::string& Text) {
  CellTextAt(DC, R, Params, Text);
}

void PaintCellText(HDC DC, const TRect& R, const TgxCellText& Params, const std::string& Text) {
  if (R.IsEmpty()) return;
  COLORREF color = ColorToRGB(Params.Color);
  // The single-call path needs a colour the context shows unchanged, because ETO_OPAQUE fills with
  // the nearest solid colour, and for a dithered colour that would differ from the brush used
  // elsewhere.
  bool pure = GetNearestColor(DC, color) == color;
  // Only plain single-line cells take this path: ExtTextOut fills the cell and writes the text in
  // one call, with no wrapping and no ellipsis.
  if (pure && Params.CustomFlags == 0 && !Params.MultiLine && !Params.EndEllipsis) {
    TSavedDC saved(DC);
    TSelectedObject font(DC, Params.Font);
    SetBkColor(DC, color);
    SetTextColor(DC, ColorToRGB(Params.TextColor));
    const std::wstring wide = FromAnsi(Text);
    SIZE size{};
    GetTextExtentPoint32W(DC, wide.c_str(), static_cast<int>(wide.size()), &size);
    int x;
    switch (Params.Alignment) {
      // x follows from the text width: R from 10 to 110 and a 40-pixel text give 68 when
      // right-aligned, 60 when centred and 12 when left-aligned.
      case TAlignment::taRightJustify: x = R.Right - size.cx - 2; break;
      case TAlignment::taCenter: x = (R.Left + R.Right - size.cx) / 2; break;
      default: x = R.Left + 2; break;
    }
    // Flat cells place the text one pixel lower.
    int y = R.Top + (Params.Flat ? 2 : 1);
    // The opaque fill covers R less 2 pixels on each side; the max keeps a cell narrower than 4
    // pixels from getting a negative width.
    RECT inner{R.Left + 2, R.Top, std::max(R.Left + 2, R.Right - 2), R.Bottom};
    ExtTextOutW(DC, x, y, ETO_CLIPPED | ETO_OPAQUE, &inner, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
    HBRUSH brush = Params.Brush ? Params.Brush : GetSysColorBrush(COLOR_WINDOW);
    // The two 2-pixel margins outside the opaque area are filled with the cell brush.
    RECT left{R.Left, R.Top, std::min(R.Right, R.Left + 2), R.Bottom};
    RECT right{std::max(R.Left, R.Right - 2), R.Top, R.Right, R.Bottom};
    FillRect(DC, &left, brush);
    FillRect(DC, &right, brush);
    return;
  }
  if (!Params.Work) {
    CellTextAt(DC, R, Params, Text);
    return;
  }
  // With a work bitmap, the cell is drawn at (0, 0) there and copied in one blit, against flicker.
  SetBitmapSize(*Params.Work, R.Width(), R.Height());
  HDC work = Params.Work->Canvas().Handle();
  CellTextAt(work, {0, 0, R.Width(), R.Height()}, Params, Text);
  BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), work, 0, 0, SRCCOPY);
}

void DrawFooterCellText(HDC DC, const TRect& R, const TgxCellText& Params, int Offset, const std::string& Text) {
  if (R.IsEmpty()) return;
  // Fills the footer cell, then insets the text area by 1 pixel on each side and shifts it down by
  // Offset before drawing.
  auto draw = [&](HDC dc, TRect r) {
    RECT rr = ToRECT(r);
    FillRect(dc, &rr, Params.Brush ? Params.Brush : GetSysColorBrush(COLOR_BTNFACE));
    InflateRect(&rr, -1, -1);
    OffsetRect(&rr, 0, Offset);
    TSavedDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Params.TextColor));
    TSelectedObject font(dc, Params.Font);
    DrawCellTextOf(dc, Text, rr, CellFlags(Params));
  };
  if (!Params.Work) {
    draw(DC, R);
    return;
  }
  SetBitmapSize(*Params.Work, R.Width(), R.Height());
  HDC work = Params.Work->Canvas().Handle();
  draw(work, {0, 0, R.Width(), R.Height()});
  BitBlt(DC, R.Left, R.Top, R.Width(), R.Height(), work, 0, 0, SRCCOPY);
}

void DrawFocusRectangle(HDC DC, const TRect& R) {
  TSavedDC saved(DC);
  // DrawFocusRect mixes its dots with the target using these two colours, so setting them makes
  // the mark look the same whatever colours the caller left selected; a second call on the same
  // rectangle removes the mark.
  SetBkColor(DC, RGB(255, 255, 255));
  SetTextColor(DC, RGB(0, 0, 0));
  RECT r = ToRECT(R);
  DrawFocusRect(DC, &r);
}

void DrawInvertedFrame(HDC DC, const TRect& R) {
  int w = R.Width(), h = R.Height();
  if (w <= 0 || h <= 0) return;
  // The top row spans the full width, the bottom row is drawn only when h > 1, and the sides cover
  // only the h - 2 pixels in between, so no pixel is inverted twice. For w = 5 and h = 3 that
  // gives two 5-pixel rows and two 1-pixel sides.
  PatBlt(DC, R.Left, R.Top, w, 1, DSTINVERT);
  if (h > 1) PatBlt(DC, R.Left, R.Bottom - 1, w, 1, DSTINVERT);
  if (h > 2) {
    PatBlt(DC, R.Left, R.Top + 1, 1, h - 2, DSTINVERT);
    if (w > 1) PatBlt(DC, R.Right - 1, R.Top + 1, 1, h - 2, DSTINVERT);
  }
}

void DrawTransparentBitmap(HDC DC, int X, int Y, const TRect& R, TBitmap& Bitmap) {
  int w = R.Width(), h = R.Height();
  if (Bitmap.Empty() || w <= 0 || h <= 0) return;
  // The bitmap stays in its own canvas's context (a bitmap can be in one context at a time).
  HDC src = Bitmap.Canvas().Handle();
  TMemoryDC maskDC(CreateCompatibleDC(DC)), picDC(CreateCompatibleDC(DC)), workDC(CreateCompatibleDC(DC));
  // The bottom-left pixel of the part R sets the colour treated as transparent.
  COLORREF background = GetPixel(src, R.Left, R.Bottom - 1);
  // SetBkColor below changes the source canvas's context; its saved state puts the old colour back
  // on return.
  TSavedDC srcState(src);
  // Mask: 1 where the picture shows its background.
  TGdiObject<HBITMAP> mask(CreateBitmap(w, h, 1, 1, nullptr));
  TSelectedObject maskSel(maskDC.Get(), mask.Get());
  SetBkColor(src, background);
  // A copy from colour to monochrome sets a pixel to 1 where it matches the source's background
  // colour and to 0 everywhere else.
  BitBlt(maskDC.Get(), 0, 0, w, h, src, R.Left, R.Top, SRCCOPY);
  // The target under the picture with the picture's place cleared.
  TGdiObject<HBITMAP> work(CreateCompatibleBitmap(DC, w, h));
  TSelectedObject workSel(workDC.Get(), work.Get());
  BitBlt(workDC.Get(), 0, 0, w, h, DC, X, Y, SRCCOPY);
  // From a monochrome source, 1 bits take the background colour and 0 bits the text colour. With
  // white and black here, the AND keeps the target under the transparent pixels and clears it
  // under the picture.
  SetBkColor(workDC.Get(), RGB(255, 255, 255));
  SetTextColor(workDC.Get(), RGB(0, 0, 0));
  BitBlt(workDC.Get(), 0, 0, w, h, maskDC.Get(), 0, 0, SRCAND);
  // The picture with its background cleared, laid over it.
  TGdiObject<HBITMAP> pic(CreateCompatibleBitmap(DC, w, h));
  TSelectedObject picSel(picDC.Get(), pic.Get());
  BitBlt(picDC.Get(), 0, 0, w, h, src, R.Left, R.Top, SRCCOPY);
  SetBkColor(picDC.Get(), RGB(255, 255, 255));
  SetTextColor(picDC.Get(), RGB(0, 0, 0));
  // The inverted mask clears the picture's background pixels, so OR-ing the picture onto the work
  // copy fills exactly the cleared place.
  BitBlt(picDC.Get(), 0, 0, w, h, maskDC.Get(), 0, 0, 0x00220326);  // D and not S
  BitBlt(workDC.Get(), 0, 0, w, h, picDC.Get(), 0, 0, SRCPAINT);
  // Only the finished result reaches DC, in one copy.
  BitBlt(DC, X, Y, w, h, workDC.Get(), 0, 0, SRCCOPY);
}

void SetBitmapSize(TBitmap& Bitmap, int W, int H) {
  // Never shrinks: a 30 x 20 bitmap asked for 25 x 40 becomes 30 x 40, and asked for 20 x 10 it
  // stays as it is.
  if (W > Bitmap.Width() || H > Bitmap.Height())
    Bitmap.SetSize(std::max(W, Bitmap.Width()), std::max(H, Bitmap.Height()));
}

HBRUSH AcquireCheckerboardBrush() {
  // The brush is made on the first acquire only; later acquires share it.
  if (checkerUsers++ == 0) {
    // Black where row and column have the same parity; a set bit is white.
    const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    TGdiObject<HBITMAP> bitmap(CreateBitmap(8, 8, 1, 1, rows));
    checkerBrush = CreatePatternBrush(bitmap.Get());
  }
  return checkerBrush;
}

void ReleaseCheckerboardBrush() {
  // A release with no holder is ignored, so the count cannot go below zero.
  if (checkerUsers == 0) return;
  if (--checkerUsers == 0) {
    DeleteObject(checkerBrush);
    checkerBrush = nullptr;
  }
}

// ---- Drag images ----

bool TgxDragImage::Begin(HBITMAP Bitmap, int W, int H, TPoint HotSpot, HWND Lock) {
  // A new Begin first ends any drag still running.
  End();
  if (!Bitmap || W <= 0 || H <= 0) return false;
  // A list holding one image at the bitmap's size; ImageList_Add copies the image in, so the
  // caller keeps its own bitmap.
  HIMAGELIST list = ImageList_Create(W, H, ILC_COLOR24, 1, 1);
  if (!list) return false;
  // Any failure here destroys the list and leaves the object inactive.
  if (ImageList_Add(list, Bitmap, nullptr) < 0 || !ImageList_BeginDrag(list, 0, HotSpot.X, HotSpot.Y)) {
    ImageList_Destroy(list);
    return false;
  }
  list_ = list;
  lock_ = Lock;
  hotSpot_ = HotSpot;
  width_ = W;
  height_ = H;
  offset_ = {0, 0};
  return true;
}

void TgxDragImage::MoveTo(TPoint Screen) {
  // Does nothing before Begin, or once the lock window is gone.
  if (!list_ || !IsWindow(lock_)) return;
  last_ = Screen;
  // Positions count from the lock window's top-left corner, frame included.
  RECT w;
  GetWindowRect(lock_, &w);
  // ImageList_DragEnter and ImageList_DragMove take positions relative to the window's top-left
  // corner, frame included; offset_ moves the image away from the pointer.
  const int x = Screen.X + offset_.X - w.left, y = Screen.Y + offset_.Y - w.top;
  if (!entered_) {
    // The first move enters the drag and shows the image; if entering fails, the next move tries
    // again.
    if (ImageList_DragEnter(lock_, x, y)) entered_ = shown_ = true;
  } else {
    // While hidden only the place is kept.
    ImageList_DragMove(x, y);
  }
}

void TgxDragImage::Show(bool Value) {
  // Has no effect before the first MoveTo, or when the image is already in the wanted state.
  if (!entered_ || Value == shown_) return;
  ImageList_DragShowNolock(Value);
  shown_ = Value;
}

void TgxDragImage::SetOffset(TPoint Value) {
  if (Value.X == offset_.X && Value.Y == offset_.Y) return;
  offset_ = Value;
  // The new offset shows at once, at the last pointer point.
  if (entered_) MoveTo(last_);
}

void TgxDragImage::End() {
  if (!list_) return;
  // The window is left only if it was entered and still exists; after that the drag is ended and
  // then the list destroyed.
  if (entered_ && IsWindow(lock_)) ImageList_DragLeave(lock_);
  ImageList_EndDrag();
  ImageList_Destroy(list_);
  list_ = nullptr;
  lock_ = nullptr;
  entered_ = shown_ = false;
}
