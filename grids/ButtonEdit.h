// The in-place editor with an edit button at its right edge: a masked text editor whose button (or
// Ctrl+Enter) calls an action. The inspector's button rows open their pickers through it.
#pragma once
#include "grids/MaskEdit.h"

enum class TgxEditButtonStyle { ebsSimple, ebsEllipsis, ebsDown, ebsGlyph };

// Ctrl+Enter as a shortcut code.
constexpr int kDefaultClickKey = 16397;

class TgxInplaceButtonEdit : public TgxInplaceMaskEdit {
public:
  explicit TgxInplaceButtonEdit(TComponent* owner);

  // ---- Slots, in order. ----
  // A point in the container's client coordinates on the button; never when the container refuses
  // button clicks.
  virtual bool IsButtonHit(int x, int y);
  virtual int GetClickKey() { return kDefaultClickKey; }
  virtual TgxEditButtonStyle GetEditButtonStyle() { return TgxEditButtonStyle::ebsEllipsis; }
  virtual TBitmap* GetGlyph() { return nullptr; }
  virtual void DoButtonClick() {}
  // True makes the text read-only and hides the caret.
  virtual bool GetHideEditCursor() { return false; }
  virtual bool GetButtonOnly() { return false; }
  virtual void ButtonOnlyArrowKey(bool left) { (void)left; }

  void GetButtonRect(TRect& r) override;
  bool IsButtonPoint(TPoint p) override;
  void AdjustEditRect() override;
  void Reset() override;
  int ButtonWidth() const { return buttonWidth_; }
  bool Pressed() const { return pressed_; }

protected:
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;

private:
  void PaintButton();
  void StopTracking();
  bool HasButton() { return style_ != TgxEditButtonStyle::ebsSimple; }
  TgxEditButtonStyle style_ = TgxEditButtonStyle::ebsEllipsis;
  bool buttonOnly_ = false;
  int buttonWidth_ = 16;
  bool tracking_ = false, pressed_ = false;
};
