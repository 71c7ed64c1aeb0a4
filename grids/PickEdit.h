// The pick editor: a drop-down editor whose popup is a list of strings. The user picks a value from
// the list, or types and the text completes to the first matching item.
#pragma once
#include <string>

#include "classlib/StdCtrls.h"
#include "classlib/StringList.h"
#include "classlib/Variant.h"
#include "grids/DropDownEdit.h"

class TgxInplacePickEdit;

// Sent by a pick editor, when it is made, to an owner that draws the list itself
// (TCustomgxContainer::DrawsPickList); LParam is the TPopupListbox*.
constexpr UINT WM_GXPOPUPLIST = WM_USER + 100;

// The pick editor's popup list; any button released on it closes it.
class TPopupListbox : public TgxDropDownList<TListBox> {
public:
  explicit TPopupListbox(TgxInplacePickEdit* editor);
  TgxInplacePickEdit* Editor() const { return editor_; }
  // The list's own type-ahead (keys typed into the list itself).
  const std::string& SearchText() const { return searchText_; }
  // The height of one item as the window has it.
  int ListItemHeight();

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void KeyPress(char& key) override;

private:
  TgxInplacePickEdit* editor_;
  std::string searchText_;
  DWORD lastKeyTime_ = 0;
};

class TgxInplacePickEdit : public TgxInplaceDropDownEdit {
public:
  explicit TgxInplacePickEdit(TComponent* owner);
  ~TgxInplacePickEdit() override;

  // ---- Slots added, in order. ----
  // The value chosen (the item's text, else the editor's) and whether it is taken; both may change.
  virtual void DoCloseUp(Variant& value, bool& accept) { (void)value, (void)accept; }
  // The value to show and to look up in the list.
  virtual void GetCurrentText(std::string& text) { text.clear(); }
  // Does typing open the list.
  virtual bool GetImmediateDropDown() { return true; }
  // The items of the list; none here, and then the list never opens.
  virtual TStrings* GetItems() { return nullptr; }
  virtual int GetDropDownRows() { return 7; }
  // Does a double click cycle to the next item.
  virtual bool GetRevertable() { return false; }
  // Writes a value to the edited item.
  virtual void SetValue(const Variant& value) { (void)value; }
  // Only picked, never typed.
  virtual bool GetDropDownListStyle() { return false; }

  void CloseUp(bool accept) override;
  void DropDown() override;
  void PopupTextChanged(const std::string& text) override;
  void Reset() override;

  TPopupListbox* PickList() const { return list_; }
  bool Searching() const { return searching_; }
  const std::string& SearchText() const { return searchText_; }

protected:
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  bool IsReadOnlyNow();
  // Completes the text to the item the search text finds; false when none does.
  bool Match();
  TPopupListbox* list_ = nullptr;
  bool searching_ = false;
  std::string searchText_;
};
