// The image editor of the grids: a value chosen from a list of images with descriptions. The cell
// shows the value's image (and description); a click anywhere on the editor opens the list.
#pragma once
#include <string>
#include <vector>

#include "classlib/ImgList.h"
#include "classlib/StdCtrls.h"
#include "classlib/StringList.h"
#include "grids/DropDownEdit.h"

// A list box whose items are an image and a text.
class TCustomgxImageListBox : public TListBox {
public:
  explicit TCustomgxImageListBox(TComponent* owner);
  TCustomImageList* Images() const { return images_; }
  // Forgotten when the image list goes away.
  void SetImages(TCustomImageList* images);
  bool MultiLines() const { return multiLines_; }
  void SetMultiLines(bool v);
  // Adds an item: its text and the index of its image (-1 for none).
  int AddItem(const std::string& text, int imageIndex);
  void ClearItems();
  int ItemImageIndex(int index) const;
  // The height of every item: the text height of "Wg", at least the image height + 2.
  int CalcItemHeight();
  // Gives every item of the window its height.
  void ApplyItemHeights();

protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void MeasureItem(int index, int& height) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TCustomImageList* images_ = nullptr;
  bool multiLines_ = false;
  std::vector<int> imageIndexes_;
};

class TgxInplaceImageEdit;

// The image editor's popup list.
class TgxPopupImageListBox : public TgxDropDownList<TCustomgxImageListBox> {
public:
  explicit TgxPopupImageListBox(TgxInplaceImageEdit* editor);

protected:
  void CreateParams(TCreateParams& params) override;
};

class TgxInplaceImageEdit : public TgxInplaceDropDownEdit {
public:
  explicit TgxInplaceImageEdit(TComponent* owner);
  ~TgxInplaceImageEdit() override;

  // ---- Slots added, in order. ----
  // Without image indexes item i shows image i.
  virtual bool GetDefaultImages() { return false; }
  // The value chosen and whether it is taken; both may change.
  virtual void DoCloseUp(std::string& value, bool& accept) { (void)value, (void)accept; }
  virtual bool GetShowDescription() { return false; }
  virtual TCustomImageList* GetImages() { return nullptr; }
  virtual TCustomImageList* GetLargeImages() { return nullptr; }
  // 0: as wide as the editor (or its widest item).
  virtual int GetListWidth() { return 0; }
  // The image of item i: its image index, else i with default images; -1 for none.
  virtual int GetItemImageIndex(int index);
  // The image and text a value shows; -1 and empty here (no image, no text).
  virtual void GetImageInfo(const std::string& value, int& imageIndex, std::string& text) {
    (void)value;
    imageIndex = -1;
    text.clear();
  }
  virtual TStrings* GetImageIndexes() { return nullptr; }
  virtual TStrings* GetValues() { return nullptr; }
  virtual TStrings* GetDescriptions() { return nullptr; }
  virtual int GetDropDownRows() { return 7; }
  virtual bool GetMultiLineText() { return false; }
  virtual void ArrowKey(bool left) { (void)left; }

  void DropDown() override;
  void CloseUp(bool accept) override;
  void Reset() override;
  void GetButtonRect(TRect& r) override;
  void AdjustEditRect() override;
  bool IsWholeAreaButton() override { return true; }

  TgxPopupImageListBox* ImageList() const { return list_; }

protected:
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;

private:
  void PaintEditor(HDC dc);
  TgxPopupImageListBox* list_ = nullptr;
};
