// The font picker: a sizeable tool window listing the generic families of the active definition and
// the installed (or the user's own) fonts with check boxes; the checked fonts, in the order they were
// checked, form the font-family value. Saved font groups can be applied from a menu, made from the
// selection and edited in the "Font Groups" dialog.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "classlib/TypeAhead.h"

class TkqStyleDefinition;
class TkqSpeedButton;
class TImageList;
class TfFontPicker;

enum class TkqFontListType { fltGeneric, fltSystem, fltAll };
using TkqRequestFontListEvent = std::function<void(TObject* Sender, TStringList& Fonts)>;

// A list box whose items carry check boxes (drawn by the list itself) and, for fonts, a sample.
class TkqFontCheckListBox : public TListBox {
public:
  explicit TkqFontCheckListBox(TComponent* owner);
  TkqFontListType FontListType() const { return fontListType_; }
  void SetFontListType(TkqFontListType t);
  TkqStyleDefinition* StyleDefinition() const { return definition_; }
  void SetStyleDefinition(TkqStyleDefinition* def);
  bool Checked(int index) const;
  void SetChecked(int index, bool checked);
  // Refills the list; with keepChecks the checked names stay checked.
  void Fill(bool keepChecks);
  // The item whose check box a click toggled, for OnClickCheck.
  int ClickedIndex() const { return clicked_; }

  TkqRequestFontListEvent OnRequestFontList;
  TNotifyEvent OnClickCheck;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void CreateWnd() override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyPress(char& key) override;

private:
  void Toggle(int index);
  bool IsGeneric(const std::string& name) const;
  std::vector<char> checks_;
  std::vector<std::string> genericItems_;  // the definition's families that lead the list
  TStringList fonts_;
  TkqStyleDefinition* definition_ = nullptr;
  TkqFontListType fontListType_ = TkqFontListType::fltAll;
  int widest_ = 0, clicked_ = -1;
  bool initialized_ = false;
  TTypeAhead typed_;
};

using TkqFontPickerEvent = std::function<void(TfFontPicker* Picker, const std::string& Fonts)>;

class TfFontPicker : public TForm {
public:
  explicit TfFontPicker(TComponent* owner);
  ~TfFontPicker() override;

  void SetDefinition(TkqStyleDefinition* definition);
  // Makes the text the selected fonts.
  void SetValue(const std::string& text);
  std::string SelectedText() const { return txtSelectedFonts->Text(); }
  const std::vector<std::string>& SelectedFonts() const { return selected_; }
  void OKClick();
  void CancelClick();
  // The groups menu's entries, as the menu offers them (tests use them too).
  void ApplyGroup(const std::string& group);
  bool CreateGroupFromSelection();
  void EditGroups();

  TkqFontPickerEvent OnPicked, OnPreview, OnCancelled;

  TkqFontCheckListBox* kqFontList = nullptr;
  TEdit* txtSelectedFonts = nullptr;
  // Shows the glyph "IDB_FONT_GROUP" (also the glyph of the groups menu's entries).
  TkqSpeedButton* btnGroups = nullptr;
  TButton *btnOK = nullptr, *btnCancel = nullptr;
  TImageList* imlFontGroup = nullptr;

protected:
  void Activate() override;
  void Notification(TComponent* component, TOperation operation) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Resize() override;
  void Deactivate() override;

private:
  void CheckClicked();
  void RebuildText();
  void ShowGroupsMenu();
  TkqStyleDefinition* definition_ = nullptr;
  std::vector<std::string> selected_;
  std::string priority_;  // "!important" of the value, kept at its end
  bool editTyped_ = false, inOwnDialog_ = false;
};

// The "Font Groups" dialog: the groups in the file's order, moved, edited, deleted and saved.
class TfFontGroupDlg : public TForm {
public:
  explicit TfFontGroupDlg(TComponent* owner);
  TListBox* lvwGroups;
  TButton *btnMoveUp, *btnMoveDown, *btnOK, *btnCancel, *btnEdit, *btnDelete;
  TEdit* edtCaption;  // the in-place editor of a group's text
  void BeginEdit();
  void EndEdit(bool accept);
  bool Editing() const { return edtCaption->Visible(); }
  void Move(int delta);
  bool Save();  // false when the groups could not be written (reported)

private:
  void SelectionChanged();
};

TfFontPicker* FontPicker(bool reset);
void FreeFontPicker();
