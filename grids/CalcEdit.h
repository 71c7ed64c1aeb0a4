// The pocket calculator control of the grids and the calc editor whose popup it is: the popup's
// display is the editor's text, so every button pressed shows its result in the cell at once.
#pragma once
#include <string>

#include "grids/Calculator.h"
#include "grids/DropDownEdit.h"

enum class TgxButtonStyle { bsStandard, bsFlat, bsExtraFlat };

// A grid of 27 buttons (memory column, digit block, Back/CE/C above) over a calculator engine.
class TCustomgxCalculator : public TgxInplacePopupControl {
public:
  explicit TCustomgxCalculator(TComponent* owner);

  TgxCalculatorEngine& Engine() { return engine_; }
  std::string Display() const { return engine_.Display(); }

  TgxButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TgxButtonStyle v);
  bool ShowButtonFrame() const { return showButtonFrame_; }
  void SetShowButtonFrame(bool v);
  int Precision() const { return engine_.Precision; }
  void SetPrecision(int v) { engine_.Precision = v; }
  bool ShowFocusRect = true;

  // Where a button lies, in client coordinates; empty for cbNone.
  TRect ButtonRect(TgxCalcButton button) const;
  TgxCalcButton ButtonAt(TPoint p) const;
  bool ButtonPressed(TgxCalcButton button) const { return pressed_ == button; }
  // Places the buttons for the current metrics (they are fixed; the font only changes the captions).
  void CalcLayout();

  // Presses a button as a click does (a disabled button does nothing).
  virtual void ButtonClick(TgxCalcButton button);
  // The calculator's keys; false when the key is not one of them.
  bool CalcKeyDown(WORD key, TShiftState shift);
  bool CalcKeyPress(char key);
  void CalcKeyUp(WORD key);
  void CopyToClipboard();
  void PasteFromClipboard();

  // The metrics: group gap, button width and height, wide button width, horizontal and vertical gap.
  static constexpr int kGroupGap = 8, kButtonWidth = 28, kButtonHeight = 22, kWideWidth = 47, kHGap = 4,
                       kVGap = 4;

protected:
  void WndProc(TMessage& message) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void PressShown(TgxCalcButton button);
  void RepaintButton(TgxCalcButton button);
  void DrawButton(TCanvas& canvas, TgxCalcButton button);
  TgxCalculatorEngine engine_;
  TRect rects_[kCalcButtonCount];
  TgxButtonStyle buttonStyle_ = TgxButtonStyle::bsStandard;
  bool showButtonFrame_ = false;
  TgxCalcButton pressed_ = TgxCalcButton::cbNone;
  // The button held by the mouse (shown pressed while the mouse is over it) or by a key.
  TgxCalcButton tracking_ = TgxCalcButton::cbNone;
  TgxCalcButton keyButton_ = TgxCalcButton::cbNone;
};

class TgxInplaceCalcEdit;

// The calculator as the calc editor's popup: it shows and writes the editor's text.
class TgxPopupCalculator : public TCustomgxCalculator {
public:
  explicit TgxPopupCalculator(TgxInplaceCalcEdit* editor);
  bool SingleBorder = false;
  // "=" closes the popup.
  bool QuickClose = false;
  void ButtonClick(TgxCalcButton button) override;
  void ClosePopup(bool byMouse) override;
  // Sizes the window around the button grid and shows it under (or above) the editor inside the
  // work area.
  void ShowUnder(const TRect& editorScreenRect);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

private:
  TgxInplaceCalcEdit* editor_;
  bool closing_ = false;
};

class TgxInplaceCalcEdit : public TgxInplaceDropDownEdit {
public:
  explicit TgxInplaceCalcEdit(TComponent* owner);
  ~TgxInplaceCalcEdit() override;

  // ---- Slots added, in order. ----
  virtual TgxButtonStyle GetButtonStyle() { return TgxButtonStyle::bsStandard; }
  virtual bool GetShowButtonFrame() { return false; }
  virtual int GetPrecision() { return 13; }
  virtual bool GetQuickClose() { return false; }
  virtual bool GetBeepOnError() { return true; }

  void DropDown() override;
  void CloseUp(bool accept) override;
  // Alt+Up, Alt+Down and F4 open (and close) the calculator.
  void DropDownKeyDown(WORD& key, TShiftState shift) override;
  void Reset() override;

  TgxPopupCalculator* Calculator() const { return calculator_; }
  // The text the editor had when the edit began.
  const std::string& InitialText() const { return initialText_; }

protected:
  void WndProc(TMessage& message) override;

private:
  TgxPopupCalculator* calculator_ = nullptr;
  std::string initialText_;
  bool charTaken_ = false;
};
