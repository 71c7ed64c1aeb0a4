// Drawing: fonts, pens and brushes whose GDI handles are made on demand, a canvas over a device
// context that selects them as needed, and device-independent bitmaps with a canvas of their own.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "classlib/Exception.h"
#include "classlib/Object.h"
#include "classlib/Types.h"
#include "classlib/WinGuards.h"

MV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);
MV_DECLARE_EXCEPTION(EResNotFound, Exception);
MV_DECLARE_EXCEPTION(EOutOfResources, Exception);
// An operation the object's state does not allow (focusing a hidden control, an absent image).
MV_DECLARE_EXCEPTION(EInvalidOperation, Exception);

// The RGB value of a colour: system colours are looked up, clNone and clDefault give black.
COLORREF ColorToRGB(TColor color);

// Base of the drawing tools: OnChange fires after every change of a property.
class TGraphicsObject : public TObject {
public:
  TNotifyEvent OnChange;

protected:
  void Changed() { Fire(OnChange, this); }
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class TFont : public TGraphicsObject {
public:
  TFont();
  ~TFont() override;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Size in points; Height in pixels (negative: character height without internal leading).
  int Size() const;
  void SetSize(int points);
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  int Charset() const { return charset_; }
  void SetCharset(int charset);
  // Name, height, style and charset of the font handle (the colour is not part of it).
  void SetFromLogFont(const LOGFONTA& lf);
  void Assign(const TFont& source);
  bool SameAs(const TFont& other) const;

  // Made on first use after a change; owned by the font.
  HFONT Handle() const;
  static int ScreenPixelsPerInch();

private:
  void Change();
  std::string name_ = "MS Sans Serif";
  int height_;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  int charset_ = DEFAULT_CHARSET;
  mutable TGdiObject<HFONT> handle_;
  mutable bool stale_ = true;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// Raster operations of the pen: pmNot inverts what lies under it.
enum class TPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
                      pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor,
                      pmNotXor };

class TPen : public TGraphicsObject {
public:
  ~TPen() override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);
  void Assign(const TPen& source);
  HPEN Handle() const;

private:
  void Change();
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = TPenStyle::psSolid;
  TPenMode mode_ = TPenMode::pmCopy;
  mutable TGdiObject<HPEN> handle_;
  mutable bool stale_ = true;
};

enum class TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross,
                         bsDiagCross };

class TBrush : public TGraphicsObject {
public:
  ~TBrush() override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  // A pattern bitmap (not owned) used in place of the colour; nullptr for none.
  HBITMAP Bitmap() const { return bitmap_; }
  void SetBitmap(HBITMAP bitmap);
  void Assign(const TBrush& source);
  HBRUSH Handle() const;

private:
  void Change();
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
  HBITMAP bitmap_ = nullptr;
  mutable TGdiObject<HBRUSH> handle_;
  mutable bool stale_ = true;
};

class TBitmap;

// Drawing on a device context. The canvas selects its font, pen and brush into the context before
// each operation that uses them and takes them out again when the context is released, so the tools
// may change at any time.
class TCanvas : public TObject {
public:
  TCanvas();
  ~TCanvas() override;

  // The device context; descendants make one on demand (CreateHandle).
  HDC Handle();
  bool HandleAllocated() const { return dc_ != nullptr; }
  // Attaches a context that someone else owns (nullptr detaches).
  void SetHandle(HDC dc);

  TFont& Font() { return font_; }
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  TPoint PenPos() const { return penPos_; }
  // Raster operation of CopyRect and Draw (SRCCOPY by default).
  DWORD CopyMode = SRCCOPY;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(const TRect& r);
  void RoundRect(const TRect& r, int cornerWidth, int cornerHeight);
  void Ellipse(const TRect& r);
  void Polygon(const TPoint* points, int count);
  void Polyline(const TPoint* points, int count);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void DrawFocusRect(const TRect& r);
  void TextOut(int x, int y, const std::string& text);
  // Text clipped to r, drawn at (x, y).
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  // DrawText with the platform's DT_ flags; returns the text height (with DT_CALCRECT r is updated).
  int DrawText(const std::string& text, TRect& r, UINT flags);
  TSize TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }
  void Draw(int x, int y, TBitmap& bitmap);
  void StretchDraw(const TRect& r, TBitmap& bitmap);
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  TColor Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  TRect ClipRect();
  // Takes the tools out of the context so they are selected again before the next operation.
  void Refresh();

protected:
  virtual void CreateHandle() {}
  // Detaches the context, taking the tools out of it first.
  void ReleaseContext();

private:
  enum : unsigned { useFont = 1, usePen = 2, useBrush = 4 };
  HDC Prepare(unsigned tools);
  void Deselect();
  TFont font_;
  TPen pen_;
  TBrush brush_;
  HDC dc_ = nullptr;
  TPoint penPos_;
  unsigned selected_ = 0;
  HGDIOBJ oldFont_ = nullptr, oldPen_ = nullptr, oldBrush_ = nullptr;
};

// Attaches a context that someone else owns to a canvas for the scope; at the end the canvas takes
// its tools out of the context again and lets it go.
class TCanvasContext {
public:
  TCanvasContext(TCanvas& canvas, HDC dc) : canvas_(canvas) { canvas_.SetHandle(dc); }
  ~TCanvasContext() { canvas_.SetHandle(nullptr); }
  TCanvasContext(const TCanvasContext&) = delete;
  TCanvasContext& operator=(const TCanvasContext&) = delete;

private:
  TCanvas& canvas_;
};

// A 32-bit top-down device-independent bitmap with a memory canvas.
class TBitmap : public TObject {
public:
  TBitmap();
  ~TBitmap() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }
  // Keeps the top-left part of the image; new parts are white.
  void SetSize(int width, int height);
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Drawing on the image. The canvas keeps the bitmap selected in its memory context.
  TCanvas& Canvas();
  HBITMAP Handle() const { return bitmap_.Get(); }
  // The pixels, top row first, one 0x00RRGGBB value each; nullptr while empty.
  const uint32_t* Bits() const { return bits_; }
  // Writable; call GdiFlush before touching them after drawing.
  uint32_t* Bits() { return bits_; }

  // Drawn by a canvas, pixels of TransparentColor are left out. clDefault takes the colour of the
  // bottom-left pixel.
  bool Transparent = false;
  TColor TransparentColor = clDefault;
  TColor EffectiveTransparentColor() const;

  void Assign(const TBitmap& source);
  // Copies the image of a bitmap handle (not taken over).
  void AssignHandle(HBITMAP source);
  // Raise EResNotFound / EInvalidGraphic when the resource or file is missing or not a bitmap.
  void LoadFromResourceName(HINSTANCE instance, const std::string& name);
  void LoadFromResourceID(HINSTANCE instance, int id);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  // The bitmap file image (BITMAPFILEHEADER, info header and pixels).
  std::string SaveToString() const;
  void LoadFromString(const std::string& data);

private:
  class BitmapCanvas;
  void Release();
  void LoadFromDib(const BITMAPINFOHEADER* info, const void* bits, size_t available);
  int width_ = 0, height_ = 0;
  TGdiObject<HBITMAP> bitmap_;
  uint32_t* bits_ = nullptr;
  std::unique_ptr<BitmapCanvas> canvas_;
};
