/*
 * Connects each inspector row kind to its in-place editor and gives the rows their setters,
 * copying and resets. Most editor getters look up the row the container is editing and, when it is
 * of the editor's kind, answer from that row's settings, otherwise from the inherited editor.
 * Read-only combines both sources. Setters go through SetAndChange or set-flags, so Changed runs
 * only on an actual change. Assign copies the base row first and then the kind's own fields when
 * the source is of that kind, while RestoreDefaults resets the base and then the fields without
 * calling Changed.
 */
#include "grids/InspectorValueRows.h"

#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/WinGuards.h"

namespace {

// Identifiers of the string resources holding the default checked and unchecked texts. The
// constructor, RestoreDefaults and the Stores methods all load through them.
constexpr int idTrue = 38901;
constexpr int idFalse = 38902;

template <class T>
void SetAndChange(T& field, const T& value, const std::function<void()>& changed) {
  // Changed runs only when the value really differs, so setting the same value twice notifies
  // once. Equality is the type's operator==, which means that for doubles 0.0 and -0.0 count as
  // equal.
  if (field == value) return;
  field = value;
  changed();
}

}  // namespace

// Defines Set<Name>, which stores into the given field through SetAndChange and calls the row's
// Changed on a difference. Type is the parameter type, for example const std::string& for the
// check texts.
#define MV_ROW_SETTER(Class, Name, Type, field) \
  void Class::Set##Name(Type v) { SetAndChange(field, v, [this] { Changed(); }); }

// ---- Spin ----

bool TgxInspectorSpinEdit::GetEditorEnabled() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->EditorEnabled() : TgxInplaceSpinEdit::GetEditorEnabled();
}
double TgxInspectorSpinEdit::GetIncrement() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->Increment() : TgxInplaceSpinEdit::GetIncrement();
}
double TgxInspectorSpinEdit::GetMinValue() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->MinValue() : TgxInplaceSpinEdit::GetMinValue();
}
double TgxInspectorSpinEdit::GetMaxValue() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->MaxValue() : TgxInplaceSpinEdit::GetMaxValue();
}
TgxValueType TgxInspectorSpinEdit::GetValueType() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->ValueType() : TgxInplaceSpinEdit::GetValueType();
}
bool TgxInspectorSpinEdit::GetUseCtrlIncrement() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return row ? row->UseCtrlIncrement() : TgxInplaceSpinEdit::GetUseCtrlIncrement();
}
bool TgxInspectorSpinEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorSpinRow>(Container());
  return TgxInplaceSpinEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorSpinRow, EditorEnabled, bool, editorEnabled_)
MV_ROW_SETTER(TgxInspectorSpinRow, Increment, double, increment_)
MV_ROW_SETTER(TgxInspectorSpinRow, UseCtrlIncrement, bool, useCtrlIncrement_)

void TgxInspectorSpinRow::SetMinValue(double v) {
  // The set flag makes the first call always count. On a fresh row, SetMinValue(0) marks the limit
  // set and calls Changed though the value stays 0, and StoresMinValue still answers false; a
  // second SetMinValue(0) returns here.
  if (minSet_ && v == min_) return;
  min_ = v;
  minSet_ = true;
  Changed();
}

void TgxInspectorSpinRow::SetMaxValue(double v) {
  if (maxSet_ && v == max_) return;
  max_ = v;
  maxSet_ = true;
  Changed();
}

void TgxInspectorSpinRow::Assign(TgxInspectorRow* source) {
  // The inspector is read once, before the copy, so EndUpdate pairs with this BeginUpdate. The
  // scope guard runs EndUpdate even when an exception leaves the method.
  TCustomgxInspectorControl* inspector = Inspector();
  if (inspector) inspector->BeginUpdate();
  TScopeExit endUpdate([inspector] {
    if (inspector) inspector->EndUpdate();
  });
  TgxInspectorRow::Assign(source);
  // Only a spin row, or a kind derived from it, gives its settings. From any other kind, only the
  // base row's properties are copied. The set flags travel with the limits, so the Stores methods
  // answer as they do for the source.
  if (auto* from = dynamic_cast<TgxInspectorSpinRow*>(source)) {
    editorEnabled_ = from->editorEnabled_;
    increment_ = from->increment_;
    min_ = from->min_;
    max_ = from->max_;
    minSet_ = from->minSet_;
    maxSet_ = from->maxSet_;
    useCtrlIncrement_ = from->useCtrlIncrement_;
  }
}

void TgxInspectorSpinRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  // Fields are written directly rather than through the setters, so no Changed call is made for
  // them here.
  editorEnabled_ = useCtrlIncrement_ = true;
  increment_ = 1.0;
  min_ = max_ = 0;
  minSet_ = maxSet_ = false;
}

MV_ROW_SETTER(TgxInspectorTextSpinRow, ValueType, TgxValueType, valueType_)

// ---- Time ----

bool TgxInspectorTimeEdit::GetUseCtrlIncrement() {
  auto* row = EditedRowOf<TgxInspectorTimeRow>(Container());
  return row ? row->UseCtrlIncrement() : true;
}
bool TgxInspectorTimeEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorTimeRow>(Container());
  return TgxInplaceTimeEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorTimeRow, UseCtrlIncrement, bool, useCtrlIncrement_)

void TgxInspectorTimeRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorTimeRow*>(source)) useCtrlIncrement_ = from->useCtrlIncrement_;
}

void TgxInspectorTimeRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  useCtrlIncrement_ = true;
}


// ---- Currency ----

int TgxInspectorCurrencyEdit::GetDecimalPlaces() {
  auto* row = EditedRowOf<TgxInspectorCurrencyRow>(Container());
  return row ? row->DecimalPlaces() : TgxInplaceCurrencyEdit::GetDecimalPlaces();
}
double TgxInspectorCurrencyEdit::GetMinValue() {
  auto* row = EditedRowOf<TgxInspectorCurrencyRow>(Container());
  return row ? row->MinValue() : TgxInplaceCurrencyEdit::GetMinValue();
}
double TgxInspectorCurrencyEdit::GetMaxValue() {
  auto* row = EditedRowOf<TgxInspectorCurrencyRow>(Container());
  return row ? row->MaxValue() : TgxInplaceCurrencyEdit::GetMaxValue();
}
bool TgxInspectorCurrencyEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorCurrencyRow>(Container());
  return TgxInplaceCurrencyEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorCurrencyRow, DecimalPlaces, int, decimalPlaces_)

void TgxInspectorCurrencyRow::SetMinValue(double v) {
  // Same rule as the spin row's limits: the first call always counts, even with 0.
  if (minSet_ && v == min_) return;
  min_ = v;
  minSet_ = true;
  Changed();
}

void TgxInspectorCurrencyRow::SetMaxValue(double v) {
  if (maxSet_ && v == max_) return;
  max_ = v;
  maxSet_ = true;
  Changed();
}

void TgxInspectorCurrencyRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorCurrencyRow*>(source)) {
    decimalPlaces_ = from->decimalPlaces_;
    min_ = from->min_;
    max_ = from->max_;
    minSet_ = from->minSet_;
    maxSet_ = from->maxSet_;
  }
}

void TgxInspectorCurrencyRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  decimalPlaces_ = 2;
  min_ = max_ = 0;
  minSet_ = maxSet_ = false;
}


// ---- Check ----

TColor TgxInspectorCheckEdit::GetCellColor() { return Container() ? Container()->GetEditColor() : clWindow; }

TgxCheckState TgxInspectorCheckEdit::GetStateOfText(const std::string& text) {
  auto* row = EditedRowOf<TgxInspectorCheckRow>(Container());
  return row ? row->StateOfText(text) : TgxInplaceCheckEdit::GetStateOfText(text);
}

bool TgxInspectorCheckEdit::GetBorder3D() {
  auto* row = EditedRowOf<TgxInspectorCheckRow>(Container());
  return row ? row->Border3D() : TgxInplaceCheckEdit::GetBorder3D();
}

TgxShowNullFieldStyle TgxInspectorCheckEdit::GetNullStyle() {
  auto* row = EditedRowOf<TgxInspectorCheckRow>(Container());
  return row ? row->ShowNullFieldStyle() : TgxInplaceCheckEdit::GetNullStyle();
}

bool TgxInspectorCheckEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorCheckRow>(Container());
  return TgxInplaceCheckEdit::GetReadOnly() || (row && row->ReadOnly());
}

void TgxInspectorCheckEdit::Toggle() {
  auto* row = EditedRowOf<TgxInspectorCheckRow>(Container());
  // Without a check row being edited, or when CanModify refuses, the click changes nothing and
  // raises no OnToggleClick.
  if (!row || !CanModify()) return;
  // As the box shows it: a text that shows checked (in any letter case) becomes unchecked.
  const std::string text = ToggledCheckText(Text(), row->ValueChecked(), row->ValueUnchecked());
  SetText(text);
  // Marking the value changed makes the new text count as an edit, and Invalidate redraws the box.
  // The event is raised last, with the state recomputed from the new text by the row's rule.
  ValueChanged = true;
  Invalidate();
  if (row->OnToggleClick) row->OnToggleClick(row, text, row->StateOfText(text));
}

// Both texts start as the resource strings, so a fresh row stores neither of them.
TgxInspectorCheckRow::TgxInspectorCheckRow(TComponent* owner)
    : TgxInspectorRow(owner), checked_(LoadResString(idTrue)), unchecked_(LoadResString(idFalse)) {}

MV_ROW_SETTER(TgxInspectorCheckRow, Border3D, bool, border3D_)
MV_ROW_SETTER(TgxInspectorCheckRow, ShowNullFieldStyle, TgxShowNullFieldStyle, nullStyle_)
MV_ROW_SETTER(TgxInspectorCheckRow, ValueChecked, const std::string&, checked_)
MV_ROW_SETTER(TgxInspectorCheckRow, ValueUnchecked, const std::string&, unchecked_)

TgxCheckState TgxInspectorCheckRow::StateOfText(const std::string& text) const {
  return CheckStateOfText(text, checked_, unchecked_);
}

void TgxInspectorCheckRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorCheckRow*>(source)) {
    border3D_ = from->border3D_;
    nullStyle_ = from->nullStyle_;
    checked_ = from->checked_;
    unchecked_ = from->unchecked_;
  }
}

// Loads the resource text anew on each call and compares. A row whose text was set back to the
// resource text is therefore not written.
bool TgxInspectorCheckRow::StoresValueChecked() const { return checked_ != LoadResString(idTrue); }
bool TgxInspectorCheckRow::StoresValueUnchecked() const { return unchecked_ != LoadResString(idFalse); }

void TgxInspectorCheckRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  border3D_ = false;
  nullStyle_ = TgxShowNullFieldStyle::nsUnchecked;
  checked_ = LoadResString(idTrue);
  unchecked_ = LoadResString(idFalse);
}

bool TgxInspectorCheckRow::IsTextCut(bool isValue, const TRect& rect, std::string& text) {
  // Only the value cell is exempt from cutting; for the caption the base rule decides.
  if (isValue) return false;
  return TgxInspectorRow::IsTextCut(isValue, rect, text);
}

void TgxInspectorCheckRow::DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                                       TColor& color, bool& done) {
  TgxInspectorRow::DoDrawValue(canvas, rect, text, font, color, done);
  // The base draws first and may take over by setting done. Only otherwise is the cell filled with
  // color and a check box drawn.
  if (done) return;
  HDC dc = canvas.Handle();
  RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  canvas.Brush().SetColor(color);
  canvas.FillRect(rect);
  // The box sits one pixel in from each edge, so a cell from (0,0) to (20,16) gets a box from
  // (1,1) to (19,15).
  InflateRect(&r, -1, -1);
  // The state comes from the row's display text, not from the text argument.
  DrawCellCheckBox(dc, r, StateOfText(GetDisplayText()), nullStyle_, border3D_);
  done = true;
}


// ---- HyperLink ----

void TgxInspectorHyperLinkEdit::Start() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  if (row && row->OnStartClick) {
    row->OnStartClick(row);
    return;
  }
  TgxInplaceHyperLinkEdit::Start();
}
TColor TgxInspectorHyperLinkEdit::GetLinkFontColor() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  return row ? row->EditFontColor() : TgxInplaceHyperLinkEdit::GetLinkFontColor();
}
TColor TgxInspectorHyperLinkEdit::GetLinkBackgroundColor() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  return row ? row->EditBackgroundColor() : TgxInplaceHyperLinkEdit::GetLinkBackgroundColor();
}
bool TgxInspectorHyperLinkEdit::GetSingleClick() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  return row ? row->SingleClick() : TgxInplaceHyperLinkEdit::GetSingleClick();
}
int TgxInspectorHyperLinkEdit::GetStartKey() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  return row ? row->StartKey : TgxInplaceHyperLinkEdit::GetStartKey();
}
bool TgxInspectorHyperLinkEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorHyperLinkRow>(Container());
  return TgxInplaceHyperLinkEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorHyperLinkRow, EditBackgroundColor, TColor, background_)
MV_ROW_SETTER(TgxInspectorHyperLinkRow, EditFontColor, TColor, fontColor_)
MV_ROW_SETTER(TgxInspectorHyperLinkRow, SingleClick, bool, singleClick_)

void TgxInspectorHyperLinkRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorHyperLinkRow*>(source)) {
    background_ = from->background_;
    fontColor_ = from->fontColor_;
    singleClick_ = from->singleClick_;
    StartKey = from->StartKey;
  }
}

void TgxInspectorHyperLinkRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  background_ = static_cast<TColor>(16777215);
  fontColor_ = static_cast<TColor>(16711680);
  singleClick_ = false;
  StartKey = 16397;
}

void TgxInspectorHyperLinkRow::DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                                           TColor& color, bool& done) {
  TgxInspectorRow::DoDrawValue(canvas, rect, text, font, color, done);
  if (done) return;
  // Every value not drawn by the base is underlined. The link color replaces the font color only
  // in single-click mode and only when the cell is painted in the row's background color, so other
  // cell colors keep their font color.
  font.SetStyle(font.Style() | fsUnderline);
  if (singleClick_ && color == background_) font.SetColor(fontColor_);
}


// ---- Date ----

void TgxInspectorDateEdit::DoButtonClick() {
  // Hands the button click to the row's DoEditButtonClick. Without a date row being edited, it
  // does nothing.
  if (auto* row = EditedRowOf<TgxInspectorDateRow>(Container())) row->DoEditButtonClick();
}
TgxPopupBorder TgxInspectorDateEdit::GetPopupBorder() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? row->PopupBorder() : TgxInplaceDateEdit::GetPopupBorder();
}
TDateOnError TgxInspectorDateEdit::GetDateOnError() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? row->DateOnError : TgxInplaceDateEdit::GetDateOnError();
}
bool TgxInspectorDateEdit::GetDateValidation() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? row->DateValidation : TgxInplaceDateEdit::GetDateValidation();
}
bool TgxInspectorDateEdit::GetShowTodayButton() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  // Shows the Today button when the bit DateButtonBit gives for btnToday is set. The Clear button
  // below tests its own bit the same way.
  return row ? (row->DateButtons & DateButtonBit(TDateButton::btnToday)) != 0 : TgxInplaceDateEdit::GetShowTodayButton();
}
bool TgxInspectorDateEdit::GetShowClearButton() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? (row->DateButtons & DateButtonBit(TDateButton::btnClear)) != 0 : TgxInplaceDateEdit::GetShowClearButton();
}
bool TgxInspectorDateEdit::GetUseEditMask() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? row->UseEditMask() : TgxInplaceDateEdit::GetUseEditMask();
}
bool TgxInspectorDateEdit::GetSaveTime() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return row ? row->SaveTime : TgxInplaceDateEdit::GetSaveTime();
}
void TgxInspectorDateEdit::DoValidateInput(const std::string& text, double& date, std::string& message,
                                          bool& error) {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  // Without a date row or a handler, the arguments stay as the editor passed them, so the editor's
  // own result stands.
  if (row && row->OnDateValidateInput) row->OnDateValidateInput(row, text, date, message, error);
}
bool TgxInspectorDateEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorDateRow>(Container());
  return TgxInplaceDateEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorDateRow, UseEditMask, bool, useEditMask_)

void TgxInspectorDateRow::Assign(TgxInspectorRow* source) {
  // The drop-down row's Assign runs first, so the drop-down settings are copied too. The date
  // fields follow only for a date source.
  TgxInspectorDropDownRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorDateRow*>(source)) {
    DateButtons = from->DateButtons;
    DateOnError = from->DateOnError;
    DateValidation = from->DateValidation;
    SaveTime = from->SaveTime;
    useEditMask_ = from->useEditMask_;
  }
}

void TgxInspectorDateRow::RestoreDefaults() {
  // The drop-down defaults are restored first, then the date fields are set directly, without
  // Changed.
  TgxInspectorDropDownRow::RestoreDefaults();
  DateButtons = kAllDateButtons;
  DateOnError = TDateOnError::deToday;
  DateValidation = false;
  SaveTime = true;
  useEditMask_ = false;
}

