// Row kinds of the inspector with their editors: the button row (its edit button calls the row's
// OnEditButtonClick) and the pick row (a drop-down list of values), each plain and with a stored
// Text. An editor reads its settings from the row being edited when that row is of its kind, and
// keeps its own defaults otherwise.
#pragma once
#include <memory>

#include "classlib/StringList.h"
#include "classlib/Variant.h"
#include "grids/ButtonEdit.h"
#include "grids/InspectorRows.h"
#include "grids/PickEdit.h"

class TgxInspectorButtonRow;
class TgxInspectorPickRow;

// The row of the node an inspector's editor edits, when it is of class R.
template <class R>
R* EditedRowOf(TCustomgxContainer* container) {
  auto* inspector = dynamic_cast<TCustomgxInspectorControl*>(container);
  if (!inspector) return nullptr;
  TgxInspectorNode* node = inspector->EditedNode() ? inspector->EditedNode() : inspector->FocusedNode();
  auto* rowNode = dynamic_cast<TgxInspectorRowNode*>(node);
  return rowNode ? dynamic_cast<R*>(rowNode->Row) : nullptr;
}

// The button editor of the inspector: its button and click key come from the row being edited.
class TgxInspectorButtonEdit : public TgxInplaceButtonEdit {
public:
  using TgxInplaceButtonEdit::TgxInplaceButtonEdit;
  int GetClickKey() override;
  TgxEditButtonStyle GetEditButtonStyle() override;
  TBitmap* GetGlyph() override;
  void DoButtonClick() override;
  bool GetHideEditCursor() override;
  bool GetReadOnly() override;

private:
  // The row of the node being edited when it is a button row.
  TgxInspectorButtonRow* Row();
};

class TgxInspectorButtonRow : public TgxInspectorRow {
public:
  explicit TgxInspectorButtonRow(TComponent* owner);
  TgxEditButtonStyle EditButtonStyle() const { return buttonStyle_; }
  void SetEditButtonStyle(TgxEditButtonStyle v);
  int ClickKey = kDefaultClickKey;
  TBitmap& Glyph() { return *glyph_; }
  // Copies the bitmap.
  void SetGlyph(const TBitmap& glyph);
  bool HideEditCursor = false;
  TNotifyEvent OnEditButtonClick;
  virtual void DoEditButtonClick() { Fire(OnEditButtonClick, this); }

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorButtonRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorButtonEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  TgxEditButtonStyle buttonStyle_ = TgxEditButtonStyle::ebsEllipsis;
  std::unique_ptr<TBitmap> glyph_;
};

class TgxInspectorTextButtonRow : public TgxTextValueRow<TgxInspectorTextButtonRow, TgxInspectorButtonRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Drop-down rows ----

// The base of the rows whose editor opens a popup.
class TgxInspectorDropDownRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  int DropDownRows() const { return dropDownRows_; }
  void SetDropDownRows(int v);
  TgxPopupBorder PopupBorder() const { return popupBorder_; }
  void SetPopupBorder(TgxPopupBorder v);
  // Fired when the popup is about to open (a handler may fill the items there).
  TNotifyEvent OnEditButtonClick;
  virtual void DoEditButtonClick() { Fire(OnEditButtonClick, this); }

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorDropDownRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInplaceDropDownEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  int dropDownRows_ = 7;
  TgxPopupBorder popupBorder_ = TgxPopupBorder::pbDefault;
};

using TgxInspectorPickColumnCloseUp = std::function<void(TObject* Sender, Variant& Value, bool& Accept)>;

// The pick editor of the inspector: list, rows, border and close-up come from the pick row.
class TgxInspectorPickEdit : public TgxInplacePickEdit {
public:
  using TgxInplacePickEdit::TgxInplacePickEdit;
  void DoButtonClick() override;
  TgxPopupBorder GetPopupBorder() override;
  void DoCloseUp(Variant& value, bool& accept) override;
  void GetCurrentText(std::string& text) override;
  bool GetImmediateDropDown() override;
  TStrings* GetItems() override;
  int GetDropDownRows() override;
  bool GetRevertable() override;
  void SetValue(const Variant& value) override;
  bool GetDropDownListStyle() override;
  bool GetReadOnly() override;

protected:
  TgxInspectorPickRow* Row() { return EditedRowOf<TgxInspectorPickRow>(Container()); }
};

// The editor of text pick rows: after the row took the value, it shows the row's text.
class TgxInspectorTextPickEdit : public TgxInspectorPickEdit {
public:
  using TgxInspectorPickEdit::TgxInspectorPickEdit;
  void SetValue(const Variant& value) override;
};

class TgxInspectorPickRow : public TgxInspectorDropDownRow {
public:
  explicit TgxInspectorPickRow(TComponent* owner);
  TStringList& Items() { return *items_; }
  // Copies the list.
  void SetItems(const TStrings& items);
  bool Revertable() const { return revertable_; }
  void SetRevertable(bool v);
  bool ImmediateDropDown() const { return immediateDropDown_; }
  void SetImmediateDropDown(bool v);
  bool DropDownListStyle() const { return dropDownListStyle_; }
  void SetDropDownListStyle(bool v);
  TgxInspectorPickColumnCloseUp OnCloseUp;
  // A value picked for the row; the plain pick row keeps none.
  virtual void SetValueFromVariant(const Variant& value) { (void)value; }

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorPickRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorPickEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  std::unique_ptr<TStringList> items_;
  bool revertable_ = true, immediateDropDown_ = true, dropDownListStyle_ = false;
};

class TgxInspectorTextPickRow : public TgxTextValueRow<TgxInspectorTextPickRow, TgxInspectorPickRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
  void SetValueFromVariant(const Variant& value) override { SetText(value.AsString()); }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorTextPickEdit>; }
};
