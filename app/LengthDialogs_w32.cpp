/*
 * Two modal dialogs edit one CSS value each: a length as a number plus a unit from a combo box,
 * and a percentage as a number. Each builds its controls in code and drops typed keys that the
 * valuedlg helpers reject. The number steps through the up-down control or the Up and Down keys.
 * SetValue and GetValue pass values in and out through the valuedlg helpers. OK checks the trimmed
 * number against the CSS number pattern before closing with mrOk.
 */
#include "app/LengthDialogs.h"

#include <windows.h>

#include <regex>

#include "app/ValueDialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"

using namespace valuedlg;

namespace {

// A CSS number: an optional sign, digits with at most one point.
bool IsCssNumber(const std::string& text) {
  // regex_match must cover the whole text: "3", "3.", "-3.25" and ".5" pass, while a lone ".",
  // "1.2.3" or a number with blanks around it fails.
  static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+))");
  return std::regex_match(text, number);
}

std::string Trimmed(const std::string& s) {
  // Only spaces and tabs are stripped; blank-only text has no first non-blank, so it yields an
  // empty string.
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

template <class T>
T* Place(TForm* form, int left, int top, int width, int height) {
  // The control gets the form as both owner and parent, so it shows inside the form at the given
  // client coordinates.
  auto* c = new T(form);
  c->SetParent(form);
  c->SetBounds(left, top, width, height);
  return c;
}

}  // namespace

// ---- TfLengthDlg ----

TfLengthDlg::TfLengthDlg(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(61500));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetClientSize(236, 92);
  lblLength = Place<TLabel>(this, 10, 10, 120, 14);
  lblLength->SetCaption(LoadResString(61501));
  txtLength = Place<TEdit>(this, 10, 27, 86, 21);
  txtLength->SetMaxLength(10);
  txtLength->SetText("0");
  lblLength->FocusControl = txtLength;
  updLength = Place<TUpDown>(this, 96, 27, 16, 21);
  cboUnits = Place<TComboBox>(this, 120, 27, 106, 21);
  // This default unit list stays unless SetDefinition finds units in a style definition.
  for (const char* unit : {"px", "em", "ex", "pt", "pc", "in", "cm", "mm"}) cboUnits->Items().Add(unit);
  // The unit text starts as the default-unit setting, whether or not that unit is in the list.
  cboUnits->SetText(GetSetting(sidDefaultUnit).AsString());
  btnOK = Place<TButton>(this, 70, 60, 75, 23);
  btnOK->SetCaption(LoadResString(61502));
  btnOK->SetDefault(true);
  btnCancel = Place<TButton>(this, 151, 60, 75, 23);
  btnCancel->SetCaption(LoadResString(61503));
  // OK has no modal result of its own, so only Cancel closes the dialog directly; OK closes it
  // only through OKClick.
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  SetActiveControl(txtLength);

  txtLength->OnKeyPress = [](TObject*, char& key) {
    // Setting the key to 0 drops the character before it reaches the edit.
    if (!LengthKeyAllowed(key)) key = 0;
  };
  txtLength->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_UP || key == VK_DOWN) {
      Step(key == VK_UP ? 1 : -1);
      // The key is cleared so the edit does not also act on the arrow key after the step.
      key = 0;
    }
  };
  updLength->OnClick = [this](TObject*, int delta) { Step(delta); };
  btnOK->OnClick = [this](TObject*) { OKClick(); };
}

void TfLengthDlg::SetDefinition(TkqStyleDefinition* definition) {
  definition_ = definition;
  std::vector<std::string> units;
  // With no definition, a failed expansion or an empty list, the default unit list stays.
  if (definition && definition->ExpandKnownType("<units>", units) && !units.empty()) {
    // The current unit text is kept across the clear and refill, and the units are added last to
    // first.
    std::string text = cboUnits->Text();
    cboUnits->Items().Clear();
    for (auto it = units.rbegin(); it != units.rend(); ++it) cboUnits->Items().Add(*it);
    cboUnits->SetText(text);
  }
}

void TfLengthDlg::SetValue(const std::string& text) {
  std::string number, unit;
  // Text that SplitLength cannot split leaves both the number and the unit unchanged.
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
  std::string number = Trimmed(txtLength->Text());
  // An empty or blank-only number makes OK do nothing and shows no message, so the dialog stays
  // open.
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
  SetCaption(LoadResString(61505));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetClientSize(184, 92);
  lblValue = Place<TLabel>(this, 10, 10, 120, 14);
  lblValue->SetCaption(LoadResString(61506));
  txtValue = Place<TEdit>(this, 10, 27, 86, 21);
  txtValue->SetMaxLength(10);
  txtValue->SetText("0");
  lblValue->FocusControl = txtValue;
  updValue = Place<TUpDown>(this, 96, 27, 16, 21);
  btnOK = Place<TButton>(this, 18, 60, 75, 23);
  btnOK->SetCaption(LoadResString(61502));
  btnOK->SetDefault(true);
  btnCancel = Place<TButton>(this, 99, 60, 75, 23);
  btnCancel->SetCaption(LoadResString(61503));
  btnCancel->Cancel = true;
  btnCancel->ModalResult = mrCancel;
  SetActiveControl(txtValue);

  txtValue->OnKeyPress = [](TObject*, char& key) {
    if (!PercentageKeyAllowed(key)) key = 0;
  };
  txtValue->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_UP || key == VK_DOWN) {
      Step(key == VK_UP ? 1 : -1);
      key = 0;
    }
  };
  updValue->OnClick = [this](TObject*, int delta) { Step(delta); };
  btnOK->OnClick = [this](TObject*) { OKClick(); };
}

void TfPercentageDlg::SetValue(const std::string& text) { txtValue->SetText(PercentageForEdit(text)); }

std::string TfPercentageDlg::GetValue() const { return PercentageValue(txtValue->Text()); }

void TfPercentageDlg::Step(int delta) {
  txtValue->SetText(StepPercentage(txtValue->Text(), delta));
  txtValue->SelectAll();
}

void TfPercentageDlg::OKClick() {
  // An empty value leaves the dialog open without a message.
  std::string value = GetValue();
  if (value.empty()) return;
  // Everything but the value's last character is checked as the number.
  std::string number = value.substr(0, value.size() - 1);
  if (!IsCssNumber(Trimmed(number))) {
    // The message shows the user's trimmed text, not the converted value.
    MsgBox(FmtLoadStr(61504, {Trimmed(txtValue->Text())}), Caption(), mb::OK | mb::IconWarning);
    txtValue->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}
