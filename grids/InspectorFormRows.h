// Inspector row kinds for masked texts, numbers worked out on a calculator and values shown as
// images, each plain and with a stored Text; and the registration of every row kind by class name,
// so that a stored form can create its rows.
#pragma once
#include <memory>
#include <string>

#include "classlib/ImgList.h"
#include "classlib/StringList.h"
#include "grids/CalcEdit.h"
#include "grids/ImageEdit.h"
#include "grids/InspectorRowKinds.h"
#include "grids/MaskEdit.h"

class TgxInspectorMaskRow;
class TgxInspectorCalcRow;
class TgxInspectorImageRow;

// ---- Mask ----

class TgxInspectorMaskEdit : public TgxInplaceMaskEdit {
public:
  using TgxInplaceMaskEdit::TgxInplaceMaskEdit;
  // The row's mask when it has one, else the editor's own.
  std::string GetMask() override;
  bool GetReadOnly() override;
};

class TgxInspectorMaskRow : public TgxInspectorRow {
public:
  using TgxInspectorRow::TgxInspectorRow;
  // The default mask until a mask is set.
  std::string EditMask() { return maskSet_ ? mask_ : GetDefaultEditMask(); }
  void SetEditMask(const std::string& v);
  // Written to a form only when set and not the default.
  bool StoresEditMask() { return maskSet_ && mask_ != GetDefaultEditMask(); }
  virtual std::string GetDefaultEditMask() { return {}; }

  std::string GetEditMask() override { return EditMask(); }
  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorMaskRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorMaskEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  std::string mask_;
  bool maskSet_ = false;
};

class TgxInspectorTextMaskRow : public TgxTextValueRow<TgxInspectorTextMaskRow, TgxInspectorMaskRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Calc ----

class TgxInspectorCalcEdit : public TgxInplaceCalcEdit {
public:
  using TgxInplaceCalcEdit::TgxInplaceCalcEdit;
  void DoButtonClick() override;
  TgxPopupBorder GetPopupBorder() override;
  TgxButtonStyle GetButtonStyle() override;
  bool GetShowButtonFrame() override;
  int GetPrecision() override;
  bool GetQuickClose() override;
  bool GetBeepOnError() override;
  bool GetReadOnly() override;

private:
  TgxInspectorCalcRow* Row() { return EditedRowOf<TgxInspectorCalcRow>(Container()); }
};

class TgxInspectorCalcRow : public TgxInspectorDropDownRow {
public:
  using TgxInspectorDropDownRow::TgxInspectorDropDownRow;
  bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool v);
  TgxButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TgxButtonStyle v);
  int Precision() const { return precision_; }
  // 0 to 255, as a byte.
  void SetPrecision(int v);
  bool ShowButtonFrame() const { return showButtonFrame_; }
  void SetShowButtonFrame(bool v);
  bool QuickClose() const { return quickClose_; }
  void SetQuickClose(bool v);

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorCalcRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorCalcEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;

private:
  bool beepOnError_ = true, showButtonFrame_ = false, quickClose_ = false;
  TgxButtonStyle buttonStyle_ = TgxButtonStyle::bsStandard;
  int precision_ = 13;
};

class TgxInspectorTextCalcRow : public TgxTextValueRow<TgxInspectorTextCalcRow, TgxInspectorCalcRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// ---- Image ----

using TgxInspectorImageColumnCloseUp = std::function<void(TObject* Sender, std::string& Value, bool& Accept)>;

class TgxInspectorImageEdit : public TgxInplaceImageEdit {
public:
  using TgxInplaceImageEdit::TgxInplaceImageEdit;
  void DoButtonClick() override;
  TgxPopupBorder GetPopupBorder() override;
  bool GetDefaultImages() override;
  void DoCloseUp(std::string& value, bool& accept) override;
  bool GetShowDescription() override;
  TCustomImageList* GetImages() override;
  TCustomImageList* GetLargeImages() override;
  int GetListWidth() override;
  void GetImageInfo(const std::string& value, int& imageIndex, std::string& text) override;
  TStrings* GetImageIndexes() override;
  TStrings* GetValues() override;
  TStrings* GetDescriptions() override;
  int GetDropDownRows() override;
  bool GetMultiLineText() override;
  bool GetReadOnly() override;

private:
  TgxInspectorImageRow* Row() { return EditedRowOf<TgxInspectorImageRow>(Container()); }
};

class TgxInspectorImageRow : public TgxInspectorDropDownRow {
public:
  explicit TgxInspectorImageRow(TComponent* owner);
  ~TgxInspectorImageRow() override;
  // Referenced, not owned: a change repaints the row, and a list that goes away is forgotten.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* v);
  int ListWidth() const { return listWidth_; }
  void SetListWidth(int v);
  // Copied by the setters.
  TStringList& ImageIndexes() { return *imageIndexes_; }
  void SetImageIndexes(const TStrings& v);
  TStringList& Values() { return *values_; }
  void SetValues(const TStrings& v);
  TStringList& Descriptions() { return *descriptions_; }
  void SetDescriptions(const TStrings& v);
  bool MultiLineText() const { return multiLineText_; }
  void SetMultiLineText(bool v);
  bool ShowDescription() const { return showDescription_; }
  void SetShowDescription(bool v);
  bool DefaultImages() const { return defaultImages_; }
  void SetDefaultImages(bool v);
  TgxInspectorImageColumnCloseUp OnCloseUp;

  // The item of a value (-1 for none), its image (-1 for none) and its description.
  int IndexOfValue(const std::string& value) const { return values_->IndexOf(value); }
  int ImageIndexOf(int item) const;
  std::string DescriptionOf(int item) const;

  TgxInspectorRowClass RowClass() const override { return RowClassOf<TgxInspectorImageRow>; }
  TgxInplaceEditClass GetEditorClass() override { return EditorClassOf<TgxInspectorImageEdit>; }
  void Assign(TgxInspectorRow* source) override;
  void RestoreDefaults() override;
  int GetRowHeight(TCanvas& canvas) override;
  void DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font, TColor& color,
                   bool& done) override;
  bool IsTextCut(bool isValue, const TRect& rect, std::string& text) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  void Follow(TCustomImageList*& field, TChangeLink& link, TCustomImageList* list);
  TCustomImageList *images_ = nullptr, *largeImages_ = nullptr;
  TChangeLink imagesLink_, largeImagesLink_;
  int listWidth_ = 0;
  std::unique_ptr<TStringList> imageIndexes_, values_, descriptions_;
  bool multiLineText_ = false, showDescription_ = false, defaultImages_ = true;
};

class TgxInspectorTextImageRow : public TgxTextValueRow<TgxInspectorTextImageRow, TgxInspectorImageRow> {
public:
  using TgxTextValueRow::TgxTextValueRow;
};

// Registers every row class by its name (idempotent); an inspector does it when it is made.
void RegisterInspectorRowClasses();
