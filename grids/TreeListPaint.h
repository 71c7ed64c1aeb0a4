// Drawing primitives of the tree list: the indicator glyphs and the two state glyphs, wrapped-text
// line counts, header, band, indicator and cell pieces, the masked blit and the checkerboard brush.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "classlib/Graphics.h"
#include "classlib/ImgList.h"
#include "classlib/StdCtrls.h"
#include "classlib/Types.h"

// Screen cursor id of the cursor shown while a header or band is dragged off to be hidden.
constexpr TCursor crGxTlDelete = -1124;
// The panning cursors: -1126 both directions, -1127 horizontal, -1128 vertical, then up, right, down
// and left (-1129 to -1132).
constexpr TCursor crGxTlPanFull = -1126;

// The indicator glyphs, indexes 0 to 4: arrow, edit, insert, multi-dot, multi-arrow. Built on first
// use from the bitmap resources; white is transparent. Their size is that of the first one.
TCustomImageList& IndicatorGlyphs();
// The shared 12 x 12 bitmaps: index 0 is the work bitmap of drag images, 1 and 2 the state glyphs of
// the node rows, drawn with 3-D edges. Made by the first tree; drawn again by every call (a tree
// calls it after a system colour change). The checkerboard brush below is a two-colour pattern that
// takes the context's colours, so it needs no such renewal.
void CreateGlyphBitmaps();
TBitmap& SharedGlyphBitmap(int Index);
// A device context of the screen kept for measuring text.
HDC MeasureDC();
// Loads the delete and panning cursors into the screen's cursor table (once).
void RegisterTreeListCursors();

// The cells' texts are in the program's code page and are drawn as its characters: through the
// system's wide calls, as the editor draws the sheet, since the narrow calls of GDI read the bytes in
// the code page of the font's character set (a UTF-8 "é" would show as two characters).
void DrawCellTextOf(HDC DC, const std::string& Text, RECT& R, UINT Flags);
SIZE CellTextExtent(HDC DC, const std::string& Text);

// Lines that Text needs when wrapped to Width in Font, at most MaxLines: 0 for an empty text or
// MaxLines below 1. LineHeight is a measured text height (at least 1).
int LineCount(const std::string& Text, int Width, int LineHeight, const TFont& Font, int MaxLines);
inline bool IsPointRect(const TRect& R) { return R.Left == R.Right && R.Top == R.Bottom; }
inline int MaxInt(int A, int B) { return A > B ? A : B; }

// Image Index centred in R; nothing for a missing list or an index out of range.
void DrawCenteredImage(TCanvas& Canvas, const TRect& R, TCustomImageList* Images, int Index);
void DrawCenteredGraphic(TCanvas& Canvas, const TRect& R, TBitmap& Graphic);
void DrawStateGlyph(TCanvas& Canvas, const TRect& R, bool First);
// The small 3-D arrow of a sorted header, centred in R.
void DrawArrowGlyph(HDC DC, const TRect& R, bool Up);

// Which sides of a flat button frame get an edge, and whether the cell starts or ends its row.
enum TgxButtonFrameStyle : unsigned {
  bfsLeft = 1, bfsTop = 2, bfsRight = 4, bfsBottom = 8, bfsFirst = 16, bfsLast = 32,
  bfsAll = bfsLeft | bfsTop | bfsRight | bfsBottom
};
// Frame of a header or band button; R comes back as the inner area.
void DrawButtonFrame(HDC DC, TRect& R, HBRUSH Brush, unsigned Style, bool Pressed, bool Flat);
// Inverts R only when the cell is both selected and focused.
void InvertSelection(HDC DC, const TRect& R, bool Selected, bool Focused);

// A header or band cell.
struct TgxHeaderCell {
  HBRUSH Brush = nullptr;
  // A colour a custom-draw handler chose in place of the panel's (clNone: the panel's brush).
  TColor Color = clNone;
  HFONT Font = nullptr;
  TColor TextColor = clBtnText;
  TAlignment Alignment = TAlignment::taLeftJustify;
  unsigned Style = bfsAll;
  bool Pressed = false;
  bool Flat = false;
  bool Focused = false;
  // 0 none, 1 descending, 2 ascending: an arrow at the right end.
  int Sorted = 0;
  TBitmap* Glyph = nullptr;
  bool MultiLine = false;
  std::string Text;
};
void DrawHeaderCell(HDC DC, const TRect& R, const TgxHeaderCell& Cell);
// The same through the work bitmap, against flicker.
void DrawHeaderCellBuffered(HDC DC, const TRect& R, const TgxHeaderCell& Cell, TBitmap& Work);
// An indicator button with glyph Kind - 1 for Kind 1 to 5.
void DrawIndicatorCell(HDC DC, const TRect& R, int Kind, bool Flat, TBitmap& Work, HBRUSH Brush);

// A cell's text and colours.
struct TgxCellText {
  HBRUSH Brush = nullptr;
  TColor Color = clWindow;
  TColor TextColor = clWindowText;
  HFONT Font = nullptr;
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Flat = false;
  bool EndEllipsis = false;
  bool MultiLine = false;
  // DrawText flags of a custom cell (0: the plain single-line form).
  UINT CustomFlags = 0;
  int VertMargin = 1;
  // Draw through this bitmap when given.
  TBitmap* Work = nullptr;
};
void DrawCellTextRect(HDC DC, const TRect& R, const TgxCellText& Params, const std::string& Text);
void PaintCellText(HDC DC, const TRect& R, const TgxCellText& Params, const std::string& Text);
void DrawFooterCellText(HDC DC, const TRect& R, const TgxCellText& Params, int Offset, const std::string& Text);
// DrawFocusRect, keeping the background and text colours of the context.
void DrawFocusRectangle(HDC DC, const TRect& R);
// Inverts a 1-pixel frame of R without inverting its corners twice.
void DrawInvertedFrame(HDC DC, const TRect& R);
// Copies the part R of Bitmap to (X, Y), leaving out the pixels of its background colour (the
// colour of its bottom-left pixel).
void DrawTransparentBitmap(HDC DC, int X, int Y, const TRect& R, TBitmap& Bitmap);
// Grows a work bitmap to at least W by H.
void SetBitmapSize(TBitmap& Bitmap, int W, int H);
// The 8 x 8 checkerboard pattern brush, shared while anyone holds it.
HBRUSH AcquireCheckerboardBrush();
void ReleaseCheckerboardBrush();

// The picture that follows the pointer in a drag (a header, a band caption or a node's row): drawn
// over one window (clipped to it) and hidden while anything paints or scrolls under it. The system
// has one drag image at a time.
class TgxDragImage {
public:
  TgxDragImage() = default;
  ~TgxDragImage() { End(); }
  TgxDragImage(const TgxDragImage&) = delete;
  TgxDragImage& operator=(const TgxDragImage&) = delete;
  // Takes a copy of the W x H bitmap, its hot spot at (HotX, HotY) of the image, to be drawn over
  // Lock. False when the system gives no drag image.
  bool Begin(HBITMAP Bitmap, int W, int H, TPoint HotSpot, HWND Lock);
  // The pointer's screen point: the image goes there (the first move shows it).
  void MoveTo(TPoint Screen);
  // Hides the image, or shows it again where it was.
  void Show(bool Value);
  void End();
  bool Active() const { return list_ != nullptr; }
  bool Shown() const { return shown_; }
  // The image moved away from the pointer by this much (for a larger cursor).
  TPoint Offset() const { return offset_; }
  void SetOffset(TPoint Value);
  TPoint HotSpot() const { return hotSpot_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

private:
  HIMAGELIST list_ = nullptr;
  HWND lock_ = nullptr;
  bool entered_ = false, shown_ = false;
  TPoint offset_{0, 0}, last_{0, 0}, hotSpot_{0, 0};
  int width_ = 0, height_ = 0;
};
