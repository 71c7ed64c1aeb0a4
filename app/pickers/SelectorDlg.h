// TfSelector: the modal "New Selector" dialog. The user builds one selector from an HTML element, a
// class or ID and a pseudo-class or pseudo-element, collects selectors in a list and confirms; the
// caller then reads the grouped selector text.
#pragma once
#include <memory>
#include <string>

#include "app/widgets/RegCombo.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

// A radio button: a click checks it; the form unchecks its partners.
class TRadioOption : public TCheckBox {
public:
  explicit TRadioOption(TComponent* owner) : TCheckBox(owner) {}

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
};

class TfSelector : public TForm {
public:
  explicit TfSelector(TComponent* owner);
  ~TfSelector() override;

  // The current selector joins the list when new; then the list's entries joined with ", ".
  void GetSelectorText(std::string& text);
  std::string SelectorText();

  TLabel *lblElements, *lblPseudoClasses, *lblPseudoElements, *lblCurSelector, *lblSelectors;
  TListBox *lstElements, *lstPseudoClasses, *lstPseudoElements, *lstSelectors;
  TkqRegCombo* sboClass;
  TRadioOption *optClass, *optID;
  TEdit* txtCurSelector;
  TButton *btnAdd, *btnRemove, *btnMoveUp, *btnMoveDown, *btnOK, *btnCancel;

  // Runs the steps of a choice as the controls' events do (also for tests).
  void ElementClick();
  void PseudoClassClick();
  void PseudoElementClick();
  void UpdateClass(const std::string& text);

private:
  void LoadList(const std::string& file, TListBox& list);
  void OptionClick(TRadioOption* option);
  void SelectorTyped();
  void AddCurrent();
  void RemoveSelected();
  void MoveSelected(int delta);
  std::string ChosenPseudo();
  std::unique_ptr<TStringList> pseudoClassLines_;
  std::string currentElement_, currentClass_;
  bool typing_ = false;
};
