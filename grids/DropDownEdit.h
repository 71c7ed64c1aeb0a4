// The base of the in-place editors that open a popup window under the cell (pick list, calendar,
// calculator, image list): a masked text editor with a combo-box button at its right edge, the
// keys that open and close the popup, and the routing of keys and mouse drags into it while open.
#pragma once
#include "grids/MaskEdit.h"

enum class TgxPopupBorder { pbDefault, pbSingle, pbFrame3D };

class TgxInplaceDropDownEdit : public TgxInplaceMaskEdit {
public:
  explicit TgxInplaceDropDownEdit(TComponent* owner);
  ~TgxInplaceDropDownEdit() override;

  // ---- Slots, in order. ----
  // Alt+Up/Alt+Down toggle the popup; Enter and Escape close an open one. May clear the key.
  virtual void DropDownKeyDown(WORD& key, TShiftState shift);
  // A point in the container's client coordinates on the button; never when the container refuses
  // button clicks.
  virtual bool IsButtonHit(int x, int y);
  // Closes the popup, taking its value when accept is set.
  virtual void CloseUp(bool accept) { (void)accept; }
  virtual void DropDown() {}
  // Every DropDown calls it before the popup opens.
  virtual void DoButtonClick() {}
  // The text changed while the popup is open (typing while dropped).
  virtual void PopupTextChanged(const std::string& text) { (void)text; }
  virtual TgxPopupBorder GetPopupBorder() { return TgxPopupBorder::pbDefault; }
  virtual bool GetAutoDropDown() { return false; }

  void GetButtonRect(TRect& r) override;
  bool IsButtonPoint(TPoint p) override;
  void AdjustEditRect() override;
  bool IsFocused() override;
  void Activate() override;
  void FirstShow() override;
  void Hide() override;

  bool DroppedDown() const { return droppedDown_; }
  TWinControl* PopupControl() const { return popup_; }
  // Has the popup a single-line border: by the popup border, or the container's answer.
  bool PopupSingleBorder();
  int ButtonWidth() const { return buttonWidth_; }
  bool Pressed() const { return pressed_; }

protected:
  void SetPopupControl(TWinControl* popup) { popup_ = popup; }
  void SetDroppedDown(bool value) { droppedDown_ = value; }
  void WndProc(TMessage& message) override;
  // Keys go to the open popup (the date and calculator popups take keys themselves: off there).
  bool KeysToPopup = true;
  // Typed characters, Backspace and Delete edit the text while the popup is open.
  bool TypeWhileDropped = false;

private:
  // True when the message went to the popup or was dropped.
  bool RouteKey(TMessage& m);
  void PaintButton();
  void StopTracking(bool release);
  TWinControl* popup_ = nullptr;
  bool droppedDown_ = false;
  bool tracking_ = false, pressed_ = false;
  int buttonWidth_ = 16;
};
