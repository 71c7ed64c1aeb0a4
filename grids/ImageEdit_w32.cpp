/*
 * An in-place grid editor that shows each value as an image, optionally with a description, and
 * picks values from a drop-down list of images. TCustomgxImageListBox is an owner-drawn list box
 * that keeps an image index beside each string and gives every row the taller of the font and the
 * image height. TgxPopupImageListBox wraps it as the editor's drop-down window.
 * TgxInplaceImageEdit paints its own face with a combo button. DropDown copies its colour, font
 * and images into the list, fills it from the values, descriptions and image indexes, and sizes
 * it. CloseUp writes the chosen value back as text.
 */
#include "grids/ImageEdit.h"

#include <windowsx.h>

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"

namespace {

// Multi-line drawing flags, shared by the list rows and the editor face: words wrap, tabs expand,
// '&' is drawn as itself, and text that does not fit ends in an ellipsis.
constexpr UINT kTextFlags = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_END_ELLIPSIS;

}  // namespace

// ---- TCustomgxImageListBox ----

TCustomgxImageListBox::TCustomgxImageListBox(TComponent* owner) : TListBox(owner) {
  // With variable owner draw the list asks MeasureItem for each item's height.
  style_ = TListBoxStyle::lbOwnerDrawVariable;
}

// The free notification lets Notification drop the pointer when the image list is destroyed. Row
// height depends on the image height, so heights are recomputed.
void TCustomgxImageListBox::SetImages(TCustomImageList* images) {
  if (images == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  ApplyItemHeights();
  if (HandleAllocated()) Invalidate();
}

void TCustomgxImageListBox::SetMultiLines(bool v) {
  if (v == multiLines_) return;
  multiLines_ = v;
  if (HandleAllocated()) Invalidate();
}

// Losing the image list makes DrawItem fall back to the base drawing and rows shrink to the font
// height.
void TCustomgxImageListBox::Notification(TComponent* component, TOperation operation) {
  TListBox::Notification(component, operation);
  if (operation == TOperation::opRemove && component == images_) {
    images_ = nullptr;
    ApplyItemHeights();
    if (HandleAllocated()) Invalidate();
  }
}

// imageIndexes_ runs parallel to Items(). They stay aligned only through AddItem and ClearItems,
// and the returned value is the new item's index.
int TCustomgxImageListBox::AddItem(const std::string& text, int imageIndex) {
  imageIndexes_.push_back(imageIndex);
  Items().Add(text);
  return Items().Count() - 1;
}

void TCustomgxImageListBox::ClearItems() {
  Items().Clear();
  imageIndexes_.clear();
}

// Any index without an entry, such as a string added to Items() directly, reads as -1, meaning no
// image.
int TCustomgxImageListBox::ItemImageIndex(int index) const {
  return index >= 0 && index < static_cast<int>(imageIndexes_.size()) ? imageIndexes_[static_cast<size_t>(index)] : -1;
}

// Measures "Wg", a tall letter and a descending one, on a 1x1 scratch bitmap in the list's font,
// so no window handle is needed. For example, text height 13 and 16-pixel images give max(13, 18)
// = 18.
int TCustomgxImageListBox::CalcItemHeight() {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas().Font().Assign(Font());
  int height = measure.Canvas().TextHeight("Wg");
  if (images_) height = std::max(height, images_->Height() + 2);
  return height;
}

void TCustomgxImageListBox::MeasureItem(int index, int& height) {
  (void)index;
  // Every row gets the same height whatever its index.
  height = CalcItemHeight();
}

void TCustomgxImageListBox::ApplyItemHeights() {
  const int height = CalcItemHeight();
  SetItemHeight(height);
  if (!HandleAllocated()) return;
  // The list may have been filled without anyone to measure its items: each gets its height here.
  const int count = static_cast<int>(SendMessageA(Handle(), LB_GETCOUNT, 0, 0));
  SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
  for (int i = 0; i < count; ++i) SendMessageA(Handle(), LB_SETITEMHEIGHT, static_cast<WPARAM>(i), MAKELPARAM(height, 0));
}

// Fills the row first, so an out-of-range index still gets a cleared row.
void TCustomgxImageListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (!images_) {
    TListBox::DrawItem(index, rect, state);
    return;
  }
  TCanvas& c = Canvas();
  c.FillRect(rect);
  if (index < 0 || index >= Items().Count()) return;
  const int image = ItemImageIndex(index);
  // The image is centred vertically with a 1-pixel left margin. For example, a 20-pixel row and a
  // 16-pixel image place it at Top + 2.
  if (image >= 0 && image < images_->Count())
    images_->Draw(c, rect.Left + 1, rect.Top + (rect.Height() - images_->Height()) / 2, image);
  // The text column starts past the image width plus 3 pixels even for items without an image, so
  // all texts line up.
  TRect text(rect.Left + images_->Width() + 3, rect.Top, rect.Right, rect.Bottom);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  if (multiLines_) {
    // Multi-line text is inset by 2 pixels on every side.
    text.Inflate(-2, -2);
    c.DrawText(Items().Get(index), text, kTextFlags);
  } else {
    c.DrawText(Items().Get(index), text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- TgxPopupImageListBox ----

TgxPopupImageListBox::TgxPopupImageListBox(TgxInplaceImageEdit* editor)
    : TgxDropDownList<TCustomgxImageListBox>(editor) {}

void TgxPopupImageListBox::CreateParams(TCreateParams& p) {
  TgxDropDownList<TCustomgxImageListBox>::CreateParams(p);
  // CS_SAVEBITS has the system save the screen under the pop-up and restore it on hiding, instead
  // of repainting the windows beneath.
  p.ClassStyle |= CS_SAVEBITS;
}

// ---- TgxInplaceImageEdit ----

TgxInplaceImageEdit::TgxInplaceImageEdit(TComponent* owner) : TgxInplaceDropDownEdit(owner) {
  // One list, created here and refilled by each DropDown.
  list_ = new TgxPopupImageListBox(this);
}

TgxInplaceImageEdit::~TgxInplaceImageEdit() {
  if (list_ && list_->HandleAllocated() && IsWindowVisible(list_->Handle())) ShowWindow(list_->Handle(), SW_HIDE);
}

// A present ImageIndexes entry is trimmed and parsed, and non-numbers give -1. For example, {"3",
// " 5 ", "x"} gives 3, 5 and -1. Beyond the entries, item i uses image i only when default images
// are on.
int TgxInplaceImageEdit::GetItemImageIndex(int index) {
  if (TStrings* indexes = GetImageIndexes(); indexes && index >= 0 && index < indexes->Count()) {
    int image = -1;
    return TryStrToInt(Trim(indexes->Get(index)), image) ? image : -1;
  }
  return GetDefaultImages() ? index : -1;
}

void TgxInplaceImageEdit::Reset() {
  TgxInplaceDropDownEdit::Reset();
  SetPopupControl(list_);
  if (Container()) SetColor(Container()->GetEditColor());
  list_->SetColor(Color());
  list_->Font().Assign(Font());
  // The list prefers the large images; the editor face uses the small ones.
  list_->SetImages(GetLargeImages() ? GetLargeImages() : GetImages());
  list_->SetMultiLines(GetMultiLineText());
}

void TgxInplaceImageEdit::GetButtonRect(TRect& r) {
  if (!HandleAllocated()) {
    // A rectangle of -1 means no button; PaintEditor and the button drawing test for it.
    r = TRect(-1, -1, -1, -1);
    return;
  }
  r = ClientRect();
  r.Left = r.Right - ButtonWidth();
}

void TgxInplaceImageEdit::AdjustEditRect() {
  if (!HandleAllocated()) return;
  WidenForButton(ButtonWidth());
}

void TgxInplaceImageEdit::DropDown() {
  // A read-only editor never drops down, and neither does one with no values.
  if (ReadOnly || GetReadOnly() || !HandleAllocated()) return;
  TStrings* values = GetValues();
  if (!values || values->Count() == 0) return;
  DoButtonClick();
  // Values are re-read because the button click handler may change or empty them.
  values = GetValues();
  if (!values || values->Count() == 0) return;
  list_->SetSingleBorder(PopupSingleBorder());
  list_->HandleNeeded();
  list_->SetColor(Color());
  list_->Font().Assign(Font());
  list_->SetImages(GetLargeImages() ? GetLargeImages() : GetImages());
  list_->SetMultiLines(GetMultiLineText());
  list_->ClearItems();
  TStrings* descriptions = GetDescriptions();
  const std::string current = Text();
  int selected = -1;
  for (int i = 0; i < values->Count(); ++i) {
    // An item without a description shows its value.
    std::string text = descriptions && i < descriptions->Count() ? descriptions->Get(i) : std::string();
    if (text.empty()) text = values->Get(i);
    list_->AddItem(text, GetItemImageIndex(i));
    // The first value exactly equal to the editor's text is selected; none gives -1, so no
    // selection.
    if (selected < 0 && values->Get(i) == current) selected = i;
  }
  // Items were added without measurement, so heights are applied after filling.
  list_->ApplyItemHeights();
  list_->SetItemIndex(selected);
  // The frame: window size less client size.
  list_->SetBounds(0, 0, 64, 64);
  const TRect client = list_->ClientRect();
  const int frameW = list_->Width() - client.Width(), frameH = list_->Height() - client.Height();
  const int count = values->Count();
  // Rows are at least 1 and at most the drop-down row count. For example, 10 values with 8
  // drop-down rows give 8 rows; at 18 pixels each plus a frame of 4 that is 148 pixels.
  const int rows = std::max(1, std::min(count, GetDropDownRows()));
  const int height = rows * list_->CalcItemHeight() + frameH;
  // A positive list width is used as it is.
  int width = GetListWidth();
  if (width <= 0) {
    // As wide as the editor, or the widest item with its image.
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas().Font().Assign(list_->Font());
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, measure.Canvas().TextWidth(list_->Items().Get(i)));
    // Image width plus 3 matches DrawItem's text offset; without images only 2 pixels are
    // reserved.
    const int imageW = list_->Images() ? list_->Images()->Width() + 3 : 2;
    // The vertical scroll bar is only counted when there are more values than rows.
    const int scroll = count > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    // For example, widest text 100, image 19, padding 6, frame 4 and no scroll bar give 129, so a
    // 150-pixel editor keeps its own width.
    width = std::max(Width(), widest + imageW + 6 + frameW + scroll);
  }
  ShowDropDownList(*list_, width, height, selected);
}

void TgxInplaceImageEdit::CloseUp(bool accept) {
  if (!DroppedDown()) return;
  // The list is hidden before the value is taken.
  HideDropDownList(*list_);
  // Only a selected item is a value: a list closed without one leaves the text alone.
  TStrings* values = GetValues();
  const int index = list_->ItemIndex();
  // Only a selected row inside the values counts; the values are read again here.
  if (!values || index < 0 || index >= values->Count()) return;
  std::string value = values->Get(index);
  DoCloseUp(value, accept);
  // The text is written only when accepted, modifiable and not read-only, after DoCloseUp has seen
  // the value.
  if (accept && CanModify() && !ReadOnly && !GetReadOnly()) {
    SetText(value);
    Invalidate();
  }
}

void TgxInplaceImageEdit::KeyDown(WORD& key, TShiftState shift) {
  // Left and right arrows step the value through ArrowKey, true for left, and still reach the base
  // handler.
  if (key == VK_LEFT || key == VK_RIGHT) ArrowKey(key == VK_LEFT);
  TgxInplaceDropDownEdit::KeyDown(key, shift);
}

void TgxInplaceImageEdit::PaintEditor(HDC dc) {
  TCanvas canvas;
  TCanvasContext attach(canvas, dc);
  const TRect client = ClientRect();
  TRect button;
  GetButtonRect(button);
  TRect area = client;
  // A -1 button leaves the whole client area; otherwise painting stops at the button's left edge.
  if (button.Left > 0) area.Right = button.Left;
  canvas.Brush().SetColor(Color());
  canvas.FillRect(area);
  canvas.Font().Assign(Font());
  int image = -1;
  std::string text;
  // GetImageInfo splits the text into an image index and a description; an empty description shows
  // the raw text.
  GetImageInfo(Text(), image, text);
  if (text.empty()) text = Text();
  TCustomImageList* images = GetImages();
  int x = area.Left + 2;
  if (images && image >= 0 && image < images->Count()) {
    const int y = area.Top + (area.Height() - images->Height()) / 2;
    // Without descriptions the image is centred horizontally in the area.
    if (!GetShowDescription()) x = area.Left + (area.Width() - images->Width()) / 2;
    images->Draw(canvas, x, y, image);
    x += images->Width() + 2;
  }
  // Text is drawn when descriptions are shown, or when there is no image list or no image index.
  if (GetShowDescription() || !images || image < 0) {
    TRect r(x, area.Top, area.Right, area.Bottom);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.Font().SetColor(Font().Color());
    if (GetMultiLineText()) canvas.DrawText(text, r, kTextFlags);
    else canvas.DrawText(text, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  // The button is a combo arrow, drawn pushed and flat while Pressed().
  if (button.Left >= 0) {
    RECT r{button.Left, button.Top, button.Right, button.Bottom};
    DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (Pressed() ? DFCS_PUSHED | DFCS_FLAT : 0));
  }
}

void TgxInplaceImageEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: {
      // The whole face is drawn by PaintEditor inside a paint scope on the window's handle.
      TPaintScope paint(Handle());
      PaintEditor(paint);
      m.Result = 0;
      return;
    }
    case WM_ERASEBKGND:
      // Erasing is skipped: PaintEditor fills the whole area itself.
      m.Result = 1;
      return;
    case WM_GETDLGCODE:
      TgxInplaceDropDownEdit::WndProc(m);
      // Arrows and all keys are kept from dialog navigation so the editor receives them.
      m.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      return;
    case WM_SETFOCUS:
      TgxInplaceDropDownEdit::WndProc(m);
      // The text is drawn as an image: no caret over it.
      HideCaret(Handle());
      return;
    default: break;
  }
  TgxInplaceDropDownEdit::WndProc(m);
}
