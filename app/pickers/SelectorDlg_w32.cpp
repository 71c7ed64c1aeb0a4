/*
 * Builds the selector dialog and runs its controls. A click on the element list or a pseudo list,
 * or a class change, rebuilds the current-selector edit from currentElement_, currentClass_ and
 * ChosenPseudo, while typing in that edit moves the element list instead. The typing_ flag is
 * raised around each program-made edit change so that SelectorTyped ignores it. The add, remove
 * and move buttons edit the selector list, and GetSelectorText folds the current selector into it
 * before joining. The element and pseudo-element lists come from data files in the user folder,
 * each with kNone on top.
 */
#include "app/pickers/SelectorDlg.h"

#include <windows.h>

#include "app/widgets/FormParts.h"
#include "app/pickers/SelectorBuilder.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/Settings.h"

using namespace selbuild;

namespace {
// Cuts only spaces and tabs from both ends; an all-blank text gives an empty string.
std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}
}  // namespace

void TRadioOption::CreateParams(TCreateParams& p) {
  TCheckBox::CreateParams(p);
  // The low four style bits hold the button kind; the check box kind there is replaced by a plain,
  // non-automatic radio button, so the window does not change its own check state.
  p.Style = (p.Style & ~0xFu) | BS_RADIOBUTTON;
}

void TRadioOption::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    // The click notification only checks an unchecked option; a click on a checked one changes
    // nothing, and this notification never reaches the base handler.
    if (HIWORD(m.WParam) == BN_CLICKED && !Checked()) SetChecked(true);
    return;
  }
  TCheckBox::WndProc(m);
}

TfSelector::TfSelector(TComponent* owner) : TForm(owner), pseudoClassLines_(std::make_unique<TStringList>()) {
  SetCaption(LoadResString(61510));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  SetShowHint(true);
  SetClientSize(500, 292);

  lblElements = Place<TLabel>(this, this, 8, 8, 130, 14);
  lblElements->SetCaption(LoadResString(61511));
  lstElements = Place<TListBox>(this, this, 8, 24, 130, 188);
  lstElements->Items().SetSorted(true);
  lblElements->FocusControl = lstElements;

  optClass = Place<TRadioOption>(this, this, 150, 6, 70, 17);
  optClass->SetCaption(LoadResString(61512));
  optClass->SetChecked(true);
  optID = Place<TRadioOption>(this, this, 224, 6, 70, 17);
  optID->SetCaption(LoadResString(61513));
  sboClass = Place<TkqRegCombo>(this, this, 150, 24, 150, 21);
  sboClass->AllowDuplicates = false;

  lblPseudoClasses = Place<TLabel>(this, this, 150, 54, 150, 14);
  lblPseudoClasses->SetCaption(LoadResString(61514));
  lstPseudoClasses = Place<TListBox>(this, this, 150, 70, 150, 62);
  lblPseudoClasses->FocusControl = lstPseudoClasses;
  lblPseudoElements = Place<TLabel>(this, this, 150, 138, 150, 14);
  lblPseudoElements->SetCaption(LoadResString(61515));
  lstPseudoElements = Place<TListBox>(this, this, 150, 154, 150, 58);
  lblPseudoElements->FocusControl = lstPseudoElements;

  lblCurSelector = Place<TLabel>(this, this, 8, 220, 150, 14);
  lblCurSelector->SetCaption(LoadResString(61516));
  txtCurSelector = Place<TEdit>(this, this, 8, 236, 292, 21);
  lblCurSelector->FocusControl = txtCurSelector;

  btnAdd = Place<TButton>(this, this, 310, 90, 26, 24);
  btnAdd->SetCaption(">");
  btnAdd->SetHint(LoadResString(61517));
  btnRemove = Place<TButton>(this, this, 310, 120, 26, 24);
  btnRemove->SetCaption("<");
  btnRemove->SetHint(LoadResString(61518));

  lblSelectors = Place<TLabel>(this, this, 346, 8, 146, 14);
  lblSelectors->SetCaption(LoadResString(61519));
  lstSelectors = Place<TListBox>(this, this, 346, 24, 146, 188);
  lblSelectors->FocusControl = lstSelectors;
  btnMoveUp = Place<TButton>(this, this, 346, 218, 71, 23);
  btnMoveUp->SetCaption(LoadResString(61520));
  btnMoveDown = Place<TButton>(this, this, 421, 218, 71, 23);
  btnMoveDown->SetCaption(LoadResString(61521));
  PlaceOkCancel(this, this, 346, 261, 71, 23, 4, btnOK, btnCancel);

  lstElements->OnClick = [this](TObject*) { ElementClick(); };
  // A double-click adds the bare element as a selector of its own; the kNone row adds nothing.
  lstElements->OnDblClick = [this](TObject*) {
    int i = lstElements->ItemIndex();
    if (i >= 0 && lstElements->Items().Get(i) != kNone) lstSelectors->Items().Add(Trimmed(lstElements->Items().Get(i)));
  };
  lstPseudoClasses->OnClick = [this](TObject*) { PseudoClassClick(); };
  lstPseudoElements->OnClick = [this](TObject*) { PseudoElementClick(); };
  // Typing in the edit part, or a choice from the list (the edit part's keys stay in its own window, so
  // its change notification stands for the key release).
  sboClass->OnChange = [this](TObject*) { UpdateClass(sboClass->Text()); };
  optClass->OnClick = [this](TObject*) { OptionClick(optClass); };
  optID->OnClick = [this](TObject*) { OptionClick(optID); };
  txtCurSelector->OnChange = [this](TObject*) { SelectorTyped(); };
  btnAdd->OnClick = [this](TObject*) { AddCurrent(); };
  btnRemove->OnClick = [this](TObject*) { RemoveSelected(); };
  lstSelectors->OnDblClick = [this](TObject*) { RemoveSelected(); };
  btnMoveUp->OnClick = [this](TObject*) { MoveSelected(-1); };
  btnMoveDown->OnClick = [this](TObject*) { MoveSelected(1); };
  // SelectorText also adds the current selector to the list, so OK with an empty list but a filled
  // edit still closes the dialog.
  btnOK->OnClick = [this](TObject*) {
    if (!SelectorText().empty()) SetModalResult(mrOk);
  };

  std::string dir = GetSetting(sidUserDir).AsString();
  if (FileExists(dir + "pseudocl.dat")) pseudoClassLines_->LoadFromFile(dir + "pseudocl.dat");
  // The lines are sorted after loading, so PseudoClassesOf returns an element's entries in sorted
  // order.
  pseudoClassLines_->SetSorted(true);
  sboClass->SetRegistryLoc(SettingsBaseKey() + "\\SavedCombo\\SelectorClasses");
  LoadList(dir + "elements.dat", *lstElements);
  LoadList(dir + "pseudoel.dat", *lstPseudoElements);
  // Sorting is turned off before kNone goes in, so kNone stays at index 0 in front of the sorted
  // names.
  lstElements->Items().SetSorted(false);
  lstElements->Items().Insert(0, kNone);
  lstPseudoElements->Items().Insert(0, kNone);
  lstElements->SetItemIndex(0);
  // The dialog starts with kNone chosen, which ElementClick reads as an empty element; with
  // currentElement_ already empty it would return before it sets up the pseudo lists.
  currentElement_ = "?";  // so that the first choice runs through
  ElementClick();
  SetActiveControl(lstElements);
}

// Saves the class box history on close, adding the text left in the box first.
TfSelector::~TfSelector() {
  sboClass->AddCurrentText();
  sboClass->SaveList();
}

void TfSelector::LoadList(const std::string& file, TListBox& list) {
  TStringList lines;
  lines.SetSorted(true);
  // Sorted with duplicates ignored, so a repeated line shows once; blank lines are skipped before
  // adding.
  lines.Duplicates = TDuplicates::dupIgnore;
  if (FileExists(file)) {
    TStringList raw;
    raw.LoadFromFile(file);
    for (int i = 0; i < raw.Count(); ++i)
      if (!Trimmed(raw.Get(i)).empty()) lines.Add(Trimmed(raw.Get(i)));
  } else {
    // A missing data file is shown in its list, the dialog goes on.
    lines.Add(FmtLoadStr(61522, {file}));
  }
  list.Items().Assign(lines);
}

std::string TfSelector::ChosenPseudo() {
  // Index 0 of both lists is kNone, so only an index above 0 is a choice, and a disabled list
  // counts as no choice. A pseudo-class wins over a pseudo-element, and the click handlers reset
  // the other list to 0, so normally only one of them is set.
  int i = lstPseudoClasses->Enabled() ? lstPseudoClasses->ItemIndex() : -1;
  if (i > 0) return lstPseudoClasses->Items().Get(i);
  int j = lstPseudoElements->Enabled() ? lstPseudoElements->ItemIndex() : -1;
  if (j > 0) return lstPseudoElements->Items().Get(j);
  return kNone;
}

void TfSelector::UpdateClass(const std::string& text) {
  std::string t = text;
  // An empty argument falls back to the combo's text and stores that text in the combo's history.
  if (t.empty()) {
    t = sboClass->Text();
    sboClass->AddCurrentText();
  }
  std::string cls = PrefixedClass(t, optID->Checked());
  // An unchanged class does nothing; if the SetText below raises the combo's OnChange, that nested
  // call stops here because currentClass_ already equals cls.
  if (cls == currentClass_) return;
  currentClass_ = cls;
  // typing_ marks this edit change as the program's, so SelectorTyped does not move the element
  // list.
  typing_ = true;
  txtCurSelector->SetText(BuildSelector(currentElement_, currentClass_, ChosenPseudo()));
  typing_ = false;
  // When a prefix was added ("a" typed with Class checked gives ".a"), the combo shows the
  // prefixed text, and CB_SETEDITSEL with start and end both at its length puts the caret after
  // it, so typing goes on at the end.
  if (sboClass->Text() != cls) {
    sboClass->SetText(cls);
    if (sboClass->HandleAllocated())
      SendMessageA(sboClass->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(cls.size(), cls.size()));
  }
}

void TfSelector::ElementClick() {
  // The class is brought up to date first, so it changes even when the element turns out unchanged
  // and the method returns early.
  UpdateClass(sboClass->Text());
  int i = lstElements->ItemIndex();
  std::string element = i >= 0 ? Trimmed(lstElements->Items().Get(i)) : std::string();
  // The kNone row means no element, the same empty value that SelectorTyped stores.
  if (element == kNone) element.clear();
  if (element == currentElement_) return;
  if (i >= 0) lstElements->SetItemIndex(i);
  typing_ = true;
  // The edit is set to the element alone; the class and pseudo parts are dropped until the next
  // class or pseudo choice.
  txtCurSelector->SetText(element);
  typing_ = false;
  // Pseudo-elements start at kNone, and the list is greyed and disabled when no element is chosen.
  lstPseudoElements->SetItemIndex(0);
  lstPseudoElements->SetEnabled(!element.empty());
  lstPseudoElements->SetColor(element.empty() ? clBtnFace : clWindow);
  std::vector<std::string> pseudo = PseudoClassesOf(pseudoClassLines_->ToVector(), element);
  lstPseudoClasses->Items().Clear();
  // The pseudo-class list gets a kNone row only when the element has entries; with none it stays
  // empty and disabled.
  if (!pseudo.empty()) {
    lstPseudoClasses->Items().Add(kNone);
    lstPseudoClasses->Items().AddStrings(pseudo);
    lstPseudoClasses->SetItemIndex(0);
  }
  lstPseudoClasses->SetEnabled(!pseudo.empty());
  lstPseudoClasses->SetColor(pseudo.empty() ? clBtnFace : clWindow);
  currentElement_ = element;
}

void TfSelector::PseudoClassClick() {
  int i = lstPseudoClasses->ItemIndex();
  // No selection counts as kNone, which BuildSelector leaves out.
  std::string entry = i >= 0 ? lstPseudoClasses->Items().Get(i) : std::string(kNone);
  // Resetting the other list keeps ChosenPseudo from finding two choices; the pseudo-element list
  // always has its kNone row at 0.
  lstPseudoElements->SetItemIndex(0);
  typing_ = true;
  txtCurSelector->SetText(BuildSelector(currentElement_, currentClass_, entry));
  typing_ = false;
}

void TfSelector::PseudoElementClick() {
  int i = lstPseudoElements->ItemIndex();
  std::string entry = i >= 0 ? lstPseudoElements->Items().Get(i) : std::string(kNone);
  // The pseudo-class list may be empty, as ElementClick leaves it for an element without entries.
  if (lstPseudoClasses->Items().Count() > 0) lstPseudoClasses->SetItemIndex(0);
  typing_ = true;
  txtCurSelector->SetText(BuildSelector(currentElement_, currentClass_, entry));
  typing_ = false;
}

void TfSelector::OptionClick(TRadioOption* option) {
  // Acts only for the option that is now checked. The class text loses its old prefix, and
  // UpdateClass puts the new one on: ".a" becomes "a", then "#a" when ID is checked.
  if (!option->Checked()) return;
  TRadioOption* other = option == optClass ? optID : optClass;
  other->SetChecked(false);
  std::string rest = StripClassPrefix(sboClass->Text());
  sboClass->SetText(rest);
  UpdateClass(rest);
}

void TfSelector::SelectorTyped() {
  // Program-made changes are skipped, so only the user's typing moves the element list.
  if (typing_) return;
  std::string typed = txtCurSelector->Text();
  int found = -1;
  // LB_FINDSTRING with -1 searches the whole list for the first item that begins with the typed
  // text, ignoring case: "ta" finds "table" when that item is present.
  if (!typed.empty() && lstElements->HandleAllocated())
    found = static_cast<int>(SendMessageA(lstElements->Handle(), LB_FINDSTRING, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(typed.c_str())));
  // An empty text or no match (LB_ERR is -1) selects row 0, kNone, which stores an empty element.
  if (found < 0) found = 0;
  lstElements->SetItemIndex(found);
  std::string element = Trimmed(lstElements->Items().Get(found));
  // Only currentElement_ changes here; the pseudo lists keep what ElementClick last set.
  currentElement_ = element == kNone ? std::string() : element;
}

void TfSelector::AddCurrent() {
  std::string s = Trimmed(txtCurSelector->Text());
  if (!s.empty()) lstSelectors->Items().Add(s);
}

void TfSelector::RemoveSelected() {
  int i = lstSelectors->ItemIndex();
  if (i < 0) return;
  lstSelectors->Items().Delete(i);
  // The selection stays on the same row, or on the last row when the removed item was last:
  // removing row 2 of 3 selects row 1.
  if (lstSelectors->Items().Count() > 0) lstSelectors->SetItemIndex(std::min(i, lstSelectors->Items().Count() - 1));
}

void TfSelector::MoveSelected(int delta) {
  int i = lstSelectors->ItemIndex(), j = i + delta;
  // The buttons pass -1 or 1; a move past either end does nothing, and the selection follows the
  // moved item.
  if (i < 0 || j < 0 || j >= lstSelectors->Items().Count()) return;
  lstSelectors->Items().Exchange(i, j);
  lstSelectors->SetItemIndex(j);
}

void TfSelector::GetSelectorText(std::string& text) {
  std::string current = Trimmed(txtCurSelector->Text());
  // The current selector joins the list only when it is not already there, so the OK click and the
  // caller's later call add it once.
  if (!current.empty() && lstSelectors->Items().IndexOf(current) < 0) lstSelectors->Items().Add(current);
  // JoinSelectors trims each entry and drops the empty ones.
  text = JoinSelectors(lstSelectors->Items().ToVector());
}

std::string TfSelector::SelectorText() {
  std::string text;
  GetSelectorText(text);
  return text;
}
