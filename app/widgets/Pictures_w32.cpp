/*
 * Shows one picture taken from the executable's resources or from the system icons. Each Load call
 * first clears the previous picture, then sizes the control and repaints it. Paint draws the
 * bitmap if there is one, otherwise the icon at 32 x 32.
 */
#include "app/widgets/Pictures.h"

#include <windows.h>

TkqPicture::TkqPicture(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 32, 32);
  SetParentColor(true);
}

TkqPicture::~TkqPicture() { Clear(); }

void TkqPicture::Clear() {
  bitmap_.reset();
  // Only icons this control loaded itself are destroyed; shared system icons are only forgotten.
  if (icon_ && ownIcon_) DestroyIcon(icon_);
  icon_ = nullptr;
  ownIcon_ = false;
  name_.clear();
}

bool TkqPicture::LoadBitmap(const std::string& resourceName) {
  Clear();
  auto bmp = std::make_unique<TBitmap>();
  try {
    bmp->LoadFromResourceName(GetModuleHandleA(nullptr), resourceName);
  } catch (const Exception&) {
    // On failure the control keeps its previous bounds and repaints empty.
    Invalidate();
    return false;
  }
  SetBounds(Left(), Top(), bmp->Width(), bmp->Height());
  bitmap_ = std::move(bmp);
  name_ = resourceName;
  Invalidate();
  return true;
}

bool TkqPicture::LoadIcon(const std::string& resourceName) {
  Clear();
  HICON icon = static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), resourceName.c_str(), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
  if (!icon) {
    Invalidate();
    return false;
  }
  icon_ = icon;
  ownIcon_ = true;
  name_ = resourceName;
  SetBounds(Left(), Top(), 32, 32);
  Invalidate();
  return true;
}

bool TkqPicture::LoadSystemIcon(const char* id) {
  Clear();
  icon_ = ::LoadIconA(nullptr, id);  // shared: never destroyed
  SetBounds(Left(), Top(), 32, 32);
  Invalidate();
  return icon_ != nullptr;
}

void TkqPicture::Paint() {
  if (bitmap_) Canvas().Draw(0, 0, *bitmap_);
  else if (icon_) DrawIconEx(Canvas().Handle(), 0, 0, icon_, 32, 32, 0, nullptr, DI_NORMAL);
}
