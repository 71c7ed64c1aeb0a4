/*
 * Implements the fonts, pens, brushes, canvas and bitmap declared in the header on top of GDI. The
 * font, pen and brush keep their properties as plain fields and set a stale flag when one changes;
 * Handle() then rebuilds the GDI object on its next call. Each change event lets the owning canvas
 * take the old handle out of its context first. TCanvas::Prepare selects the tools an operation
 * needs into the context once, and Deselect puts back the objects they replaced. TBitmap holds a
 * 32-bit top-down DIB section whose pixel pointer it exposes, and the resource, file and handle
 * loaders build a fresh section and draw into it through the bitmap's own memory canvas.
 */
#include "classlib/Graphics.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/ResStrings.h"
#include "classlib/SafeSave.h"
#include "classlib/WinGuards.h"

namespace {
// These ids are passed to LoadResString and FmtLoadStr to build the exception messages.
constexpr int kResNotFound = 60050, kInvalidGraphic = 60051, kGdiFailed = 60058;

// Bytes of colour table (or bit masks) that follow the info header; 64-bit so a huge count in a
// broken header cannot wrap round.
uint64_t ColorTableBytes(const BITMAPINFOHEADER& info) {
  // With BI_BITFIELDS, three DWORD masks follow the header in place of a palette.
  if (info.biCompression == BI_BITFIELDS) return 3 * sizeof(DWORD);
  // biClrUsed wins when set; otherwise depths up to 8 bits imply a full palette, so 4 bits gives
  // 16 entries (64 bytes), while deeper images have none.
  uint64_t colors = info.biClrUsed ? info.biClrUsed : (info.biBitCount <= 8 ? (1u << info.biBitCount) : 0);
  return colors * sizeof(RGBQUAD);
}
}  // namespace

// IsSystemColor picks out system colours, and their low byte is the index passed to GetSysColor;
// any other value keeps only its low three bytes.
COLORREF ColorToRGB(TColor color) {
  if (color == clNone || color == clDefault) return 0;
  if (IsSystemColor(color)) return GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color) & 0xFFFFFF;
}

// ---- TFont ----

TFont::TFont() : height_(-MulDiv(8, ScreenPixelsPerInch(), 72)) {}
TFont::~TFont() = default;

// Measured once per process from the screen DC and cached in a function-local static; 96 is used
// when the device reports no positive value.
int TFont::ScreenPixelsPerInch() {
  static int ppi = [] {
    TWindowDC screen;
    int v = GetDeviceCaps(screen, LOGPIXELSY);
    return v > 0 ? v : 96;
  }();
  return ppi;
}

// Setters that affect the font handle call this so the next Handle() rebuilds it; SetColor calls
// Changed directly because Prepare applies the colour with SetTextColor.
void TFont::Change() {
  stale_ = true;
  Changed();
}
// Converts the pixel height back to points with the sign flipped: at 96 ppi a height of -11 gives
// -MulDiv(-11, 72, 96), where MulDiv rounds -8.25 to -8, so the result is 8.
int TFont::Size() const { return -MulDiv(height_, 72, ScreenPixelsPerInch()); }
// At 96 ppi, 8 points gives MulDiv(8, 96, 72), which rounds 10.67 to 11, stored as -11, the
// character height without internal leading.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72)); }
void TFont::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Change();
}
// Empty names are ignored; longer names are cut to LF_FACESIZE-1 characters so the copy into
// lfFaceName keeps its terminating zero.
void TFont::SetName(const std::string& name) {
  if (name.empty() || name == name_) return;
  name_ = name.substr(0, LF_FACESIZE - 1);
  Change();
}
void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();  // the handle does not carry the colour
}
void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Change();
}
void TFont::SetCharset(int charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Change();
}
// strnlen reads the face name even if the array has no terminator. Weights of FW_BOLD or more
// become fsBold, and lighter ones plain. The colour is left as it was, and Change fires even when
// nothing differs.
void TFont::SetFromLogFont(const LOGFONTA& lf) {
  name_ = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  height_ = lf.lfHeight;
  style_ = (lf.lfWeight >= FW_BOLD ? unsigned(fsBold) : 0u) | (lf.lfItalic ? unsigned(fsItalic) : 0u) |
           (lf.lfUnderline ? unsigned(fsUnderline) : 0u) | (lf.lfStrikeOut ? unsigned(fsStrikeOut) : 0u);
  charset_ = lf.lfCharSet;
  Change();
}
// Comparing first skips the change event, and with it the canvas deselect and the handle rebuild,
// when the fonts already match.
void TFont::Assign(const TFont& source) {
  if (&source == this || SameAs(source)) return;
  name_ = source.name_;
  height_ = source.height_;
  color_ = source.color_;
  style_ = source.style_;
  charset_ = source.charset_;
  Change();
}
bool TFont::SameAs(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ && style_ == o.style_ &&
         charset_ == o.charset_;
}
// The font is rebuilt when it is stale or was never made, and the old handle is released first;
// the canvas that owns the font has already deselected it through OnChange.
HFONT TFont::Handle() const {
  if (stale_ || !handle_) {
    handle_.Reset();
    LOGFONTA lf{};
    lf.lfHeight = height_;
    lf.lfWeight = (style_ & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) != 0;
    lf.lfUnderline = (style_ & fsUnderline) != 0;
    lf.lfStrikeOut = (style_ & fsStrikeOut) != 0;
    lf.lfCharSet = static_cast<BYTE>(charset_);
    lf.lfQuality = DEFAULT_QUALITY;
    // lf is zero-initialised and at most LF_FACESIZE-1 bytes are copied, so the face name stays
    // terminated.
    std::strncpy(lf.lfFaceName, name_.c_str(), LF_FACESIZE - 1);
    handle_.Reset(CreateFontIndirectA(&lf));
    // On failure the handle stays empty and stale_ stays true, so the next call tries again.
    if (!handle_) throw EOutOfResources(LoadResString(kGdiFailed));
    stale_ = false;
  }
  return handle_.Get();
}

// ---- TPen ----

TPen::~TPen() = default;
void TPen::Change() {
  stale_ = true;
  Changed();
}
void TPen::SetColor(TColor color) {
  if (color != color_) { color_ = color; Change(); }
}
void TPen::SetWidth(int width) {
  if (width != width_) { width_ = width; Change(); }
}
void TPen::SetStyle(TPenStyle style) {
  if (style != style_) { style_ = style; Change(); }
}
// The mode does not mark the handle stale, because Prepare applies it with SetROP2 on every pen
// operation.
void TPen::SetMode(TPenMode mode) {
  if (mode != mode_) { mode_ = mode; Changed(); }  // the mode is a context setting
}
void TPen::Assign(const TPen& s) {
  color_ = s.color_;
  width_ = s.width_;
  style_ = s.style_;
  mode_ = s.mode_;
  Change();
}
HPEN TPen::Handle() const {
  if (stale_ || !handle_) {
    handle_.Reset();
    // Indexed by the TPenStyle value, so the order must match that enum; psClear maps to PS_NULL.
    static const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL,
                                 PS_INSIDEFRAME};
    handle_.Reset(CreatePen(styles[static_cast<int>(style_)], width_, ColorToRGB(color_)));
    if (!handle_) throw EOutOfResources(LoadResString(kGdiFailed));
    stale_ = false;
  }
  return handle_.Get();
}

// ---- TBrush ----

TBrush::~TBrush() = default;
void TBrush::Change() {
  stale_ = true;
  Changed();
}
void TBrush::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  // Setting a real colour on a clear brush makes it solid again so the colour shows; clNone keeps
  // it clear.
  if (style_ == TBrushStyle::bsClear && color != clNone) style_ = TBrushStyle::bsSolid;
  Change();
}
void TBrush::SetStyle(TBrushStyle style) {
  if (style != style_) { style_ = style; Change(); }
}
void TBrush::SetBitmap(HBITMAP bitmap) {
  if (bitmap != bitmap_) { bitmap_ = bitmap; Change(); }
}
void TBrush::Assign(const TBrush& s) {
  color_ = s.color_;
  style_ = s.style_;
  bitmap_ = s.bitmap_;
  Change();
}
HBRUSH TBrush::Handle() const {
  if (stale_ || !handle_) {
    handle_.Reset();
    // A pattern bitmap takes precedence over both style and colour.
    if (bitmap_) {
      handle_.Reset(CreatePatternBrush(bitmap_));
    } else if (style_ == TBrushStyle::bsClear) {
      LOGBRUSH lb{BS_HOLLOW, 0, 0};
      handle_.Reset(CreateBrushIndirect(&lb));
    } else if (style_ == TBrushStyle::bsSolid) {
      handle_.Reset(CreateSolidBrush(ColorToRGB(color_)));
    } else {
      static const int hatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS,
                                    HS_DIAGCROSS};
      // Hatch styles start at bsHorizontal, the third enumerator, hence the minus 2: bsCross (6)
      // picks hatches[4], HS_CROSS.
      handle_.Reset(CreateHatchBrush(hatches[static_cast<int>(style_) - 2], ColorToRGB(color_)));
    }
    if (!handle_) throw EOutOfResources(LoadResString(kGdiFailed));
    stale_ = false;
  }
  return handle_.Get();
}

// ---- TCanvas ----

TCanvas::TCanvas() {
  // A tool that changes while selected is taken out of the context so its old handle can go.
  font_.OnChange = [this](TObject*) { Deselect(); };
  pen_.OnChange = [this](TObject*) { Deselect(); };
  brush_.OnChange = [this](TObject*) { Deselect(); };
}
// Takes the tools out of any context still attached; the base canvas never deletes the context
// itself.
TCanvas::~TCanvas() { ReleaseContext(); }

// In the base class CreateHandle does nothing, so this returns nullptr until SetHandle attaches a
// context, and the drawing calls skip their GDI work.
HDC TCanvas::Handle() {
  if (!dc_) CreateHandle();
  return dc_;
}
// Switching contexts first puts back the old context's objects, so no tool stays selected in a
// context the canvas no longer tracks.
void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  ReleaseContext();
  dc_ = dc;
}
void TCanvas::ReleaseContext() {
  Deselect();
  dc_ = nullptr;
}
// Puts back the objects that were in the context before Prepare. selected_ is cleared even without
// a context, so the next Prepare selects every tool afresh.
void TCanvas::Deselect() {
  if (dc_ && selected_) {
    if (selected_ & useFont) SelectObject(dc_, oldFont_);
    if (selected_ & usePen) SelectObject(dc_, oldPen_);
    if (selected_ & useBrush) SelectObject(dc_, oldBrush_);
  }
  selected_ = 0;
}
void TCanvas::Refresh() { Deselect(); }

// Each tool is selected at most once until Deselect, and the object it replaced is remembered. The
// text colour, raster operation and background mode and colour are set on every call, because they
// are context state that the tool handles do not carry.
HDC TCanvas::Prepare(unsigned tools) {
  HDC dc = Handle();
  if (!dc) return nullptr;
  if ((tools & useFont) && !(selected_ & useFont)) {
    // font_.Handle() may rebuild the font here; the font is never selected at that moment, because
    // its OnChange has already run Deselect.
    oldFont_ = SelectObject(dc, font_.Handle());
    selected_ |= useFont;
  }
  if (tools & useFont) SetTextColor(dc, ColorToRGB(font_.Color()));
  if ((tools & usePen) && !(selected_ & usePen)) {
    oldPen_ = SelectObject(dc, pen_.Handle());
    selected_ |= usePen;
  }
  if (tools & usePen) {
    // In the order of TPenMode.
    static const int rops[] = {R2_BLACK,       R2_WHITE,     R2_NOP,         R2_NOT,
                               R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                               R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                               R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    SetROP2(dc, rops[static_cast<int>(pen_.Mode())]);
  }
  if ((tools & useBrush) && !(selected_ & useBrush)) {
    oldBrush_ = SelectObject(dc, brush_.Handle());
    selected_ |= useBrush;
  }
  // A clear brush makes text and hatch backgrounds transparent; otherwise the brush colour fills
  // them.
  if (tools & useBrush) {
    bool clear = brush_.Style() == TBrushStyle::bsClear;
    SetBkMode(dc, clear ? TRANSPARENT : OPAQUE);
    if (!clear) SetBkColor(dc, ColorToRGB(brush_.Color()));
  }
  return dc;
}

// Needs the context but no tools. penPos_ is updated even without a context so that LineTo starts
// from it.
void TCanvas::MoveTo(int x, int y) {
  if (HDC dc = Handle()) MoveToEx(dc, x, y, nullptr);
  penPos_ = {x, y};
}
void TCanvas::LineTo(int x, int y) {
  if (HDC dc = Prepare(usePen | useBrush)) {
    // The line starts at the canvas's own pen position, whatever the context's current position
    // is.
    MoveToEx(dc, penPos_.X, penPos_.Y, nullptr);
    ::LineTo(dc, x, y);
  }
  penPos_ = {x, y};
}
void TCanvas::Rectangle(const TRect& r) {
  if (HDC dc = Prepare(usePen | useBrush)) ::Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
}
void TCanvas::RoundRect(const TRect& r, int cw, int ch) {
  if (HDC dc = Prepare(usePen | useBrush)) ::RoundRect(dc, r.Left, r.Top, r.Right, r.Bottom, cw, ch);
}
void TCanvas::Ellipse(const TRect& r) {
  if (HDC dc = Prepare(usePen | useBrush)) ::Ellipse(dc, r.Left, r.Top, r.Right, r.Bottom);
}
void TCanvas::Polygon(const TPoint* points, int count) {
  // The points go straight to GDI, which relies on TPoint having the layout of POINT.
  static_assert(sizeof(TPoint) == sizeof(POINT));
  if (HDC dc = Prepare(usePen | useBrush)) ::Polygon(dc, reinterpret_cast<const POINT*>(points), count);
}
void TCanvas::Polyline(const TPoint* points, int count) {
  if (HDC dc = Prepare(usePen | useBrush)) ::Polyline(dc, reinterpret_cast<const POINT*>(points), count);
}
void TCanvas::FillRect(const TRect& r) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  // ::FillRect takes the brush handle directly; only the background settings from Prepare are
  // needed.
  if (HDC dc = Prepare(useBrush)) ::FillRect(dc, &rc, brush_.Handle());
}
void TCanvas::FrameRect(const TRect& r) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  if (HDC dc = Prepare(useBrush)) ::FrameRect(dc, &rc, brush_.Handle());
}
void TCanvas::DrawFocusRect(const TRect& r) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  if (HDC dc = Prepare(useBrush)) ::DrawFocusRect(dc, &rc);
}
void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (HDC dc = Prepare(useFont | useBrush)) {
    // Drawn from UTF-16: the "A" calls read the bytes in the code page of the font's character set,
    // not in the program's own (UTF-8) one, and would draw its other characters as strays.
    const std::wstring w = FromAnsi(text);
    ::TextOutW(dc, x, y, w.data(), static_cast<int>(w.size()));
    // The pen position moves to the end of the text, measured in the same UTF-16 form that was
    // drawn.
    SIZE sz{};
    GetTextExtentPoint32W(dc, w.data(), static_cast<int>(w.size()), &sz);
    penPos_ = {x + sz.cx, y};
  }
}
void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  if (HDC dc = Prepare(useFont | useBrush)) {
    // ETO_CLIPPED keeps the text inside r. Unless the brush is clear, ETO_OPAQUE also fills r with
    // the background colour that Prepare took from the brush.
    UINT options = ETO_CLIPPED;
    if (brush_.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
    const std::wstring w = FromAnsi(text);
    ExtTextOutW(dc, x, y, options, &rc, w.data(), static_cast<UINT>(w.size()), nullptr);
  }
}
int TCanvas::DrawText(const std::string& text, TRect& r, UINT flags) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  int h = 0;
  if (HDC dc = Prepare(useFont | useBrush)) {
    const std::wstring w = FromAnsi(text);
    // DT_MODIFYSTRING is removed because the converted string is a const temporary that DrawTextW
    // must not write into.
    h = ::DrawTextW(dc, w.data(), static_cast<int>(w.size()), &rc, flags & ~static_cast<UINT>(DT_MODIFYSTRING));
    // Only with DT_CALCRECT does DrawTextW measure instead of drawing, so only then is r written
    // back.
    if (flags & DT_CALCRECT) r = {rc.left, rc.top, rc.right, rc.bottom};
  }
  return h;
}
TSize TCanvas::TextExtent(const std::string& text) {
  SIZE sz{};
  if (HDC dc = Prepare(useFont)) {
    const std::wstring w = FromAnsi(text);
    GetTextExtentPoint32W(dc, w.data(), static_cast<int>(w.size()), &sz);
  }
  return {sz.cx, sz.cy};
}
void TCanvas::Draw(int x, int y, TBitmap& bitmap) {
  // StretchDraw at the bitmap's own size, so no scaling takes place.
  StretchDraw(Bounds(x, y, bitmap.Width(), bitmap.Height()), bitmap);
}
// Needs no tools. The source context comes from the bitmap's own canvas, which is created on first
// use.
void TCanvas::StretchDraw(const TRect& r, TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  HDC dc = Prepare(0);
  if (!dc) return;
  HDC src = bitmap.Canvas().Handle();
  if (bitmap.Transparent) {
    // Pixels matching the effective transparent colour are skipped; CopyMode plays no part on this
    // path.
    TransparentBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, bitmap.Width(), bitmap.Height(),
                   ColorToRGB(bitmap.EffectiveTransparentColor()));
  } else {
    // COLORONCOLOR drops rows and columns when shrinking instead of blending them.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, r.Left, r.Top, r.Width(), r.Height(), src, 0, 0, bitmap.Width(), bitmap.Height(),
               CopyMode);
  }
}
void TCanvas::CopyRect(const TRect& d, TCanvas& source, const TRect& s) {
  // The brush is selected because raster operations such as PATCOPY combine it with the copied
  // pixels.
  HDC dc = Prepare(useBrush);
  HDC src = source.Handle();
  if (!dc || !src) return;
  StretchBlt(dc, d.Left, d.Top, d.Width(), d.Height(), src, s.Left, s.Top, s.Width(), s.Height(), CopyMode);
}
TColor TCanvas::Pixel(int x, int y) {
  HDC dc = Handle();
  // GetPixel's COLORREF is returned as a TColor as it is; without a context the result is clNone.
  return dc ? static_cast<TColor>(GetPixel(dc, x, y)) : clNone;
}
void TCanvas::SetPixel(int x, int y, TColor color) {
  if (HDC dc = Handle()) ::SetPixel(dc, x, y, ColorToRGB(color));
}
TRect TCanvas::ClipRect() {
  RECT rc{};
  // Without a context the result is an all-zero rectangle.
  if (HDC dc = Handle()) GetClipBox(dc, &rc);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

// ---- TBitmap ----

// The canvas of a bitmap: a memory context with the image selected, made on first use.
class TBitmap::BitmapCanvas : public TCanvas {
public:
  explicit BitmapCanvas(TBitmap& owner) : owner_(owner) {}
  ~BitmapCanvas() override { Free(); }
  // The order is: take the tools out while the context is still attached, drop the image
  // selection, then delete the context.
  void Free() {
    if (!dc_) return;
    ReleaseContext();
    selected_.reset();
    dc_.Reset();
  }

protected:
  // The memory context comes from CreateCompatibleDC(nullptr), and an empty bitmap leaves it
  // without an image. SetHandle attaches it like any other context.
  void CreateHandle() override {
    TMemoryDC dc(CreateCompatibleDC(nullptr));
    if (!dc) throw EOutOfResources(LoadResString(kGdiFailed));
    dc_ = std::move(dc);
    if (owner_.bitmap_) selected_.emplace(dc_.Get(), owner_.bitmap_.Get());
    SetHandle(dc_.Get());
  }

private:
  TBitmap& owner_;
  TMemoryDC dc_;
  std::optional<TSelectedObject> selected_;  // the image, while the context lives
};

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() {
  Release();
  canvas_.reset();  // with it go its font, pen and brush handles
}

// The canvas context is freed before the section is deleted. The canvas object itself remains and
// builds a new context, holding the new image, on its next use.
void TBitmap::Release() {
  if (canvas_) canvas_->Free();
  bitmap_.Reset();
  bits_ = nullptr;
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<BitmapCanvas>(*this);
  return *canvas_;
}

// Negative sizes are clamped to zero. An equal size returns early only while a section exists or
// none is needed; the loaders zero width_ and height_ before calling Release, so even an equal
// size builds a new section.
void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == width_ && height == height_ && (bitmap_ || Empty())) return;
  TGdiObject<HBITMAP> newBitmap;
  uint32_t* newBits = nullptr;
  if (width > 0 && height > 0) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    newBitmap.Reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!newBitmap) throw EOutOfResources(LoadResString(kGdiFailed));
    newBits = static_cast<uint32_t*>(bits);
    // Pending GDI work is flushed before the CPU writes into the section's memory.
    GdiFlush();
    std::fill(newBits, newBits + static_cast<size_t>(width) * height, 0x00FFFFFFu);
    // The old image is copied row by row because the row lengths differ: growing 2x2 to 3x1 copies
    // one row of two pixels, leaving the third pixel white.
    for (int y = 0; y < std::min(height, height_) && bits_; ++y)
      std::memcpy(newBits + static_cast<size_t>(y) * width, bits_ + static_cast<size_t>(y) * width_,
                  sizeof(uint32_t) * std::min(width, width_));
  }
  // The new section is complete before Release, so a failed CreateDIBSection throws with the old
  // image still in place.
  Release();
  bitmap_ = std::move(newBitmap);
  bits_ = newBits;
  width_ = width;
  height_ = height;
}

TColor TBitmap::EffectiveTransparentColor() const {
  if (TransparentColor != clDefault) return TransparentColor;
  if (!bits_ || Empty()) return clNone;
  // In top-down storage the bottom row is last: in a 4x2 image it starts at index (2-1)*4 = 4.
  uint32_t p = bits_[static_cast<size_t>(height_ - 1) * width_];
  // Pixels are 0x00RRGGBB, so red is in bits 16-23; RGBColor rebuilds a TColor from the three
  // channels.
  return RGBColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  // Zeroing the size forces SetSize to build a new section even when the sizes are equal, so this
  // bitmap never shares pixels with the source.
  width_ = height_ = 0;
  Release();
  SetSize(source.width_, source.height_);
  if (bits_ && source.bits_) {
    GdiFlush();
    std::memcpy(bits_, source.bits_, sizeof(uint32_t) * static_cast<size_t>(width_) * height_);
  }
  Transparent = source.Transparent;
  TransparentColor = source.TransparentColor;
}

void TBitmap::AssignHandle(HBITMAP source) {
  BITMAP bm{};
  // A null handle or a failed GetObjectA raises EInvalidGraphic before this bitmap is changed.
  if (!source || !GetObjectA(source, sizeof(bm), &bm)) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  width_ = height_ = 0;
  Release();
  SetSize(bm.bmWidth, bm.bmHeight);
  {
    TMemoryDC src(CreateCompatibleDC(nullptr));
    if (!src) throw EOutOfResources(LoadResString(kGdiFailed));
    TSelectedObject selected(src.Get(), source);
    // The source is selected into a scratch context and copied into this bitmap's canvas; at the
    // end of the block the selection is destroyed before the scratch context, in reverse order of
    // declaration.
    BitBlt(Canvas().Handle(), 0, 0, width_, height_, src.Get(), 0, 0, SRCCOPY);
  }
  GdiFlush();
}

// Converts a packed DIB (any depth the system knows) into this bitmap; checks sizes against what the
// data really holds, since files and resources come from outside.
void TBitmap::LoadFromDib(const BITMAPINFOHEADER* info, const void* bits, size_t available) {
  // Rejects a non-positive width, a zero height, more than one plane and dimensions beyond the
  // bounds, which keeps the stride and size products in size_t small.
  if (!info || info->biSize < sizeof(BITMAPINFOHEADER) || info->biWidth <= 0 || info->biHeight == 0 ||
      info->biWidth > 32768 || info->biHeight > 32768 || info->biHeight < -32768 || info->biPlanes != 1)
    throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  // A negative height marks a top-down image; h is its magnitude.
  const int w = info->biWidth, h = info->biHeight < 0 ? -info->biHeight : info->biHeight;
  if (info->biCompression == BI_RGB || info->biCompression == BI_BITFIELDS) {
    // Rows are padded to 4 bytes: three 24-bit pixels need 9 bytes but take ((72+31)/32)*4 = 12,
    // and stride times h must fit in the bytes available.
    size_t stride = ((static_cast<size_t>(w) * info->biBitCount + 31) / 32) * 4;
    if (info->biBitCount == 0 || stride * static_cast<size_t>(h) > available)
      throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  } else if (info->biCompression == BI_RLE8 || info->biCompression == BI_RLE4) {
    // Compressed data has no fixed row size, so the declared biSizeImage is checked against the
    // bytes available.
    if (info->biSizeImage == 0 || info->biSizeImage > available) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  } else {
    throw EInvalidGraphic(LoadResString(kInvalidGraphic));  // JPEG or PNG inside a bitmap: not ours
  }
  width_ = height_ = 0;
  Release();
  // SetDIBitsToDevice draws the h scan lines through the canvas into the new white section,
  // converting any depth or palette to 32 bits.
  SetSize(w, h);
  HDC dc = Canvas().Handle();
  int lines = SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bits, reinterpret_cast<const BITMAPINFO*>(info),
                                DIB_RGB_COLORS);
  GdiFlush();
  // When no lines were drawn the bitmap keeps its new size, all white, and the call throws.
  if (lines == 0) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
  HRSRC res = FindResourceA(instance, name.c_str(), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  HGLOBAL mem = res ? LoadResource(instance, res) : nullptr;
  const char* data = mem ? static_cast<const char*>(LockResource(mem)) : nullptr;
  if (!data) throw EResNotFound(FmtLoadStr(kResNotFound, {name}));
  DWORD size = SizeofResource(instance, res);
  if (size < sizeof(BITMAPINFOHEADER)) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  auto info = reinterpret_cast<const BITMAPINFOHEADER*>(data);
  // A resource bitmap is a packed DIB with no file header, so the pixels start after the info
  // header and the colour table.
  uint64_t offset = info->biSize + ColorTableBytes(*info);
  if (offset > size) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  LoadFromDib(info, data + offset, size - static_cast<size_t>(offset));
}

void TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
  HRSRC res = FindResourceA(instance, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
  // Checked here so the error names the numeric id; the load then uses the "#id" name form, which
  // FindResourceA resolves to the same integer resource.
  if (!res) throw EResNotFound(FmtLoadStr(kResNotFound, {std::to_string(id)}));
  LoadFromResourceName(instance, "#" + std::to_string(id));
}

void TBitmap::LoadFromString(const std::string& data) {
  if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M')
    throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, data.data(), sizeof(fh));
  BITMAPINFOHEADER ih;
  std::memcpy(&ih, data.data() + sizeof(fh), sizeof(ih));
  // bfOffBits must lie within the data and after both headers, and the info header's own size must
  // fit before it.
  if (fh.bfOffBits < sizeof(fh) + sizeof(ih) || fh.bfOffBits > data.size() || ih.biSize < sizeof(ih) ||
      sizeof(fh) + ih.biSize > fh.bfOffBits)
    throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  // The colour table lies between the header and the pixels: it must fit there, or the system would
  // read it from beyond the data.
  if (sizeof(fh) + ih.biSize + ColorTableBytes(ih) > fh.bfOffBits)
    throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  // Header and palette copied out so they are aligned.
  std::vector<char> header(data.begin() + sizeof(fh), data.begin() + fh.bfOffBits);
  // The pixels stay in place, and the byte count after bfOffBits is what the size checks in
  // LoadFromDib are measured against.
  LoadFromDib(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), data.data() + fh.bfOffBits,
              data.size() - fh.bfOffBits);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInvalidGraphic(LoadResString(kInvalidGraphic));
  // The whole file is read into memory; a file that cannot be opened counts as an invalid graphic.
  LoadFromString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// Always writes a 32-bit top-down BI_RGB image with no colour table, so the pixels follow the
// headers directly and are copied as they are; an empty bitmap gives the two headers alone.
std::string TBitmap::SaveToString() const {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width_;
  ih.biHeight = -height_;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  const size_t pixels = bits_ ? sizeof(uint32_t) * static_cast<size_t>(width_) * height_ : 0;
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pixels);
  std::string out(reinterpret_cast<const char*>(&fh), sizeof(fh));
  out.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
  // Pending drawing is flushed so the copied bits are current.
  GdiFlush();
  if (pixels) out.append(reinterpret_cast<const char*>(bits_), pixels);
  return out;
}

void TBitmap::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, SaveToString()); }
