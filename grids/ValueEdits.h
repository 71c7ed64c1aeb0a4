// In-place editors without a popup: a number with up and down buttons (spin), a time of day (a
// spin editor stepping the section under the caret), a decimal number with fixed places
// (currency), a check box whose value is one of two texts (check) and a text that opens as a link
// (hyperlink). All keep their value as the editor's text; the container posts it.
#pragma once
#include <string>

#include "grids/EditValues.h"
#include "grids/MaskEdit.h"

class TgxInplaceSpinEdit : public TgxInplaceMaskEdit {
public:
  explicit TgxInplaceSpinEdit(TComponent* owner);
  ~TgxInplaceSpinEdit() override;

  // ---- Slots, in order. ----
  virtual bool IsValidChar(char key);
  // The text as a number; false when it is none.
  virtual bool GetValue(double& value);
  // Writes the value, clamped, as the text.
  virtual void SetValue(double value);
  virtual bool GetEditorEnabled() { return true; }
  virtual TgxValueType GetValueType() { return TgxValueType::vtInt; }
  virtual double GetIncrement() { return 1.0; }
  virtual double GetMinValue() { return 0; }
  virtual double GetMaxValue() { return 0; }
  // Up and Down step only with Ctrl (else they move between rows).
  virtual bool GetUseCtrlIncrement() { return false; }

  void GetButtonRect(TRect& r) override;
  bool IsButtonPoint(TPoint p) override;
  void AdjustEditRect() override;
  void Reset() override;
  // The mask's check, then a text that is no number is the editor's error (EDBEditError).
  void ValidateEdit() override;

  TgxValueType ValueType() const { return valueType_; }
  bool UpPressed() const { return upPressed_; }
  bool DownPressed() const { return downPressed_; }
  // One step up or down, as a press on a button does.
  void Step(bool up);

protected:
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  // The error text of a text that is no value.
  virtual std::string InvalidValueMessage();
  char DecimalSeparator() const { return decimalSeparator_; }

private:
  void PaintButtons();
  void StopTracking();
  TgxValueType valueType_ = TgxValueType::vtInt;
  int buttonWidth_ = 15;
  bool tracking_ = false, upPressed_ = false, downPressed_ = false;
  // The button the press began on: 0 none, 1 up, 2 down.
  int pressButton_ = 0;
  char decimalSeparator_ = '.';
};

class TgxInplaceTimeEdit : public TgxInplaceSpinEdit {
public:
  explicit TgxInplaceTimeEdit(TComponent* owner);
  bool IsValidChar(char key) override;
  bool GetValue(double& value) override;
  // Only within the day (no wrap-around); selects the stepped section.
  void SetValue(double value) override;
  double GetIncrement() override;
  double GetMinValue() override { return 0; }
  double GetMaxValue() override { return kLastSecondOfDay; }
  std::string GetMask() override { return "00:00:00;1;0"; }
  void Reset() override;

protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  std::string InvalidValueMessage() override;

private:
  std::string initialText_;
};

class TgxInplaceCurrencyEdit : public TgxInplaceTextEdit {
public:
  explicit TgxInplaceCurrencyEdit(TComponent* owner);
  virtual bool IsValidChar(char key);
  virtual int GetDecimalPlaces() { return 2; }
  virtual double GetMinValue() { return 0; }
  virtual double GetMaxValue() { return 0; }
  // A text that is no number is the editor's error (EDBEditError); else it is clamped and rewritten.
  void ValidateEdit() override;

protected:
  void KeyPress(char& key) override;
  void WndProc(TMessage& message) override;

private:
  char decimalSeparator_ = '.';
};

// A check box drawn into r (a cell less a pixel on each side) as the grids draw one: the system's
// box as tall as r when 3D, else a flat box of at most 13 pixels in a plain shadow frame, centred.
// A grayed state shows as the null style asks.
void DrawCellCheckBox(HDC dc, const RECT& r, TgxCheckState check, TgxShowNullFieldStyle nullStyle, bool border3D,
                      bool pressed = false);

class TgxInplaceCheckEdit : public TgxInplaceEdit {
public:
  explicit TgxInplaceCheckEdit(TComponent* owner);
  // ---- Slots, in order. ----
  virtual TColor GetCellColor() { return Color(); }
  virtual TgxCheckState GetStateOfText(const std::string& text) {
    (void)text;
    return TgxCheckState::csGrayed;
  }
  virtual bool GetBorder3D() { return false; }
  virtual TgxShowNullFieldStyle GetNullStyle() { return TgxShowNullFieldStyle::nsGrayedChecked; }
  virtual void ArrowKey(bool left) { (void)left; }
  virtual void Toggle() {}

  int GetBorderStyle() override { return borderStyle_; }
  void SetBorderStyle(int value) override;
  bool GetReadOnly() override { return readOnly_ || TgxInplaceEdit::GetReadOnly(); }
  void SetReadOnly(bool value) override { readOnly_ = value; }
  void Reset() override;
  // The activation toggles the box: the opening click itself does nothing more.
  void Activate() override;
  void MouseClick(TPoint) override {}
  bool Pressed() const { return pressed_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;

private:
  void PaintBox(HDC dc);
  void SetPressed(bool value);
  int borderStyle_ = 0;
  bool readOnly_ = false, tracking_ = false, pressed_ = false;
};

class TgxInplaceHyperLinkEdit : public TgxInplaceTextEdit {
public:
  explicit TgxInplaceHyperLinkEdit(TComponent* owner);
  // Opens the text with the shell; only http, https and mailto addresses are opened.
  virtual void Start();
  virtual TColor GetLinkFontColor() { return static_cast<TColor>(16711680); }
  virtual TColor GetLinkBackgroundColor() { return static_cast<TColor>(16777215); }
  virtual bool GetSingleClick() { return false; }
  virtual int GetStartKey() { return 16397; }
  void Reset() override;
  void Activate() override;
  // Places the caret; the opening click starts the link only through the activation.
  void MouseClick(TPoint p) override;

protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  void WndProc(TMessage& message) override;

private:
  bool passingClick_ = false, pressed_ = false;
};
