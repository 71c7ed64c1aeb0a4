// The length and percentage dialogs: one CSS value each, a number with a unit or a percentage, with
// arrows that step the number. The caller gives the current value, shows the dialog modally and reads
// the value back after OK.
#pragma once
#include <string>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/UpDown.h"

class TkqStyleDefinition;

class TfLengthDlg : public TForm {
public:
  explicit TfLengthDlg(TComponent* owner);
  // The units of the definition's "<units>" type, in reverse order, replace the list.
  void SetDefinition(TkqStyleDefinition* definition);
  // "12em" shows 12 and em; a text that is no length ("auto") changes nothing.
  void SetValue(const std::string& text);
  std::string GetValue() const;

  TLabel* lblLength;
  TEdit* txtLength;
  TUpDown* updLength;
  TComboBox* cboUnits;
  TButton* btnOK;
  TButton* btnCancel;

private:
  void Step(int delta);
  void OKClick();
  TkqStyleDefinition* definition_ = nullptr;
};

class TfPercentageDlg : public TForm {
public:
  explicit TfPercentageDlg(TComponent* owner);
  void SetValue(const std::string& text);
  std::string GetValue() const;

  TLabel* lblValue;
  TEdit* txtValue;
  TUpDown* updValue;
  TButton* btnOK;
  TButton* btnCancel;

private:
  void Step(int delta);
  void OKClick();
};
