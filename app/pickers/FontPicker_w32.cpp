/*
 * Shows a topmost tool window whose owner-drawn check list offers fonts and the active
 * definition's generic families, plus a small dialog for editing saved font groups. The list asks
 * its owner for fonts through OnRequestFontList and puts the definition's "<generic-family>" names
 * at its top. A check toggled by mouse or space fires OnClickCheck, and the picker then updates
 * selected_ in check order and rebuilds the edit's text with fontvalue::BuildValue. SetValue goes
 * the other way: it parses a text into selected_ and the checks. Losing activation cancels the
 * picker, except while its own menu or dialog is open.
 */
#include "app/pickers/FontPicker.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "app/pickers/FontLists.h"
#include "app/pickers/FontValue.h"
#include "app/widgets/DoubleBuffer.h"
#include "app/widgets/FormParts.h"
#include "app/widgets/SpeedButton.h"
#include "classlib/Application.h"
#include "classlib/ImgList.h"
#include "classlib/ResStrings.h"
#include "core/FontGroups.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"

namespace {

// Holds the picker that FontPicker hands out through SharedPicker; FreeFontPicker destroys it.
std::unique_ptr<TfFontPicker> g_picker;

// The strip at each item's left that holds the 13-pixel check box; a left click with x below this
// toggles the item, and the kind icon starts here.
constexpr int kCheckWidth = 16;

// Small marks for the kinds of entries: a font, a generic family, a font group.
void DrawKindIcon(TCanvas& c, int x, int y, int kind) {
  // The icon fits a 16×16 cell, drawn inset from x+3 to x+13; kind 0 (a font) is navy, 1 (a
  // generic family) teal, and anything else purple.
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Pen().SetColor(kind == 1 ? clTeal : kind == 2 ? clPurple : clNavy);
  if (kind == 0) {  // "T"
    c.MoveTo(x + 3, y + 3);
    c.LineTo(x + 13, y + 3);
    c.MoveTo(x + 8, y + 3);
    c.LineTo(x + 8, y + 13);
  } else if (kind == 1) {  // a circle
    c.Ellipse(TRect(x + 3, y + 3, x + 13, y + 13));
  } else {  // three lines
    for (int i = 0; i < 3; ++i) {
      c.MoveTo(x + 3, y + 4 + i * 4);
      c.LineTo(x + 13, y + 4 + i * 4);
    }
  }
}

// The registry key where the destructor writes the window's size and the constructor reads it
// back.
std::string PickerKey() { return SettingsBaseKey() + "\\WindowPos\\FontPicker"; }

}  // namespace

// ---- TkqFontCheckListBox ----

TkqFontCheckListBox::TkqFontCheckListBox(TComponent* owner) : TListBox(owner) {
  // Owner-draw is what lets DrawItem paint the check boxes; 18 is only a start, since CreateWnd
  // sets the height from the font.
  SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  SetItemHeight(18);
}

bool TkqFontCheckListBox::IsGeneric(const std::string& name) const {
  // With no definition, nothing counts as generic.
  return definition_ && definition_->IsGenericFamily(name);
}

bool TkqFontCheckListBox::Checked(int index) const {
  // Indices outside checks_ read as unchecked, so a list whose checks_ is shorter than Items
  // (before Fill) shows no checks.
  return index >= 0 && index < static_cast<int>(checks_.size()) && checks_[static_cast<size_t>(index)];
}

void TkqFontCheckListBox::SetChecked(int index, bool checked) {
  if (index < 0 || index >= Items().Count()) return;
  // Grows or cuts checks_ to the item count, with new entries unchecked, so a check can be set
  // before the first Fill.
  checks_.resize(static_cast<size_t>(Items().Count()), 0);
  checks_[static_cast<size_t>(index)] = checked;
  // Only that item's rectangle is redrawn, and without erasing, because DrawItem fills its own
  // background; without a handle there is nothing to paint.
  if (HandleAllocated()) {
    TRect r = ItemRect(index);
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    InvalidateRect(Handle(), &rc, FALSE);
  }
}

void TkqFontCheckListBox::SetFontListType(TkqFontListType t) {
  fontListType_ = t;
  // Before the window exists, the refill waits for CreateWnd.
  if (initialized_) Fill(true);
}

void TkqFontCheckListBox::SetStyleDefinition(TkqStyleDefinition* def) {
  if (def == definition_) return;
  // The old definition's generic families lead the list: they go first. They are known by what was
  // put there, not asked of the old definition, which may be gone.
  size_t lead = 0;
  // The items are matched by position: serif and sans-serif recorded over "serif, sans-serif,
  // Arial" are both removed, leaving Arial at index 0. The loop stops at the first mismatch.
  // Removing them first also keeps their checks out of what Fill(true) carries over.
  while (Items().Count() > 0 && lead < genericItems_.size() && Items().Get(0) == genericItems_[lead]) {
    Items().Delete(0);
    if (!checks_.empty()) checks_.erase(checks_.begin());
    ++lead;
  }
  genericItems_.clear();
  // The free notification moves with the pointer so Notification can clear definition_ when that
  // definition is destroyed.
  if (definition_) definition_->RemoveFreeNotification(this);
  definition_ = def;
  if (definition_) definition_->FreeNotification(this);
  if (initialized_) Fill(true);
}

void TkqFontCheckListBox::Notification(TComponent* component, TOperation operation) {
  TListBox::Notification(component, operation);
  // The picker outlives the definitions it was shown with (the user switches definitions).
  if (operation == TOperation::opRemove && component == definition_) definition_ = nullptr;
}

// Rebuilds the items from the font provider and the definition, then restores checks by name, so a
// checked name that is no longer listed loses its check.
void TkqFontCheckListBox::Fill(bool keepChecks) {
  std::vector<std::string> keep;
  if (keepChecks)
    for (int i = 0; i < Items().Count(); ++i)
      if (Checked(i)) keep.push_back(Items().Get(i));
  // Cleared first, so a provider that adds nothing leaves the list empty rather than holding the
  // previous fonts.
  fonts_.Clear();
  if (OnRequestFontList) OnRequestFontList(this, fonts_);
  else if (Screen) fonts_.Assign(Screen->Fonts());
  Items().BeginUpdate();
  Items().Clear();
  // fltGeneric shows only the generic families, fltSystem only the fonts, and fltAll both, with
  // the generics inserted in front in the definition's order.
  if (fontListType_ != TkqFontListType::fltGeneric) Items().AddStrings(fonts_);
  genericItems_.clear();
  if (fontListType_ != TkqFontListType::fltSystem && definition_) {
    std::vector<std::string> generic;
    if (definition_->ExpandKnownType("<generic-family>", generic)) {
      for (size_t i = 0; i < generic.size(); ++i) Items().Insert(static_cast<int>(i), generic[i]);
      genericItems_ = generic;
    }
  }
  Items().EndUpdate();
  // Checks are reset to the new item count before the kept names are looked up; IndexOf finds the
  // first match, so a name listed both as a generic and as a font is checked in the generic row.
  checks_.assign(static_cast<size_t>(Items().Count()), 0);
  for (const std::string& name : keep) {
    int i = Items().IndexOf(name);
    if (i >= 0) checks_[static_cast<size_t>(i)] = 1;
  }
}

void TkqFontCheckListBox::CreateWnd() {
  TListBox::CreateWnd();
  // The window can be created again; the item height and the first fill happen only once.
  if (initialized_) return;
  initialized_ = true;
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas().Font().Assign(Font());
  // A 1×1 bitmap's canvas measures the list's font: a text height of 16 gives items 20 high, and
  // never less than 18.
  SetItemHeight(std::max(18, b.Canvas().TextHeight("Wy") + 4));
  // Starting at the client width, the horizontal extent is only set once an item draws wider than
  // the list.
  widest_ = Width();
  Fill(false);
}

void TkqFontCheckListBox::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(clWindow);
  c.FillRect(rect);
  // The background is filled before the index check, so an empty or out-of-range draw still clears
  // its row.
  if (index < 0 || index >= Items().Count()) return;
  std::string name = Items().Get(index);
  // The 13-pixel box is centred vertically: in an 18-high row it runs from Top+2 to Top+15.
  RECT box{rect.Left + 1, rect.Top + (rect.Height() - 13) / 2, rect.Left + 14, rect.Top + (rect.Height() - 13) / 2 + 13};
  DrawFrameControl(c.Handle(), &box, DFC_BUTTON, DFCS_BUTTONCHECK | (Checked(index) ? DFCS_CHECKED : 0));
  int left = rect.Left + kCheckWidth;
  // A name from the font list is kind 0 (and gets a sample), a generic family kind 1, a name with
  // a comma kind 2; any other name gets no icon (-1).
  int kind = fonts_.IndexOf(name) >= 0 ? 0 : IsGeneric(name) ? 1 : name.find(',') != std::string::npos ? 2 : -1;
  if (kind >= 0) DrawKindIcon(c, left + 1, rect.Top + (rect.Height() - 16) / 2, kind);
  bool selected = (state & odSelected) != 0 && Enabled();
  c.Font().Assign(Font());
  int textLeft = left + 22;
  int tw = c.TextWidth(name);
  // Only the text's own width is highlighted, not the whole row, and a disabled list shows no
  // selection.
  if (selected) {
    c.Brush().SetColor(clHighlight);
    c.FillRect(TRect(textLeft - 2, rect.Top, textLeft + tw + 2, rect.Bottom));
  }
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetColor(!Enabled() ? clGrayText : selected ? clHighlightText : clWindowText);
  int y = rect.Top + (rect.Height() - c.TextHeight("Wy")) / 2;
  c.TextOut(textLeft, y, name);
  int end = textLeft + tw;
  if (kind == 0) {
    std::string sample = "AaBbCc";
    // The sample is drawn in the font it names, three blanks after the name.
    c.Font().SetName(name);
    c.Font().SetColor(clWindowText);
    c.TextOut(end + c.TextWidth("   "), y, sample);
    end += c.TextWidth("   ") + c.TextWidth(sample);
  }
  // The scroll extent only grows as wider items are drawn, keeping the widest seen plus 4 pixels.
  if (end > widest_ && HandleAllocated()) {
    widest_ = end;
    SendMessageA(Handle(), LB_SETHORIZONTALEXTENT, widest_ + 4, 0);
  }
}

void TkqFontCheckListBox::Toggle(int index) {
  if (index < 0 || index >= Items().Count()) return;
  SetChecked(index, !Checked(index));
  // clicked_ is set before the event fires so the handler can read it through ClickedIndex; an
  // index of -1 (no item under the mouse, or no selection) changes nothing.
  clicked_ = index;
  Fire(OnClickCheck, this);
}

void TkqFontCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // The base handler runs first, so a click on the box also selects the item.
  TListBox::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || x >= kCheckWidth) return;
  Toggle(ItemAtPos({x, y}));
}

void TkqFontCheckListBox::KeyPress(char& key) {
  TListBox::KeyPress(key);
  // Space toggles the selected item and is swallowed, so the list box does not act on it too.
  if (key == ' ') {
    Toggle(ItemIndex());
    key = 0;
    return;
  }
  // When typed_ takes the key, LB_FINDSTRING searches from the top (wParam -1) for the first item
  // that begins with the typed text, ignoring case, and selects it.
  if (!typed_.Add(key, GetTickCount(), GetDoubleClickTime())) return;
  key = 0;
  LRESULT i =
      SendMessageA(Handle(), LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed_.Text().c_str()));
  if (i != LB_ERR) SetItemIndex(static_cast<int>(i));
}

// ---- TfFontPicker ----

TfFontPicker* FontPicker(bool reset) { return SharedPicker(g_picker, reset); }

void FreeFontPicker() { g_picker.reset(); }

TfFontPicker::TfFontPicker(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(61550));
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  Constraints.MinWidth = 170;
  Constraints.MinHeight = 100;
  KeyPreview = true;
  SetShowHint(true);
  SetColor(clBtnFace);
  // A missing or zero saved size falls back to 240×240.
  int w = RegReadValue(PickerKey(), "Width", Variant(0)).AsInt();
  int h = RegReadValue(PickerKey(), "Height", Variant(0)).AsInt();
  SetBounds(Left(), Top(), w > 0 ? w : 240, h > 0 ? h : 240);

  kqFontList = Place<TkqFontCheckListBox>(this, this, 0, 0, 100, 100);
  // The setting chooses the screen's fonts or the user's own list each time the list is filled.
  kqFontList->OnRequestFontList = [](TObject*, TStringList& fonts) {
    if (GetSetting(sidFontPickerShowAll).AsBool()) GetScreenFonts(fonts);
    else GetUserFonts(fonts);
  };
  kqFontList->OnClickCheck = [this](TObject*) { CheckClicked(); };
  txtSelectedFonts = Place<TEdit>(this, this, 0, 0, 100, 21);
  txtSelectedFonts->SetHint(LoadResString(61551));
  // Only real typing marks the edit, so leaving it after a programmatic SetText does not parse the
  // text again.
  txtSelectedFonts->OnKeyPress = [this](TObject*, char&) { editTyped_ = true; };
  txtSelectedFonts->OnChange = [this](TObject*) {
    if (OnPreview) OnPreview(this, SelectedText());
  };
  txtSelectedFonts->OnExit = [this](TObject*) {
    // Text the user typed is parsed back into checks and selected_ when the edit loses focus.
    if (editTyped_) {
      editTyped_ = false;
      SetValue(SelectedText());
    }
  };
  imlFontGroup = new TImageList(this);
  imlFontGroup->SetName("imlFontGroup");
  imlFontGroup->ResourceLoad(GetModuleHandleA(nullptr), "IDB_FONT_GROUP", clSilver);
  btnGroups = Place<TkqSpeedButton>(this, this, 0, 0, 24, 22);
  btnGroups->Images = imlFontGroup;
  btnGroups->ImageIndex = 0;
  btnGroups->Flat = false;
  btnGroups->SetHint(LoadResString(61552));
  btnGroups->OnClick = [this](TObject*) { ShowGroupsMenu(); };
  // Placed by Resize.
  PlaceOkCancel(this, this, 0, 0, 60, 23, 0, btnOK, btnCancel, false, LoadResString(61553));
  btnOK->OnClick = [this](TObject*) { OKClick(); };
  btnCancel->OnClick = [this](TObject*) { CancelClick(); };
  // Lays the controls out now that all of them exist; Resize returns early until btnCancel is set.
  Resize();
}

TfFontPicker::~TfFontPicker() {
  // The size is written only while settings are being stored.
  if (!StoringSettings()) return;
  RegWriteValue(PickerKey(), "Width", Width());
  RegWriteValue(PickerKey(), "Height", Height());
}

void TfFontPicker::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
}

void TfFontPicker::CreateWnd() {
  TForm::CreateWnd();
  // The controls were placed for the whole window before it had a frame: placed again within its
  // client area, or the bottom row falls off the window.
  Resize();
}

// With a 240×240 client and 60×23 buttons, Cancel lands at (170, 213) and OK at (106, 213); the
// edit row's top is 213-4-22 = 187, the list is 179 high, and the edit is 198 wide.
void TfFontPicker::Resize() {
  TForm::Resize();
  // TForm::Resize can run during construction, before the buttons exist.
  if (!btnCancel) return;
  int cw = ClientWidth(), ch = ClientHeight();
  // Bottom rows: the edit and the group button, then OK and Cancel at the right.
  btnCancel->SetBounds(cw - 10 - btnCancel->Width(), ch - 4 - btnCancel->Height(), btnCancel->Width(), btnCancel->Height());
  btnOK->SetBounds(btnCancel->Left() - 4 - btnOK->Width(), btnCancel->Top(), btnOK->Width(), btnOK->Height());
  int row = btnCancel->Top() - 4 - 22;
  btnGroups->SetBounds(cw - 10 - btnGroups->Width(), row, btnGroups->Width(), 22);
  txtSelectedFonts->SetBounds(4, row, std::max(20, btnGroups->Left() - 4 - 4), 21);
  kqFontList->SetBounds(4, 4, std::max(20, cw - 8), std::max(20, row - 8));
}

void TfFontPicker::Activate() {
  TForm::Activate();
  // Read on every activation, so a change to the setting takes effect the next time the picker is
  // shown.
  const bool doubleBuffer = GetSetting(sidDoubleBuffer).AsBool();
  for (TWinControl* c : std::initializer_list<TWinControl*>{this, kqFontList, txtSelectedFonts})
    SetDoubleBuffered(*c, doubleBuffer);
}

void TfFontPicker::SetDefinition(TkqStyleDefinition* definition) {
  // The free notification moves only when the definition really changes; the list is always told.
  if (definition_ != definition) {
    if (definition_) definition_->RemoveFreeNotification(this);
    if (definition) definition->FreeNotification(this);
  }
  definition_ = definition;
  kqFontList->SetStyleDefinition(definition);
}

void TfFontPicker::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  if (operation == TOperation::opRemove && component == definition_) definition_ = nullptr;
}

void TfFontPicker::RebuildText() {
  // priority_ from the last parsed value stays at the end, and generic families go after the other
  // fonts.
  txtSelectedFonts->SetText(fontvalue::BuildValue(
      selected_, [this](const std::string& f) { return definition_ && definition_->IsGenericFamily(f); }, priority_));
  editTyped_ = false;
}

void TfFontPicker::CheckClicked() {
  int i = kqFontList->ClickedIndex();
  if (i < 0 || i >= kqFontList->Items().Count()) return;
  std::string name = kqFontList->Items().Get(i);
  auto it = std::find(selected_.begin(), selected_.end(), name);
  // selected_ keeps the order of checking; a second check of the same name adds nothing, and
  // unchecking removes it.
  if (kqFontList->Checked(i) && it == selected_.end()) selected_.push_back(name);
  else if (!kqFontList->Checked(i) && it != selected_.end()) selected_.erase(it);
  RebuildText();
}

// The text is shown as given, not rebuilt; for "Arial, serif !important", selected_ becomes Arial
// and serif and priority_ becomes "!important". Names not in the list stay in selected_ unchecked.
void TfFontPicker::SetValue(const std::string& text) {
  selected_.clear();
  txtSelectedFonts->SetText(text);
  editTyped_ = false;
  kqFontList->Items().BeginUpdate();
  for (int i = 0; i < kqFontList->Items().Count(); ++i) kqFontList->SetChecked(i, false);
  for (const std::string& name : fontvalue::SplitValue(text, &priority_)) {
    selected_.push_back(name);
    int i = kqFontList->Items().IndexOf(name);
    if (i >= 0) kqFontList->SetChecked(i, true);
  }
  kqFontList->Items().EndUpdate();
  kqFontList->Invalidate();
}

void TfFontPicker::ApplyGroup(const std::string& group) {
  // Applying a group previews it right away, without waiting for OK.
  SetValue(group);
  if (OnPreview) OnPreview(this, SelectedText());
}

bool TfFontPicker::CreateGroupFromSelection() {
  // An empty selection makes no group; otherwise the result is whether AddFontGroupIfNew added it.
  if (SelectedText().empty()) return false;
  return AddFontGroupIfNew(SelectedText());
}

void TfFontPicker::EditGroups() {
  // inOwnDialog_ keeps Deactivate from cancelling the picker while the modal dialog takes the
  // focus.
  inOwnDialog_ = true;
  TfFontGroupDlg dlg(nullptr);
  dlg.ShowModal();
  inOwnDialog_ = false;
}

void TfFontPicker::ShowGroupsMenu() {
  TStringList groups;
  LoadFontGroups(groups);
  HMENU menu = CreatePopupMenu();
  // Every group carries the groups' glyph, the background of its picture the menu's own.
  HBITMAP glyph = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "IDB_FONT_GROUP", IMAGE_BITMAP, 0, 0,
                                                  LR_LOADTRANSPARENT | LR_LOADMAP3DCOLORS));
  for (int i = 0; i < groups.Count(); ++i) {
    // Command ids: 100+i applies group i, 1 opens the editor, and 2 makes a group; 0 means the
    // menu was dismissed.
    AppendMenuA(menu, MF_STRING, 100 + i, groups.Get(i).c_str());
    if (!glyph) continue;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_BITMAP;
    info.hbmpItem = glyph;
    SetMenuItemInfoA(menu, 100 + i, FALSE, &info);
  }
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  std::string edit = LoadResString(61554), create = LoadResString(61555);
  AppendMenuA(menu, MF_STRING, 1, edit.c_str());
  // Making a group from an empty selection is offered but greyed.
  AppendMenuA(menu, MF_STRING | (SelectedText().empty() ? MF_GRAYED : 0), 2, create.c_str());
  TPoint p = btnGroups->ClientToScreen({0, btnGroups->Height()});
  inOwnDialog_ = true;
  // TPM_RETURNCMD returns the chosen id instead of posting a command, so the choice is handled
  // below, after the menu and glyph are freed.
  UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD, p.X, p.Y, 0, Handle(), nullptr);
  inOwnDialog_ = false;
  DestroyMenu(menu);
  // The glyph is deleted only after the menu that shows it is destroyed.
  if (glyph) DeleteObject(glyph);
  if (chosen == 1) EditGroups();
  else if (chosen == 2) CreateGroupFromSelection();
  else if (chosen >= 100 && static_cast<int>(chosen - 100) < groups.Count()) ApplyGroup(groups.Get(static_cast<int>(chosen - 100)));
}

void TfFontPicker::OKClick() {
  // OnPicked gets the edit's text, which may hold typed changes not yet parsed into selected_.
  if (OnPicked) OnPicked(this, SelectedText());
  Hide();
  SetModalResult(mrOk);
}

void TfFontPicker::CancelClick() {
  // Only a visible picker reports a cancel, so a second call after Hide stays silent.
  if (Visible() && OnCancelled) OnCancelled(this, SelectedText());
  Hide();
  SetModalResult(mrCancel);
}

void TfFontPicker::Deactivate() {
  TForm::Deactivate();
  // A picker shown modelessly acts like a drop-down: activating another window cancels it, but not
  // while its own menu or dialog is open.
  if (!inOwnDialog_ && !Modal() && Visible()) CancelClick();
}

// ---- TfFontGroupDlg ----

TfFontGroupDlg::TfFontGroupDlg(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(61556));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  KeyPreview = true;
  SetColor(clBtnFace);
  SetClientSize(360, 220);
  lvwGroups = Place<TListBox>(this, this, 8, 8, 260, 204);
  // The editor lies in the list box, so ItemRect's coordinates place it over the item.
  edtCaption = Place<TEdit>(lvwGroups, this, 0, 0, 256, 18);
  edtCaption->Hide();
  btnEdit = Place<TButton>(this, this, 276, 8, 76, 23);
  btnEdit->SetCaption(LoadResString(61557));
  btnDelete = Place<TButton>(this, this, 276, 36, 76, 23);
  btnDelete->SetCaption(LoadResString(61558));
  btnMoveUp = Place<TButton>(this, this, 276, 72, 76, 23);
  btnMoveUp->SetCaption(LoadResString(61520));
  btnMoveDown = Place<TButton>(this, this, 276, 100, 76, 23);
  btnMoveDown->SetCaption(LoadResString(61521));
  btnOK = Place<TButton>(this, this, 276, 160, 76, 23);
  btnOK->SetCaption(LoadResString(61502));
  btnCancel = Place<TButton>(this, this, 276, 189, 76, 23);
  btnCancel->SetCaption(LoadResString(61503));
  btnEdit->SetEnabled(false);
  btnDelete->SetEnabled(false);

  // The groups in the file's order, which OK keeps.
  TStringList groups;
  LoadFontGroups(groups);
  lvwGroups->Items().Assign(groups);

  lvwGroups->OnClick = [this](TObject*) { SelectionChanged(); };
  btnEdit->OnClick = [this](TObject*) { BeginEdit(); };
  btnDelete->OnClick = [this](TObject*) {
    int i = lvwGroups->ItemIndex();
    if (i < 0) return;
    lvwGroups->Items().Delete(i);
    // The selection stays at the same index, or moves to the new last item: deleting item 3 of 4
    // selects item 2.
    if (lvwGroups->Items().Count() > 0) lvwGroups->SetItemIndex(std::min(i, lvwGroups->Items().Count() - 1));
    SelectionChanged();
  };
  btnMoveUp->OnClick = [this](TObject*) { Move(-1); };
  btnMoveDown->OnClick = [this](TObject*) { Move(1); };
  btnOK->OnClick = [this](TObject*) {
    if (Save()) SetModalResult(mrOk);
  };
  btnCancel->OnClick = [this](TObject*) { SetModalResult(mrCancel); };
  // With KeyPreview on, Enter ends an open edit or saves, and Escape drops the edit or closes the
  // dialog; the key is cleared so the controls do not act on it again.
  OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_RETURN) {
      if (Editing()) EndEdit(true);
      else if (Save()) {
        SetModalResult(mrOk);
      }
      key = 0;
    } else if (key == VK_ESCAPE) {
      if (Editing()) EndEdit(false);
      else SetModalResult(mrCancel);
      key = 0;
    }
  };
}

void TfFontGroupDlg::SelectionChanged() {
  bool any = lvwGroups->ItemIndex() >= 0;
  btnEdit->SetEnabled(any);
  btnDelete->SetEnabled(any);
}

void TfFontGroupDlg::BeginEdit() {
  int i = lvwGroups->ItemIndex();
  if (i < 0) return;
  TRect r = lvwGroups->ItemRect(i);
  edtCaption->SetBounds(r.Left, r.Top, r.Width(), std::max(r.Height(), 18));
  edtCaption->SetText(lvwGroups->Items().Get(i));
  edtCaption->Show();
  edtCaption->SetFocus();
  edtCaption->SelectAll();
}

void TfFontGroupDlg::EndEdit(bool accept) {
  if (!Editing()) return;
  int i = lvwGroups->ItemIndex();
  // An empty text keeps the group's old text.
  if (accept && i >= 0 && !edtCaption->Text().empty()) lvwGroups->Items().Put(i, edtCaption->Text());
  edtCaption->Hide();
  lvwGroups->SetItemIndex(i);
  lvwGroups->SetFocus();
}

void TfFontGroupDlg::Move(int delta) {
  int i = lvwGroups->ItemIndex(), j = i + delta;
  // Moving past either end does nothing; the selection follows the moved group.
  if (i < 0 || j < 0 || j >= lvwGroups->Items().Count()) return;
  lvwGroups->Items().Exchange(i, j);
  lvwGroups->SetItemIndex(j);
  lvwGroups->SetFocus();
}

bool TfFontGroupDlg::Save() {
  // An open edit is accepted first, so its text is part of what is saved.
  EndEdit(true);
  // A failed write, or a groups file that is not there, was reported: the dialog stays open with the
  // user's changes, for another try or Cancel.
  return SaveFontGroups(lvwGroups->Items());
}
