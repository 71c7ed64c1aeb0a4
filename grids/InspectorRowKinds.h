// Row kinds of the inspector with their editors: the button row (its edit button calls the row's
// OnEditButtonClick), plain and with a stored Text.
#pragma once
#include <memory>

#include "grids/ButtonEdit.h"
#include "grids/InspectorRows.h"

class TgxInspectorButtonRow;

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

class TgxInspectorTextButtonRow : public TgxInspectorButtonRow {
public:
  using TgxInspectorButtonRow::TgxInspectorButtonRow;
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorTextButtonRow>; }
  void Assign(TgxInspectorRow* source) override;
  std::string GetDisplayText() override { return text_; }
  std::string GetEditText() override { return text_; }
  void SetEditText(const std::string& text) override { SetText(text); }

private:
  std::string text_;
};
