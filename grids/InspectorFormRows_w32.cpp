/*
 * Implements the mask, calculator and image inspector row kinds, their in-place editors and the
 * registration of row classes by name. Each editor answers a setting by asking the row being
 * edited, found through its container, and falls back to its own base answer when no row of its
 * kind comes back; read-only is the base's or the row's. A row keeps its settings in fields: most
 * setters change a field and call Changed only on a real change, and Assign copies a source of the
 * same kind inside the inspector's update lock. The image row references image lists, follows
 * their changes and removal, and maps a value to an item, an image and a description for drawing
 * and hint checks.
 */
#include "grids/InspectorFormRows.h"

#include <mutex>

#include "classlib/ClassRegistry.h"
#include "classlib/Guards.h"
#include "classlib/SysUtils.h"
#include "grids/InspectorValueRows.h"

namespace {

// Runs an assignment inside the inspector's update lock.
template <class F>
void Locked(TCustomgxInspectorControl* inspector, F&& f) {
  // With no inspector, f runs without a lock. Otherwise the guard's lambda ends the update that
  // BeginUpdate opened, so the lock is closed however the scope is left.
  if (inspector) inspector->BeginUpdate();
  TScopeExit endUpdate([inspector] {
    if (inspector) inspector->EndUpdate();
  });
  f();
}

}  // namespace

// The early return on an equal value keeps Changed from firing when a property is set to what it
// already holds.
#define MV_ROW_SETTER(Class, Name, Type, field) \
  void Class::Set##Name(Type v) {               \
    if (field == v) return;                     \
    field = v;                                  \
    Changed();                                  \
  }

// ---- Mask ----

std::string TgxInspectorMaskEdit::GetMask() {
  // An empty row mask also falls back to the editor's own mask. Once an empty mask is set,
  // EditMask returns it, not the default, so the editor ends up with its own mask.
  auto* row = EditedRowOf<TgxInspectorMaskRow>(Container());
  if (row) {
    const std::string mask = row->EditMask();
    if (!mask.empty()) return mask;
  }
  return TgxInplaceMaskEdit::GetMask();
}

// Either side can make the cell read-only. Neither can turn off the other's read-only.
bool TgxInspectorMaskEdit::GetReadOnly() {
  auto* row = EditedRowOf<TgxInspectorMaskRow>(Container());
  return TgxInplaceMaskEdit::GetReadOnly() || (row && row->ReadOnly());
}

// The first call always stores, even an empty or default value, because maskSet_ is still false.
// After it, EditMask no longer follows GetDefaultEditMask.
void TgxInspectorMaskRow::SetEditMask(const std::string& v) {
  if (maskSet_ && v == mask_) return;
  mask_ = v;
  maskSet_ = true;
  Changed();
}

// The fields are copied directly, with no Changed for each one. A source of another kind copies
// only the base row's part.
void TgxInspectorMaskRow::Assign(TgxInspectorRow* source) {
  Locked(Inspector(), [&] {
    TgxInspectorRow::Assign(source);
    if (auto* from = dynamic_cast<TgxInspectorMaskRow*>(source)) {
      mask_ = from->mask_;
      maskSet_ = from->maskSet_;
    }
  });
}

// Clearing maskSet_ makes EditMask follow the default again. No Changed is called here.
void TgxInspectorMaskRow::RestoreDefaults() {
  TgxInspectorRow::RestoreDefaults();
  mask_.clear();
  maskSet_ = false;
}

// ---- Calc ----

void TgxInspectorCalcEdit::DoButtonClick() {
  // With no calc row being edited, the click does nothing.
  if (TgxInspectorCalcRow* row = Row()) row->DoEditButtonClick();
}
TgxPopupBorder TgxInspectorCalcEdit::GetPopupBorder() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->PopupBorder() : TgxInplaceCalcEdit::GetPopupBorder();
}
TgxButtonStyle TgxInspectorCalcEdit::GetButtonStyle() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->ButtonStyle() : TgxInplaceCalcEdit::GetButtonStyle();
}
bool TgxInspectorCalcEdit::GetShowButtonFrame() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->ShowButtonFrame() : TgxInplaceCalcEdit::GetShowButtonFrame();
}
int TgxInspectorCalcEdit::GetPrecision() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->Precision() : TgxInplaceCalcEdit::GetPrecision();
}
bool TgxInspectorCalcEdit::GetQuickClose() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->QuickClose() : TgxInplaceCalcEdit::GetQuickClose();
}
bool TgxInspectorCalcEdit::GetBeepOnError() {
  TgxInspectorCalcRow* row = Row();
  return row ? row->BeepOnError() : TgxInplaceCalcEdit::GetBeepOnError();
}
bool TgxInspectorCalcEdit::GetReadOnly() {
  TgxInspectorCalcRow* row = Row();
  return TgxInplaceCalcEdit::GetReadOnly() || (row && row->ReadOnly());
}

MV_ROW_SETTER(TgxInspectorCalcRow, BeepOnError, bool, beepOnError_)
MV_ROW_SETTER(TgxInspectorCalcRow, ButtonStyle, TgxButtonStyle, buttonStyle_)
MV_ROW_SETTER(TgxInspectorCalcRow, ShowButtonFrame, bool, showButtonFrame_)
MV_ROW_SETTER(TgxInspectorCalcRow, QuickClose, bool, quickClose_)

void TgxInspectorCalcRow::SetPrecision(int v) {
  // The value is clamped before the comparison, so 300 becomes 255 and -5 becomes 0. Setting 300
  // when precision is already 255 calls no Changed.
  v = v < 0 ? 0 : v > 255 ? 255 : v;
  if (v == precision_) return;
  precision_ = v;
  Changed();
}

// The precision is copied without the clamp. Values that came through SetPrecision are already in
// 0..255.
void TgxInspectorCalcRow::Assign(TgxInspectorRow* source) {
  Locked(Inspector(), [&] {
    TgxInspectorDropDownRow::Assign(source);
    if (auto* from = dynamic_cast<TgxInspectorCalcRow*>(source)) {
      beepOnError_ = from->beepOnError_;
      buttonStyle_ = from->buttonStyle_;
      precision_ = from->precision_;
      showButtonFrame_ = from->showButtonFrame_;
      quickClose_ = from->quickClose_;
    }
  });
}

void TgxInspectorCalcRow::RestoreDefaults() {
  TgxInspectorDropDownRow::RestoreDefaults();
  beepOnError_ = true;
  buttonStyle_ = TgxButtonStyle::bsStandard;
  precision_ = 13;
  showButtonFrame_ = false;
  quickClose_ = false;
}

// ---- Image ----

void TgxInspectorImageEdit::DoButtonClick() {
  if (TgxInspectorImageRow* row = Row()) row->DoEditButtonClick();
}
TgxPopupBorder TgxInspectorImageEdit::GetPopupBorder() {
  TgxInspectorImageRow* row = Row();
  return row ? row->PopupBorder() : TgxInplaceImageEdit::GetPopupBorder();
}
bool TgxInspectorImageEdit::GetDefaultImages() {
  TgxInspectorImageRow* row = Row();
  return row ? row->DefaultImages() : TgxInplaceImageEdit::GetDefaultImages();
}
// With no row or no handler, value and accept stay as the editor passed them.
void TgxInspectorImageEdit::DoCloseUp(std::string& value, bool& accept) {
  if (TgxInspectorImageRow* row = Row(); row && row->OnCloseUp) row->OnCloseUp(row, value, accept);
}
bool TgxInspectorImageEdit::GetShowDescription() {
  TgxInspectorImageRow* row = Row();
  return row ? row->ShowDescription() : TgxInplaceImageEdit::GetShowDescription();
}
TCustomImageList* TgxInspectorImageEdit::GetImages() {
  TgxInspectorImageRow* row = Row();
  return row ? row->Images() : TgxInplaceImageEdit::GetImages();
}
TCustomImageList* TgxInspectorImageEdit::GetLargeImages() {
  TgxInspectorImageRow* row = Row();
  return row ? row->LargeImages() : TgxInplaceImageEdit::GetLargeImages();
}
int TgxInspectorImageEdit::GetListWidth() {
  TgxInspectorImageRow* row = Row();
  return row ? row->ListWidth() : TgxInplaceImageEdit::GetListWidth();
}
// A value not in Values gives item -1. ImageIndexOf and DescriptionOf then give -1 and an empty
// text.
void TgxInspectorImageEdit::GetImageInfo(const std::string& value, int& imageIndex, std::string& text) {
  TgxInspectorImageRow* row = Row();
  if (!row) return TgxInplaceImageEdit::GetImageInfo(value, imageIndex, text);
  const int item = row->IndexOfValue(value);
  imageIndex = row->ImageIndexOf(item);
  text = row->DescriptionOf(item);
}
// Unlike the other getters, these return nullptr rather than the base editor's list when no image
// row is edited.
TStrings* TgxInspectorImageEdit::GetImageIndexes() {
  TgxInspectorImageRow* row = Row();
  return row ? &row->ImageIndexes() : nullptr;
}
TStrings* TgxInspectorImageEdit::GetValues() {
  TgxInspectorImageRow* row = Row();
  return row ? &row->Values() : nullptr;
}
TStrings* TgxInspectorImageEdit::GetDescriptions() {
  TgxInspectorImageRow* row = Row();
  return row ? &row->Descriptions() : nullptr;
}
int TgxInspectorImageEdit::GetDropDownRows() {
  TgxInspectorImageRow* row = Row();
  return row ? row->DropDownRows() : TgxInplaceImageEdit::GetDropDownRows();
}
bool TgxInspectorImageEdit::GetMultiLineText() {
  TgxInspectorImageRow* row = Row();
  return row ? row->MultiLineText() : TgxInplaceImageEdit::GetMultiLineText();
}
bool TgxInspectorImageEdit::GetReadOnly() {
  TgxInspectorImageRow* row = Row();
  return TgxInplaceImageEdit::GetReadOnly() || (row && row->ReadOnly());
}

TgxInspectorImageRow::TgxInspectorImageRow(TComponent* owner)
    : TgxInspectorDropDownRow(owner),
      imageIndexes_(std::make_unique<TStringList>()),
      values_(std::make_unique<TStringList>()),
      descriptions_(std::make_unique<TStringList>()) {
  // A change inside a followed image list changes the row.
  imagesLink_.OnChange = [this](TObject*) { Changed(); };
  largeImagesLink_.OnChange = [this](TObject*) { Changed(); };
}

TgxInspectorImageRow::~TgxInspectorImageRow() = default;

// The field is set before the free-notification check, so the check sees the new pair of
// references. The same list can serve as both images_ and largeImages_. If both hold L and
// SetImages(nullptr) runs, L is still largeImages_ and keeps notifying this row.
void TgxInspectorImageRow::Follow(TCustomImageList*& field, TChangeLink& link, TCustomImageList* list) {
  TCustomImageList* old = field;
  if (old == list) return;
  if (old) old->UnRegisterChanges(&link);
  field = list;
  // The other reference may still hold the old list.
  if (old && old != images_ && old != largeImages_) old->RemoveFreeNotification(this);
  if (field) {
    field->RegisterChanges(&link);
    field->FreeNotification(this);
  }
  Changed();
}

void TgxInspectorImageRow::SetImages(TCustomImageList* v) { Follow(images_, imagesLink_, v); }
void TgxInspectorImageRow::SetLargeImages(TCustomImageList* v) { Follow(largeImages_, largeImagesLink_, v); }

// A list being removed only has its references cleared; its links are not unregistered here.
// Changed is skipped while the row itself is being destroyed.
void TgxInspectorImageRow::Notification(TComponent* component, TOperation operation) {
  TgxInspectorDropDownRow::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  bool changed = false;
  if (component == images_) images_ = nullptr, changed = true;
  if (component == largeImages_) largeImages_ = nullptr, changed = true;
  if (changed && !Destroying()) Changed();
}

// These four setters follow the macro's rule. The string lists below call Changed on every
// assignment.
MV_ROW_SETTER(TgxInspectorImageRow, ListWidth, int, listWidth_)
MV_ROW_SETTER(TgxInspectorImageRow, MultiLineText, bool, multiLineText_)
MV_ROW_SETTER(TgxInspectorImageRow, ShowDescription, bool, showDescription_)
MV_ROW_SETTER(TgxInspectorImageRow, DefaultImages, bool, defaultImages_)

void TgxInspectorImageRow::SetImageIndexes(const TStrings& v) {
  imageIndexes_->Assign(v);
  Changed();
}
void TgxInspectorImageRow::SetValues(const TStrings& v) {
  values_->Assign(v);
  Changed();
}
void TgxInspectorImageRow::SetDescriptions(const TStrings& v) {
  descriptions_->Assign(v);
  Changed();
}

// Say ImageIndexes holds "5", " 2" and "x". Item 1 gives 2 (trimmed) and item 2 gives -1. Item 4
// lies past the list, so it gives 4 when defaultImages_ is set and -1 otherwise.
int TgxInspectorImageRow::ImageIndexOf(int item) const {
  if (item < 0) return -1;
  if (item < imageIndexes_->Count()) {
    int image = -1;
    return TryStrToInt(Trim(imageIndexes_->Get(item)), image) ? image : -1;
  }
  return defaultImages_ ? item : -1;
}

std::string TgxInspectorImageRow::DescriptionOf(int item) const {
  return item >= 0 && item < descriptions_->Count() ? descriptions_->Get(item) : std::string();
}

// The lists go through the setters, so links and free notifications move to the source's lists.
// The string lists are copied, not shared.
void TgxInspectorImageRow::Assign(TgxInspectorRow* source) {
  Locked(Inspector(), [&] {
    TgxInspectorDropDownRow::Assign(source);
    if (auto* from = dynamic_cast<TgxInspectorImageRow*>(source)) {
      SetImages(from->images_);
      SetLargeImages(from->largeImages_);
      listWidth_ = from->listWidth_;
      imageIndexes_->Assign(*from->imageIndexes_);
      values_->Assign(*from->values_);
      descriptions_->Assign(*from->descriptions_);
      multiLineText_ = from->multiLineText_;
      showDescription_ = from->showDescription_;
      defaultImages_ = from->defaultImages_;
    }
  });
}

void TgxInspectorImageRow::RestoreDefaults() {
  TgxInspectorDropDownRow::RestoreDefaults();
  listWidth_ = 0;
  imageIndexes_->Clear();
  values_->Clear();
  descriptions_->Clear();
  multiLineText_ = false;
  showDescription_ = false;
  defaultImages_ = true;
}

// The row is made tall enough for one image of the small list.
int TgxInspectorImageRow::GetRowHeight(TCanvas& canvas) {
  const int base = TgxInspectorDropDownRow::GetRowHeight(canvas);
  return images_ ? std::max(base, images_->Height()) : base;
}

void TgxInspectorImageRow::DoDrawValue(TCanvas& canvas, const TRect& rect, std::string& text, TFont& font,
                                       TColor& color, bool& done) {
  // A base row or its handler that already drew the value leaves nothing to do here.
  TgxInspectorDropDownRow::DoDrawValue(canvas, rect, text, font, color, done);
  if (done) return;
  const int item = IndexOfValue(text);
  const int image = ImageIndexOf(item);
  // If the value has no drawable image, done stays false and the value is drawn as text.
  if (!images_ || image < 0 || image >= images_->Count()) return;  // the value as text
  canvas.Brush().SetColor(color);
  canvas.FillRect(rect);
  // The image is centred vertically, one pixel from the left. A description starts three pixels
  // past the image.
  const int y = rect.Top + (rect.Height() - images_->Height()) / 2;
  images_->Draw(canvas, rect.Left + 1, y, image);
  if (showDescription_) {
    TRect r(rect.Left + images_->Width() + 3, rect.Top, rect.Right, rect.Bottom);
    std::string description = DescriptionOf(item);
    // A value without a description shows the value itself beside its image.
    if (description.empty()) description = text;
    canvas.Font().Assign(font);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.DrawText(description, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  done = true;
}

// Only a value cell shown as an image is measured here. A caption, or a value with no image, goes
// to the base row.
bool TgxInspectorImageRow::IsTextCut(bool isValue, const TRect& rect, std::string& text) {
  if (!isValue) return TgxInspectorDropDownRow::IsTextCut(isValue, rect, text);
  const std::string value = GetDisplayText();
  const int item = IndexOfValue(value);
  if (!images_ || ImageIndexOf(item) < 0) return TgxInspectorDropDownRow::IsTextCut(isValue, rect, text);
  // Without showDescription_ only the image is shown, so the text is empty and nothing counts as
  // cut.
  text = showDescription_ ? DescriptionOf(item) : std::string();
  if (showDescription_ && text.empty()) text = value;
  if (text.empty() || !Inspector()) return false;
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(Inspector()->Font());
  // A 1×1 bitmap gives a canvas for measuring with the inspector's font. With text 60 wide, images
  // 16 wide and a rect 70 wide, 60 + 16 + 1 = 77 > 70, so the text counts as cut.
  return measure.Canvas().TextWidth(text) + images_->Width() + 1 > rect.Width();
}

// ---- Registration ----

void RegisterInspectorRowClasses() {
  // call_once makes repeated or concurrent calls register the classes only once.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentClass<TgxInspectorTextRow>("TgxInspectorTextRow");
// Each kind registers both its plain and its Text row class. Mask, for example, gives
// TgxInspectorMaskRow and TgxInspectorTextMaskRow, each under its own class name.
#define MV_REGISTER_KIND(K)                                                   \
  RegisterComponentClass<TgxInspector##K##Row>("TgxInspector" #K "Row");      \
  RegisterComponentClass<TgxInspectorText##K##Row>("TgxInspectorText" #K "Row")
    MV_REGISTER_KIND(Mask);
    MV_REGISTER_KIND(Date);
    MV_REGISTER_KIND(Check);
    MV_REGISTER_KIND(Calc);
    MV_REGISTER_KIND(Button);
    MV_REGISTER_KIND(Spin);
    MV_REGISTER_KIND(Pick);
    MV_REGISTER_KIND(Image);
    MV_REGISTER_KIND(Time);
    MV_REGISTER_KIND(Currency);
    MV_REGISTER_KIND(HyperLink);
#undef MV_REGISTER_KIND
  });
}
