#include "grids/InspectorRowKinds.h"

// ---- TgxInspectorButtonEdit ----

TgxInspectorButtonRow* TgxInspectorButtonEdit::Row() {
  auto* inspector = dynamic_cast<TCustomgxInspectorControl*>(Container());
  if (!inspector) return nullptr;
  TgxInspectorNode* node = inspector->EditedNode() ? inspector->EditedNode() : inspector->FocusedNode();
  auto* rowNode = dynamic_cast<TgxInspectorRowNode*>(node);
  return rowNode ? dynamic_cast<TgxInspectorButtonRow*>(rowNode->Row) : nullptr;
}

int TgxInspectorButtonEdit::GetClickKey() {
  TgxInspectorButtonRow* row = Row();
  return row ? row->ClickKey : TgxInplaceButtonEdit::GetClickKey();
}

TgxEditButtonStyle TgxInspectorButtonEdit::GetEditButtonStyle() {
  TgxInspectorButtonRow* row = Row();
  return row ? row->EditButtonStyle() : TgxInplaceButtonEdit::GetEditButtonStyle();
}

TBitmap* TgxInspectorButtonEdit::GetGlyph() {
  TgxInspectorButtonRow* row = Row();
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
  return TgxInplaceButtonEdit::GetReadOnly() || (row && row->ReadOnly());
}

// ---- TgxInspectorButtonRow ----

TgxInspectorButtonRow::TgxInspectorButtonRow(TComponent* owner)
    : TgxInspectorRow(owner), glyph_(std::make_unique<TBitmap>()) {}

void TgxInspectorButtonRow::SetEditButtonStyle(TgxEditButtonStyle v) {
  if (v == buttonStyle_) return;
  buttonStyle_ = v;
  Changed();
}

void TgxInspectorButtonRow::SetGlyph(const TBitmap& glyph) {
  glyph_->Assign(glyph);
  Changed();
}

void TgxInspectorButtonRow::Assign(TgxInspectorRow* source) {
  TgxInspectorRow::Assign(source);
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
  glyph_->SetSize(0, 0);
  HideEditCursor = false;
}

// ---- TgxInspectorTextButtonRow ----

void TgxInspectorTextButtonRow::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  Changed();
}

void TgxInspectorTextButtonRow::Assign(TgxInspectorRow* source) {
  TgxInspectorButtonRow::Assign(source);
  if (auto* from = dynamic_cast<TgxInspectorTextButtonRow*>(source)) text_ = from->text_;
}
