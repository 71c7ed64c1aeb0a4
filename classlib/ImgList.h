// Image lists: equal-sized images in one common-controls image list, drawn with a mask so that a
// transparent colour lets the background show.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include "classlib/ClientList.h"
#include "classlib/Component.h"
#include "classlib/Graphics.h"

// Told of every change of the image lists it is registered with; leaves them by itself when it goes.
class TChangeLink : public TModelClient {
public:
  TNotifyEvent OnChange;
};

class TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* owner, int width = 16, int height = 16);
  ~TCustomImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size empties the list.
  void SetSize(int width, int height);
  int Count() const;
  HIMAGELIST Handle() const { return handle_; }

  // Adds the images of a strip (its width a multiple of Width); returns the index of the first.
  int Add(TBitmap& image, TBitmap* mask = nullptr);
  // The same with the pixels of maskColor transparent (clDefault: the bottom-left pixel's colour).
  int AddMasked(TBitmap& image, TColor maskColor);
  int AddIcon(HICON icon);
  void Replace(int index, TBitmap& image, TBitmap* mask = nullptr);
  void Delete(int index);
  void Clear();
  // Replaces the contents by the strip in a bitmap resource; false when there is no such resource.
  bool ResourceLoad(HINSTANCE instance, const std::string& name, TColor maskColor);
  // Disabled images are drawn faded.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);
  // The image on a background of BkColor.
  void GetBitmap(int index, TBitmap& bitmap);
  TColor BkColor = clNone;

  TNotifyEvent OnChange;
  // Any number of users may follow the list's changes through links of their own.
  void RegisterChanges(TChangeLink* link) { links_.Add(link); }
  void UnRegisterChanges(TChangeLink* link) { links_.Remove(link); }

private:
  void CheckIndex(int index) const;
  void Create();
  void Changed() {
    Fire(OnChange, this);
    links_.Notify([this](TChangeLink& link) { Fire(link.OnChange, this); });
  }
  int width_, height_;
  HIMAGELIST handle_ = nullptr;
  TClientList<TChangeLink> links_;
};

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};
