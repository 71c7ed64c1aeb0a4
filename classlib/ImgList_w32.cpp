/*
 * Wraps one common-controls image list handle: every add, replace, delete or clear edits the
 * handle, and then Changed fires OnChange and each registered link. Bitmaps go in as
 * screen-compatible copies, and masks as one-bit copies, made and freed within each call. A size
 * change makes a new, empty handle.
 */
#include "classlib/ImgList.h"

#include "classlib/ResStrings.h"
#include "classlib/WinGuards.h"

namespace {
constexpr int kIndexOutOfBounds = 60056, kCreateFailed = 60057;
}

TCustomImageList::TCustomImageList(TComponent* owner, int width, int height)
    : TComponent(owner), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  Create();
}

TCustomImageList::~TCustomImageList() {
  if (handle_) ImageList_Destroy(handle_);
}

void TCustomImageList::Create() {
  static bool init = [] {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)init;
  HIMAGELIST h = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4);
  if (!h) throw EOutOfResources(LoadResString(kCreateFailed));
  // The old list is destroyed only after the new one exists, so a failed create keeps the old
  // handle.
  if (handle_) ImageList_Destroy(handle_);
  handle_ = h;
}

void TCustomImageList::SetSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Create();
  Changed();
}

int TCustomImageList::Count() const { return ImageList_GetImageCount(handle_); }

void TCustomImageList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) throw EInvalidOperation(FmtLoadStr(kIndexOutOfBounds, {index}));
}

namespace {
// A device-dependent copy of a bitmap, as the image list functions take it.
TGdiObject<HBITMAP> DdbCopy(TBitmap& image) {
  TGdiObject<HBITMAP> ddb(CreateCompatibleBitmap(TWindowDC(), image.Width(), image.Height()));
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  if (!ddb || !dc) throw EOutOfResources(LoadResString(kCreateFailed));
  // It is destroyed before dc, so the bitmap leaves the memory DC before the DC goes and before
  // the bitmap is returned.
  TSelectedObject selected(dc.Get(), ddb.Get());
  BitBlt(dc.Get(), 0, 0, image.Width(), image.Height(), image.Canvas().Handle(), 0, 0, SRCCOPY);
  return ddb;
}

TGdiObject<HBITMAP> MonoCopy(TBitmap& mask) {
  // One bit per pixel, so the copy makes the mask monochrome, the form ImageList_Add takes for
  // masks.
  TGdiObject<HBITMAP> mono(CreateBitmap(mask.Width(), mask.Height(), 1, 1, nullptr));
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  if (!mono || !dc) throw EOutOfResources(LoadResString(kCreateFailed));
  TSelectedObject selected(dc.Get(), mono.Get());
  BitBlt(dc.Get(), 0, 0, mask.Width(), mask.Height(), mask.Canvas().Handle(), 0, 0, SRCCOPY);
  return mono;
}
}  // namespace

int TCustomImageList::Add(TBitmap& image, TBitmap* mask) {
  if (image.Empty()) return -1;
  int first = Count();
  TGdiObject<HBITMAP> img = DdbCopy(image);
  TGdiObject<HBITMAP> msk = mask ? MonoCopy(*mask) : TGdiObject<HBITMAP>();
  // Only the failure test uses index, and first is returned: with 3 images, a 48-pixel strip at
  // width 16 adds 3, 4 and 5 and returns 3.
  int index = ImageList_Add(handle_, img.Get(), msk.Get());
  if (index < 0) throw EOutOfResources(LoadResString(kCreateFailed));
  Changed();
  return first;
}

int TCustomImageList::AddMasked(TBitmap& image, TColor maskColor) {
  if (image.Empty()) return -1;
  if (maskColor == clDefault) {
    // Setting clDefault on the caller's bitmap makes EffectiveTransparentColor give the
    // bottom-left pixel's colour, and the bitmap keeps that setting.
    image.TransparentColor = clDefault;
    maskColor = image.EffectiveTransparentColor();
  }
  int first = Count();
  TGdiObject<HBITMAP> img = DdbCopy(image);
  int index = ImageList_AddMasked(handle_, img.Get(), ColorToRGB(maskColor));
  if (index < 0) throw EOutOfResources(LoadResString(kCreateFailed));
  Changed();
  return first;
}

int TCustomImageList::AddIcon(HICON icon) {
  int index = ImageList_ReplaceIcon(handle_, -1, icon);
  if (index < 0) throw EOutOfResources(LoadResString(kCreateFailed));
  Changed();
  return index;
}

void TCustomImageList::Replace(int index, TBitmap& image, TBitmap* mask) {
  CheckIndex(index);
  TGdiObject<HBITMAP> img = DdbCopy(image);
  TGdiObject<HBITMAP> msk = mask ? MonoCopy(*mask) : TGdiObject<HBITMAP>();
  ImageList_Replace(handle_, index, img.Get(), msk.Get());
  Changed();
}

void TCustomImageList::Delete(int index) {
  CheckIndex(index);
  ImageList_Remove(handle_, index);
  Changed();
}

void TCustomImageList::Clear() {
  ImageList_Remove(handle_, -1);
  Changed();
}

bool TCustomImageList::ResourceLoad(HINSTANCE instance, const std::string& name, TColor maskColor) {
  TBitmap strip;
  // Loading comes first, so a missing resource returns false with the list untouched, while other
  // load errors reach the caller.
  try {
    strip.LoadFromResourceName(instance, name);
  } catch (const EResNotFound&) {
    return false;
  }
  // Clear and AddMasked each fire a change, so observers see an empty list before the new images.
  Clear();
  AddMasked(strip, maskColor);
  return true;
}

void TCustomImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
  if (index < 0 || index >= Count()) return;  // nothing to draw for an absent image
  UINT style = ILD_TRANSPARENT;
  if (!enabled) style |= ILD_BLEND50;
  COLORREF bk = BkColor == clNone ? CLR_NONE : ColorToRGB(BkColor);
  // Zero width and height draw the whole image, and a disabled one is blended half with the
  // default foreground colour.
  ImageList_DrawEx(handle_, index, canvas.Handle(), x, y, 0, 0, bk, enabled ? CLR_NONE : CLR_DEFAULT, style);
}

void TCustomImageList::GetBitmap(int index, TBitmap& bitmap) {
  CheckIndex(index);
  bitmap.SetSize(width_, height_);
  TCanvas& c = bitmap.Canvas();
  c.Brush().SetColor(BkColor == clNone ? clWhite : BkColor);
  c.FillRect(Rect(0, 0, width_, height_));
  ImageList_Draw(handle_, index, c.Handle(), 0, 0, ILD_TRANSPARENT);
  // Finishes batched GDI drawing before the caller uses the bitmap.
  GdiFlush();
}
