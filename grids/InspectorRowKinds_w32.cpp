/*
 * Button and pick editors ask the row being edited for their settings and fall back to the base
 * editor's answers when no row is found. The row classes hold those settings and call Changed only
 * on a real change, so the inspector relayouts. Assign and RestoreDefaults chain down from the
 * base row: the base Assign first calls the virtual RestoreDefaults, and then each level copies
 * its own fields, but only when the source is of that same kind. Pick rows add an item list and
 * three flags to the drop-down row's row count and border.
 */
#include "grids/InspectorRowKinds.h"

#include "classlib/Guards.h"

// ---- TgxInspectorButtonEdit ----

TgxInspectorButtonRow* TgxInspectorButtonEdit::Row() { return EditedRowOf<TgxInspectorButtonRow>(Container()); }

int TgxInspectorButtonEdit::GetClickKey() {
  TgxInspectorButtonRow* row = Row();
  // When no row is being edited, the base editor's click key is used.
  return row ? row->ClickKey : TgxInplaceButtonEdit::GetClickKey();
}

TgxEditButtonStyle TgxInspectorButtonEdit::GetEditButtonStyle() {
  TgxInspectorButtonRow* row = Row();
  return row ? row->EditButtonStyle() : TgxInplaceButtonEdit::GetEditButtonStyle();
}

TBitmap* TgxInspectorButtonEdit::GetGlyph() {
  TgxInspectorButtonRow* row = Row();
  // When no row is found, there is no glyph at all (nullptr), not the base editor's answer.
  return row ? &row->Glyph() : nullptr;
}

void TgxInspectorButtonEdit::DoButtonClick() {
  if (TgxInspectorButtonRow* row = Row()) row->DoEditButtonClick();
}

bool TgxInspectorButtonEdit::GetHideEditCursor() {
  TgxInspectorButtonRow* row = Row();
  return row ? row->HideEditCursor : false;
}

bool TgxInspectorButtonEdit::GetReadOnly() {
  TgxInspectorButtonRow* row = Row();
  // The editor is read-only when either it or the row says so; the row's answer may come from its
  // default or from the inspector.
  return TgxInplaceButtonEdit::GetReadOnly() || (row && row->ReadOnly());
}

// ---- TgxInspectorButtonRow ----

TgxInspectorButtonRow::TgxInspectorButtonRow(TComponent* owner)
    : TgxInspectorRow(owner), glyph_(std::make_unique<TBitmap>()) {}

void TgxInspectorButtonRow::SetEditButtonStyle(TgxEditButtonStyle v) {
  // Setting an equal value returns early, so it causes no relayout.
  if (v == buttonStyle_) return;
  buttonStyle_ = v;
  Changed();
}

void TgxInspectorButtonRow::SetGlyph(const TBitmap& glyph) {
  // The picture is always copied into the row's own bitmap, and Changed runs even if it is the
  // same picture.
  glyph_->Assign(glyph);
  Changed();
}

void TgxInspectorButtonRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  // By now the base Assign has reset these fields through the virtual RestoreDefaults, so
  // assigning from a plain text row leaves ebsEllipsis, kDefaultClickKey and an empty glyph.
  if (auto* from = dynamic_cast<TgxInspectorButtonRow*>(source)) {
    buttonStyle_ = from->buttonStyle_;
    ClickKey = from->ClickKey;
    glyph_->Assign(*from->glyph_);
    HideEditCursor = from->HideEditCursor;
  }
}

void TgxInspectorButtonRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  buttonStyle_ = TgxEditButtonStyle::ebsEllipsis;
  ClickKey = kDefaultClickKey;
  // An empty glyph is a 0 by 0 bitmap; GetGlyph still returns a non-null pointer to it.
  glyph_->SetSize(0, 0);
  HideEditCursor = false;
}

// ---- TgxInspectorDropDownRow ----

void TgxInspectorDropDownRow::SetDropDownRows(int v) {
  if (v == dropDownRows_) return;
  dropDownRows_ = v;
  Changed();
}

void TgxInspectorDropDownRow::SetPopupBorder(TgxPopupBorder v) {
  if (v == popupBorder_) return;
  popupBorder_ = v;
  Changed();
}

void TgxInspectorDropDownRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorDropDownRow*>(source)) {
    dropDownRows_ = from->dropDownRows_;
    popupBorder_ = from->popupBorder_;
  }
}

void TgxInspectorDropDownRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  // By default the drop-down shows seven rows.
  dropDownRows_ = 7;
  popupBorder_ = TgxPopupBorder::pbDefault;
}

// ---- TgxInspectorPickEdit ----

void TgxInspectorPickEdit::DoButtonClick() {
  if (TgxInspectorPickRow* row = Row()) row->DoEditButtonClick();
}

TgxPopupBorder TgxInspectorPickEdit::GetPopupBorder() {
  TgxInspectorPickRow* row = Row();
  return row ? row->PopupBorder() : TgxInplacePickEdit::GetPopupBorder();
}

void TgxInspectorPickEdit::DoCloseUp(Variant& value, bool& accept) {
  // Without a handler, value and accept stay as the caller passed them.
  if (TgxInspectorPickRow* row = Row(); row && row->OnCloseUp) row->OnCloseUp(row, value, accept);
}

void TgxInspectorPickEdit::GetCurrentText(std::string& text) {
  TgxInspectorPickRow* row = Row();
  // The editor is given the row's edit text, not its display text, or an empty text when there is
  // no row.
  text = row ? row->GetEditText() : std::string();
}

bool TgxInspectorPickEdit::GetImmediateDropDown() {
  TgxInspectorPickRow* row = Row();
  return row ? row->ImmediateDropDown() : TgxInplacePickEdit::GetImmediateDropDown();
}

TStrings* TgxInspectorPickEdit::GetItems() {
  TgxInspectorPickRow* row = Row();
  // The list handed out is the row's own item list.
  return row ? &row->Items() : nullptr;
}

int TgxInspectorPickEdit::GetDropDownRows() {
  TgxInspectorPickRow* row = Row();
  return row ? row->DropDownRows() : TgxInplacePickEdit::GetDropDownRows();
}

bool TgxInspectorPickEdit::GetRevertable() {
  TgxInspectorPickRow* row = Row();
  return row ? row->Revertable() : TgxInplacePickEdit::GetRevertable();
}

void TgxInspectorPickEdit::SetValue(const Variant& value) {
  // Without a row, the value is dropped.
  if (TgxInspectorPickRow* row = Row()) row->SetValueFromVariant(value);
}

bool TgxInspectorPickEdit::GetDropDownListStyle() {
  TgxInspectorPickRow* row = Row();
  return row ? row->DropDownListStyle() : TgxInplacePickEdit::GetDropDownListStyle();
}

bool TgxInspectorPickEdit::GetReadOnly() {
  TgxInspectorPickRow* row = Row();
  return TgxInplacePickEdit::GetReadOnly() || (row && row->ReadOnly());
}

// Unlike the base pick editor, this one also brings its own text in line with the row after the
// row has taken the value.
void TgxInspectorTextPickEdit::SetValue(const Variant& value) {
  TgxInspectorPickRow* row = Row();
  if (!row) return;
  row->SetValueFromVariant(value);
  // The row may have refreshed the editor already; it shows the row's text either way.
  if (const std::string text = row->GetDisplayText(); text != Text()) SetText(text);
}

// ---- TgxInspectorPickRow ----

TgxInspectorPickRow::TgxInspectorPickRow(TComponent* owner)
    : TgxInspectorDropDownRow(owner), items_(std::make_unique<TStringList>()) {}

void TgxInspectorPickRow::SetItems(const TStrings& items) {
  items_->Assign(items);
  Changed();
}

void TgxInspectorPickRow::SetRevertable(bool v) {
  if (v == revertable_) return;
  revertable_ = v;
  Changed();
}

void TgxInspectorPickRow::SetImmediateDropDown(bool v) {
  if (v == immediateDropDown_) return;
  immediateDropDown_ = v;
  Changed();
}

void TgxInspectorPickRow::SetDropDownListStyle(bool v) {
  if (v == dropDownListStyle_) return;
  dropDownListStyle_ = v;
  Changed();
}

void TgxInspectorPickRow::Assign(TgxInspectorRow* source) {
  TCustomgxInspectorControl* inspector = Inspector();
  // The bracket groups the relayouts from the nested Assign calls; TScopeExit ends the update even
  // if a copy throws.
  if (inspector) inspector->BeginUpdate();
  TScopeExit endUpdate([inspector] {
    if (inspector) inspector->EndUpdate();
  });
  TgxInspectorDropDownRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorPickRow*>(source)) {
    items_->Assign(*from->items_);
    revertable_ = from->revertable_;
    immediateDropDown_ = from->immediateDropDown_;
    dropDownListStyle_ = from->dropDownListStyle_;
  }
}

void TgxInspectorPickRow::RestoreDefaults() {
  TgxInspectorDropDownRow::RestoreDefaults();
  items_->Clear();
  // A new or reset pick row is revertable and drops down at once.
  revertable_ = true;
  immediateDropDown_ = true;
  dropDownListStyle_ = false;
}
