// Inspector row kinds for numbers, times, dates, check boxes and links: spin, time, currency,
// check, hyperlink and date, each plain and with a stored Text.
#pragma once
#include <string>

#include "grids/DateEdit.h"
#include "grids/InspectorRowKinds.h"
#include "grids/ValueEdits.h"

class TgxInspectorSpinRow;
class TgxInspectorTimeRow;
class TgxInspectorCurrencyRow;
class TgxInspectorCheckRow;
class TgxInspectorHyperLinkRow;

// ---- Spin ----

class TgxInspectorSpinEdit : public TgxInplaceSpinEdit {
public:
  using TgxInplaceSpinEdit::TgxInplaceSpinEdit;
  // Each getter asks the row being edited, when it is of the spin kind, and otherwise falls back
  // to the inherited value. A setting changed on the row therefore shows on the next call.
  bool GetEditorEnabled() override;
  double GetIncrement() override;
  double GetMinValue() override;
  double GetMaxValue() override;
  TgxValueType GetValueType() override;
  bool GetUseCtrlIncrement() override;
  // Read-only when either the inherited editor or the row says so. The row can add read-only but
  // cannot lift it.
  bool GetReadOnly() override;
};

// A row whose value is a number edited with a spin editor. Its settings reach that editor through
// TgxInspectorSpinEdit, and RestoreDefaults puts back the field initializers below.
class TgxInspectorSpinRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool v);
  double Increment() const { return increment_; }
  void SetIncrement(double v);
  // Each reads the kind's default (0) until it is set; stored only when set and not the default.
  double MinValue() const { return minSet_ ? min_ : 0; }
  void SetMinValue(double v);
  double MaxValue() const { return maxSet_ ? max_ : 0; }
  void SetMaxValue(double v);
  // Increment is stored only when it is not 1.0, the value it starts with.
  bool StoresIncrement() const { return increment_ != 1.0; }
  bool StoresMinValue() const { return minSet_ && min_ != 0; }
  bool StoresMaxValue() const { return maxSet_ && max_ != 0; }
  bool UseCtrlIncrement() const { return useCtrlIncrement_; }
  void SetUseCtrlIncrement(bool v);
  // Virtual so the text spin row can report its own value type. This base always answers vtInt,
  // and the spin editor takes it from here.
  virtual TgxValueType ValueType() const { return TgxValueType::vtInt; }

  // RowClass and GetEditorClass tie the row to its own class and name the in-place editor class
  // used for it.
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorSpinRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorSpinEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  // The values a fresh row starts with. RestoreDefaults sets the same ones again.
  bool editorEnabled_ = true, useCtrlIncrement_ = true;
  double increment_ = 1.0, min_ = 0, max_ = 0;
  // These flags tell a limit never set apart from one set to 0. MinValue reads 0 either way, but
  // SetMinValue(0) on a fresh row still counts as a change.
  bool minSet_ = false, maxSet_ = false;
};

// The spin row with a stored text value and a settable value type, which the plain spin row lacks.
class TgxInspectorTextSpinRow : public TgxTextValueRow<TgxInspectorTextSpinRow, TgxInspectorSpinRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
  TgxValueType ValueType() const override { return valueType_; }
  void SetValueType(TgxValueType v);

private:
  // Starts at vtInt, which is also the value the stored form leaves out.
  TgxValueType valueType_ = TgxValueType::vtInt;
};

// ---- Time ----

class TgxInspectorTimeEdit : public TgxInplaceTimeEdit {
public:
  using TgxInplaceTimeEdit::TgxInplaceTimeEdit;
  // With no time row being edited, this answers true, not the inherited value.
  bool GetUseCtrlIncrement() override;
  bool GetReadOnly() override;
};

// A time row with one setting, passed to TgxInspectorTimeEdit.
class TgxInspectorTimeRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  bool UseCtrlIncrement() const { return useCtrlIncrement_; }
  void SetUseCtrlIncrement(bool v);
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorTimeRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorTimeEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  bool useCtrlIncrement_ = true;
};

class TgxInspectorTextTimeRow : public TgxTextValueRow<TgxInspectorTextTimeRow, TgxInspectorTimeRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Currency ----

class TgxInspectorCurrencyEdit : public TgxInplaceCurrencyEdit {
public:
  using TgxInplaceCurrencyEdit::TgxInplaceCurrencyEdit;
  int GetDecimalPlaces() override;
  double GetMinValue() override;
  double GetMaxValue() override;
  bool GetReadOnly() override;
};

// As with the spin row's limits, MinValue and MaxValue read 0 until set and are stored only when
// set to something other than 0. DecimalPlaces starts at 2.
class TgxInspectorCurrencyRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  int DecimalPlaces() const { return decimalPlaces_; }
  void SetDecimalPlaces(int v);
  double MinValue() const { return minSet_ ? min_ : 0; }
  void SetMinValue(double v);
  double MaxValue() const { return maxSet_ ? max_ : 0; }
  void SetMaxValue(double v);
  bool StoresMinValue() const { return minSet_ && min_ != 0; }
  bool StoresMaxValue() const { return maxSet_ && max_ != 0; }
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorCurrencyRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorCurrencyEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  int decimalPlaces_ = 2;
  double min_ = 0, max_ = 0;
  bool minSet_ = false, maxSet_ = false;
};

class TgxInspectorTextCurrencyRow : public TgxTextValueRow<TgxInspectorTextCurrencyRow, TgxInspectorCurrencyRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Check ----

using TgxToggleEvent = std::function<void(TObject* Sender, const std::string& Text, TgxCheckState State)>;

class TgxInspectorCheckEdit : public TgxInplaceCheckEdit {
public:
  using TgxInplaceCheckEdit::TgxInplaceCheckEdit;
  // Paints with the container's edit color. The other getters read the edited check row when there
  // is one.
  TColor GetCellColor() override;
  TgxCheckState GetStateOfText(const std::string& text) override;
  bool GetBorder3D() override;
  TgxShowNullFieldStyle GetNullStyle() override;
  // Only when the inspector allows the change: checked becomes unchecked, anything else checked.
  void Toggle() override;
  bool GetReadOnly() override;
};

class TgxInspectorCheckRow : public TgxInspectorRow {
public:
  // Loads both texts from string resources. StoresValueChecked and StoresValueUnchecked compare
  // with those same resources.
  explicit TgxInspectorCheckRow(TComponent* owner);
  bool Border3D() const { return border3D_; }
  void SetBorder3D(bool v);
  TgxShowNullFieldStyle ShowNullFieldStyle() const { return nullStyle_; }
  void SetShowNullFieldStyle(TgxShowNullFieldStyle v);
  const std::string& ValueChecked() const { return checked_; }
  void SetValueChecked(const std::string& v);
  const std::string& ValueUnchecked() const { return unchecked_; }
  void SetValueUnchecked(const std::string& v);
  // Written to a form only when they differ from the texts of the string table.
  bool StoresValueChecked() const;
  bool StoresValueUnchecked() const;
  // Called after the editor toggles the value, with the row, the new text and the state that text
  // maps to.
  TgxToggleEvent OnToggleClick;
  // Checked or unchecked by the two texts ignoring case, else grayed.
  TgxCheckState StateOfText(const std::string& text) const;

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorCheckRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorCheckEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;
  void DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                   bool& done) override;
  // A check box is never cut.
  bool IsTextCut(bool isValue, const TRect& rect, std::string& text) override;

private:
  bool border3D_ = false;
  TgxShowNullFieldStyle nullStyle_ = TgxShowNullFieldStyle::nsUnchecked;
  // Filled from string resources by the constructor and again by RestoreDefaults.
  std::string checked_, unchecked_;
};

class TgxInspectorTextCheckRow : public TgxTextValueRow<TgxInspectorTextCheckRow, TgxInspectorCheckRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- HyperLink ----

class TgxInspectorHyperLinkEdit : public TgxInplaceHyperLinkEdit {
public:
  using TgxInplaceHyperLinkEdit::TgxInplaceHyperLinkEdit;
  // The row's OnStartClick when assigned, else the editor's own start.
  void Start() override;
  TColor GetLinkFontColor() override;
  TColor GetLinkBackgroundColor() override;
  bool GetSingleClick() override;
  int GetStartKey() override;
  bool GetReadOnly() override;
};

// Its colors, SingleClick and StartKey go to TgxInspectorHyperLinkEdit. DoDrawValue underlines the
// value and uses EditFontColor only in single-click mode.
class TgxInspectorHyperLinkRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  TColor EditBackgroundColor() const { return background_; }
  void SetEditBackgroundColor(TColor v);
  TColor EditFontColor() const { return fontColor_; }
  void SetEditFontColor(TColor v);
  bool SingleClick() const { return singleClick_; }
  void SetSingleClick(bool v);
  // A public field. It is compared with this initial value when deciding whether to write it, and
  // RestoreDefaults resets it to the same value.
  int StartKey = 16397;
  TNotifyEvent OnStartClick;

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorHyperLinkRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorHyperLinkEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;
  void DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                   bool& done) override;

private:
  // The starting colors. The stored form writes each only when it differs from these.
  TColor background_ = static_cast<TColor>(16777215), fontColor_ = static_cast<TColor>(16711680);
  bool singleClick_ = false;
};

class TgxInspectorTextHyperLinkRow : public TgxTextValueRow<TgxInspectorTextHyperLinkRow, TgxInspectorHyperLinkRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Date ----

class TgxInspectorDateRow;

class TgxInspectorDateEdit : public TgxInplaceDateEdit {
public:
  using TgxInplaceDateEdit::TgxInplaceDateEdit;
  void DoButtonClick() override;
  TgxPopupBorder GetPopupBorder() override;
  TDateOnError GetDateOnError() override;
  bool GetDateValidation() override;
  bool GetShowTodayButton() override;
  bool GetShowClearButton() override;
  bool GetUseEditMask() override;
  bool GetSaveTime() override;
  void DoValidateInput(const std::string& text, double& date, std::string& message, bool& error) override;
  bool GetReadOnly() override;
};

// A drop-down row, so it also carries DropDownRows and PopupBorder. Its editor reads PopupBorder
// from the row.
class TgxInspectorDateRow : public TgxInspectorDropDownRow {
public:
  using TgxInspectorDropDownRow::TgxInspectorDropDownRow;
  // A bit set of the popup's buttons. The editor tests the bits of btnToday and btnClear to decide
  // whether to show each button.
  TDateButtons DateButtons = kAllDateButtons;
  TDateOnError DateOnError = TDateOnError::deToday;
  bool DateValidation = false;
  bool SaveTime = true;
  bool UseEditMask() const { return useEditMask_; }
  void SetUseEditMask(bool v);
  // Called by the editor with the typed text. Through its reference arguments it can change the
  // date, the message and the error flag.
  TgxDateValidateInput OnDateValidateInput;

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorDateRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorDateEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  bool useEditMask_ = false;
};

class TgxInspectorTextDateRow : public TgxTextValueRow<TgxInspectorTextDateRow, TgxInspectorDateRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};
