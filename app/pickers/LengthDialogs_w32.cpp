/*
 * Two modal dialogs that each edit one CSS value in a filtered edit with an up-down beside it.
 * BuildValueEdit builds the shared frame, and its step callback ties the arrow keys and the
 * up-down to each dialog's Step. SetValue splits the caller's text into the edit (and, for
 * lengths, the unit box); GetValue joins it back. OK closes the dialog only when the edit holds a
 * valid CSS number.
 */
#include "app/pickers/LengthDialogs.h"

#include <windows.h>

#include <functional>
#include <regex>

#include "app/widgets/FormParts.h"
#include "app/pickers/ValueDialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"

using namespace valuedlg;

namespace {

// A CSS number: an optional sign, digits with at most one point.
bool IsCssNumber(const std::string& text) {
  // Accepts "12", "1.", ".5" and "-3.25"; rejects "", "1e3" and "1.2.3".
  static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+))");
  return std::regex_match(text, number);
}

std::string LengthDialogsTrimmed(const std::string& s) {
  // Only blanks and tabs are trimmed, and an all-blank text becomes empty.
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// What both dialogs begin with: the frame, a label over an edit of at most 10 characters holding
// "0", and the up-down beside the edit. The edit takes only the keys allowed; Up and Down in it
// step the value like the up-down's arrows.
void BuildValueEdit(TForm& form, int caption, int label, int clientWidth, TLabel*& lbl, TEdit*& edit,
                    TUpDown*& upDown, bool (*allowed)(char), const std::function<void(int)>& step) {
  form.SetCaption(LoadResString(caption));
  form.SetBorderStyle(TFormBorderStyle::bsDialog);
  form.Position = TPosition::poScreenCenter;
  form.SetColor(clBtnFace);
  form.SetClientSize(clientWidth, 92);
  lbl = Place<TLabel>(&form, 10, 10, 120, 14);
  lbl->SetCaption(LoadResString(label));
  edit = Place<TEdit>(&form, 10, 27, 86, 21);
  edit->SetMaxLength(10);
  edit->SetText("0");
  lbl->FocusControl = edit;
  upDown = Place<TUpDown>(&form, 96, 27, 16, 21);
  edit->OnKeyPress = [allowed](TObject*, char& key) {
    // Each dialog passes its own character filter; a refused key is cleared.
    if (!allowed(key)) key = 0;
  };
  edit->OnKeyDown = [step](TObject*, WORD& key, TShiftState) {
    // The arrow keys step the value and are swallowed, so the caret does not move.
    if (key == VK_UP || key == VK_DOWN) {
      step(key == VK_UP ? 1 : -1);
      key = 0;
    }
  };
  upDown->OnClick = [step](TObject*, int delta) { step(delta); };
}

// OK and Cancel at the bottom right of a dialog clientWidth wide; the edit has the focus first.
void PlaceDialogButtons(TForm& form, int clientWidth, TEdit* edit, TButton*& ok, TButton*& cancel) {
  // Both buttons sit on one row at y 60, below the edit row.
  PlaceOkCancel(&form, &form, clientWidth - 166, 60, 75, 23, 6, ok, cancel);
  form.SetActiveControl(edit);
}

}  // namespace

// ---- TfLengthDlg ----

TfLengthDlg::TfLengthDlg(TComponent* owner) : TForm(owner) {
  BuildValueEdit(*this, 61500, 61501, 236, lblLength, txtLength, updLength, LengthKeyAllowed,
                 [this](int delta) { Step(delta); });
  cboUnits = Place<TComboBox>(this, 120, 27, 106, 21);
  // This default list is used until SetDefinition supplies the definition's units; the unit box
  // starts at the default-unit setting.
  for (const char* unit : {"px", "em", "ex", "pt", "pc", "in", "cm", "mm"}) cboUnits->Items().Add(unit);
  cboUnits->SetText(GetSetting(sidDefaultUnit).AsString());
  PlaceDialogButtons(*this, 236, txtLength, btnOK, btnCancel);
  btnOK->OnClick = [this](TObject*) { OKClick(); };
}

void TfLengthDlg::SetDefinition(TkqStyleDefinition* definition) {
  definition_ = definition;
  std::vector<std::string> units;
  // A definition with no "<units>" type, or an empty one, keeps the current list.
  if (definition && definition->ExpandKnownType("<units>", units) && !units.empty()) {
    std::string text = cboUnits->Text();
    cboUnits->Items().Clear();
    for (auto it = units.rbegin(); it != units.rend(); ++it) cboUnits->Items().Add(*it);
    // The unit already in the box is kept even if the new list lacks it.
    cboUnits->SetText(text);
  }
}

void TfLengthDlg::SetValue(const std::string& text) {
  std::string number, unit;
  // A text SplitLength cannot split leaves both the number and the unit as they were.
  if (!SplitLength(text, number, unit)) return;
  txtLength->SetText(number);
  cboUnits->SetText(unit);
}

std::string TfLengthDlg::GetValue() const { return JoinLength(txtLength->Text(), cboUnits->Text()); }

void TfLengthDlg::Step(int delta) {
  txtLength->SetText(StepNumber(txtLength->Text(), delta));
  txtLength->SelectAll();
}

void TfLengthDlg::OKClick() {
  std::string number = LengthDialogsTrimmed(txtLength->Text());
  // An empty number leaves the dialog open without a message.
  if (number.empty()) return;
  // Pasted text gets past the key filter: a number that is none is told, never taken.
  if (!IsCssNumber(number)) {
    MsgBox(FmtLoadStr(61504, {number}), Caption(), mb::OK | mb::IconWarning);
    txtLength->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}

// ---- TfPercentageDlg ----

TfPercentageDlg::TfPercentageDlg(TComponent* owner) : TForm(owner) {
  BuildValueEdit(*this, 61505, 61506, 184, lblValue, txtValue, updValue, PercentageKeyAllowed,
                 [this](int delta) { Step(delta); });
  PlaceDialogButtons(*this, 184, txtValue, btnOK, btnCancel);
  btnOK->OnClick = [this](TObject*) { OKClick(); };
}

void TfPercentageDlg::SetValue(const std::string& text) { txtValue->SetText(PercentageForEdit(text)); }

std::string TfPercentageDlg::GetValue() const { return PercentageValue(txtValue->Text()); }

void TfPercentageDlg::Step(int delta) {
  txtValue->SetText(StepPercentage(txtValue->Text(), delta));
  txtValue->SelectAll();
}

void TfPercentageDlg::OKClick() {
  std::string value = GetValue();
  if (value.empty()) return;
  // The number is everything before the value's last character, so it is checked without that
  // character.
  std::string number = value.substr(0, value.size() - 1);
  if (!IsCssNumber(LengthDialogsTrimmed(number))) {
    // The message quotes the edit's trimmed text, not the converted value.
    MsgBox(FmtLoadStr(61504, {LengthDialogsTrimmed(txtValue->Text())}), Caption(), mb::OK | mb::IconWarning);
    txtValue->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}
