/*
 * Builds and runs the colour picker window on Win32. The constructor lays out every control by
 * hand, routes the events of all three colour views into SelectColorRec, and restores the
 * remembered set and list or grid choice, which the destructor saves back. SelectColorRec is where
 * every choice lands: it stores selected_ and mirrors it into the track bars, hex edits, decimal
 * labels and swatch, with settingTracks_ and typingHex_ keeping the controls' own change events
 * from feeding back. Moves go out through OnPreview, while OKClick and CancelClick switch the
 * dropper off, report through OnPicked or OnCancelled and hide. Custom colours sit under one
 * registry key, rewritten whole on every add or remove.
 */
#include "app/pickers/ColorPicker.h"

#include <windows.h>

#include "classlib/WinGuards.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/pickers/ColorSets.h"
#include "app/widgets/FormParts.h"
#include "classlib/Application.h"
#include "classlib/Dialogs.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"
#include "core/SysColors.h"
#include "core/SysHelpers.h"

using namespace colorsets;

namespace {

// Owns the one shared picker handed out by ColorPicker; FreeColorPicker destroys it.
std::unique_ptr<TfColorPicker> g_colorPicker_picker;

// Two uppercase hex digits of the low byte, e.g. 171 (0xAB) gives "AB"; bits above the low eight
// are masked off.
std::string Hex2(int v) {
  static const char* digits = "0123456789ABCDEF";
  return {digits[(v >> 4) & 15], digits[v & 15]};
}

// Reads one channel from an edit: trims spaces and tabs, drops one leading '#', parses base 16 and
// clamps to 0..255. Empty text gives 0, and so does text with anything left after the digits, e.g.
// "1g" gives 0 while "1F" gives 31.
int ParseHexComponent(std::string text) {
  size_t b = text.find_first_not_of(" \t"), e = text.find_last_not_of(" \t");
  // When b is npos the text is all blanks; otherwise e is found too and b..e is taken inclusively.
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.empty()) return 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 16);
  if (*end != '\0') return 0;  // not hexadecimal: counts as 0
  // Longer input such as "1FF" (511) is clamped to 255.
  return static_cast<int>(std::clamp(v, 0L, 255L));
}

// Box sizes of the sets 0..5 (width x height).
const int kBoxSizes[6][2] = {{28, 26}, {16, 16}, {13, 12}, {28, 26}, {13, 10}, {28, 26}};

// The key under HKEY_CURRENT_USER that holds the picker's custom colours, below the program's
// settings key.
std::string CustomKey() { return SettingsBaseKey() + "\\PickerCustomColors"; }

}  // namespace

TfColorPicker* ColorPicker(bool reset) { return SharedPicker(g_colorPicker_picker, reset); }

void FreeColorPicker() { g_colorPicker_picker.reset(); }

// A system colour keeps its name, so the text follows the system; every other colour, named or
// not, is written from its value.
std::string PickedColorText(const TkqColorRec& rec) {
  if (IsSystemColor(rec.Name)) return rec.Name;
  return ColorToCssText(rec.Value);
}

// Controls are built and wired first; the settings are read and ApplyColorSet runs last, once
// every control it shows or hides exists.
TfColorPicker::TfColorPicker(TComponent* owner) : TForm(owner) {
  SetCaption(LoadResString(61530));
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
  KeyPreview = true;
  SetShowHint(true);
  SetColor(clBtnFace);
  SetClientSize(300, 330);

  // Top row: the Windows dialog, list or grid, the set, the eye dropper.
  spdColorDlg = Place<TButton>(this, this, 6, 6, 24, 22);
  spdColorDlg->SetCaption("...");
  spdColorDlg->SetHint(LoadResString(61531));
  spdColorList = Place<TButton>(this, this, 32, 6, 24, 22);
  spdColorList->SetCaption("=");
  spdColorList->SetHint(LoadResString(61532));
  cboColorSet = Place<TComboBox>(this, this, 60, 6, 196, 22);
  cboColorSet->SetStyle(TComboBoxStyle::csOwnerDrawFixed);
  cboColorSet->DropDownCount = 7;
  // Seven items, one per set index: 0..5 the colour sets, 6 the RGB entry.
  for (int id = 61533; id <= 61539; ++id) cboColorSet->Items().Add(LoadResString(id));
  pnlEyeDrop = Place<TPanel>(this, this, 262, 4, 30, 26);
  pnlEyeDrop->SetCaption("+");
  pnlEyeDrop->SetHint(LoadResString(61540));

  // The grid, the list and the RGB panel share one rectangle; ApplyColorSet keeps just one of them
  // visible.
  kqColorChooser = Place<TkqColorChooser>(this, this, 6, 36, 288, 170);
  kqColorList = Place<TkqCssColorList>(this, this, 6, 36, 288, 170);
  kqColorList->Hide();

  pnlRGB = Place<TPanel>(this, this, 6, 36, 288, 170);
  pnlRGB->SetBevelOuter(TBevelCut::bvLowered);
  pnlRGB->Hide();
  const char* names[3] = {"R", "G", "B"};
  TTrackBar** tracks[3] = {&trkRed, &trkGreen, &trkBlue};
  TEdit** edits[3] = {&txtRValue, &txtGValue, &txtBValue};
  TLabel** decs[3] = {&lblRDec, &lblGDec, &lblBDec};
  // One row per channel, 50 pixels apart: the track bars sit at tops 10, 60 and 110.
  for (int i = 0; i < 3; ++i) {
    auto* l = Place<TLabel>(pnlRGB, this, 8, 18 + i * 50, 14, 14);
    l->SetCaption(names[i]);
    *tracks[i] = Place<TTrackBar>(pnlRGB, this, 22, 10 + i * 50, 160, 30);
    (*tracks[i])->SetRange(0, 255);
    (*tracks[i])->PageSize = 16;
    (*tracks[i])->Frequency = 16;
    (*tracks[i])->OnChange = [this](TObject*) { TrackChanged(); };
    *edits[i] = Place<TEdit>(pnlRGB, this, 190, 14 + i * 50, 32, 21);
    (*edits[i])->SetMaxLength(2);
    (*edits[i])->SetCharCase(TEditCharCase::ecUpperCase);
    (*edits[i])->OnKeyPress = [](TObject*, char& key) {
      // Backspace and hex digits pass, lowercase letters uppercased; any other key is swallowed by
      // setting it to 0.
      char up = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
      if (key == '\b' || (up >= '0' && up <= '9') || (up >= 'A' && up <= 'F')) key = up;
      else key = 0;
    };
    (*edits[i])->OnChange = [this](TObject*) {
      // Skipped while SelectColorRec writes the edits itself, else each of its SetText calls would
      // re-parse and reselect mid-update.
      if (!settingTracks_) HexChanged();
    };
    TEdit* edit = *edits[i];
    (*edits[i])->OnExit = [edit](TObject*) {
      // A single digit is padded on leaving, "A" becoming "0A"; the value stays 10, as
      // ParseHexComponent reads both alike.
      if (edit->Text().size() == 1) edit->SetText("0" + edit->Text());
    };
    *decs[i] = Place<TLabel>(pnlRGB, this, 230, 18 + i * 50, 50, 14);
  }

  // Custom colours and the selected colour.
  pnlCustom = Place<TPanel>(this, this, 6, 210, 288, 80);
  pnlCustom->SetBevelOuter(TBevelCut::bvNone);
  kqCustomColorChooser = Place<TkqColorChooser>(pnlCustom, this, 0, 0, 230, 34);
  kqCustomColorChooser->SetListType(kqclCustomColors);
  kqCustomColorChooser->SetBackgroundColor(clBtnFace);
  btnAddCustom = Place<TButton>(pnlCustom, this, 236, 0, 24, 22);
  btnAddCustom->SetCaption("+");
  btnAddCustom->SetHint(LoadResString(61541));
  btnRemoveCustom = Place<TButton>(pnlCustom, this, 262, 0, 24, 22);
  btnRemoveCustom->SetCaption("-");
  btnRemoveCustom->SetHint(LoadResString(61542));
  shpSelectedColor = Place<TPanel>(pnlCustom, this, 0, 40, 288, 34);
  shpSelectedColor->SetBevelOuter(TBevelCut::bvLowered);
  lblSelectedColor = Place<TLabel>(shpSelectedColor, this, 8, 10, 270, 16);
  lblSelectedColor->Transparent = true;
  lblSelectedColor->SetCaption("");

  PlaceOkCancel(this, this, 138, 298, 75, 24, 6, btnOK, btnCancel, false);

  mnuCustomColors = new TkqCustomColorMenu(this);
  kqColorList->SetPopupMenu(mnuCustomColors);
  kqColorChooser->SetPopupMenu(mnuCustomColors);
  // Called here so the dropper's cursor is registered with the screen before the dropper first
  // switches on.
  EyeDropperCursor();
  tmrEyeDrop = new TTimer(this);
  // While the dropper is on, the pixel under the pointer is sampled every 200 ms.
  tmrEyeDrop->SetInterval(200);
  tmrEyeDrop->SetEnabled(false);
  tmrEyeDrop->SetOnTimer([this](TObject*) { EyeDropTick(); });

  // The views report alike: a colour chosen, moved to (a preview), or double-clicked (OK).
  auto wire = [this](auto* view) {
    // A click selects; a move through the colours also previews; a double-click selects and
    // confirms as OK.
    view->OnColorSelected = [this](TObject*, const TkqColorRec& c) { SelectColorRec(c); };
    view->OnColorSelectionChange = [this](TObject*, const TkqColorRec& c) {
      SelectColorRec(c);
      if (OnPreview) OnPreview(this, selected_);
    };
    view->OnColorDblClick = [this](TObject*, const TkqColorRec& c) {
      SelectColorRec(c);
      OKClick();
    };
  };
  wire(kqColorChooser);
  wire(kqColorList);
  wire(kqCustomColorChooser);
  kqColorChooser->QuickSelect = false;

  cboColorSet->OnDrawItem = [this](TWinControl*, int index, TRect r, TOwnerDrawState s) { DrawSetItem(index, r, s); };
  cboColorSet->OnChange = [this](TObject*) { ApplyColorSet(); };
  spdColorList->OnClick = [this](TObject*) { SetShowList(!showList_); };
  spdColorDlg->OnClick = [this](TObject*) { WindowsColorDialog(); };
  // Press and release both toggle: pressed on the dropper, dragged out over the screen and let go,
  // the pixel under the pointer is the one picked. The dropper keeps the mouse while the button is
  // down, so the release comes back to it wherever it happens.
  pnlEyeDrop->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { SetEyeDropper(!eyeDropOn_); };
  pnlEyeDrop->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
    // Traced from off: the press turns the dropper on, and the release samples once more at the
    // release point and then turns it off, so the pixel where the button is let go is the one
    // kept.
    if (eyeDropOn_) EyeDropTick();
    SetEyeDropper(!eyeDropOn_);
  };
  btnAddCustom->OnClick = [this](TObject*) { AddCustomColor(); };
  btnRemoveCustom->OnClick = [this](TObject*) { RemoveCustomColor(); };
  btnOK->OnClick = [this](TObject*) { OKClick(); };
  btnCancel->OnClick = [this](TObject*) { CancelClick(); };

  // A stored set outside the combo's items, e.g. 9 of 7, falls back to set 0.
  showList_ = GetSetting(sidColorPickShowLists).AsBool();
  LoadCustomColors();
  int set = GetSetting(sidColorPickColorSet).AsInt();
  if (set < 0 || set >= cboColorSet->Items().Count()) set = 0;
  cboColorSet->SetItemIndex(set);
  ApplyColorSet();
}

// The dropper goes off first so the screen cursor is put back; then the set and view mode are
// stored for the next start.
TfColorPicker::~TfColorPicker() {
  SetEyeDropper(false);
  SetSetting(sidColorPickColorSet, ColorSet());
  SetSetting(sidColorPickShowLists, showList_);
}

void TfColorPicker::CreateParams(TCreateParams& p) {
  TForm::CreateParams(p);
  // A tool window that stays above other windows.
  p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_WINDOWEDGE;
}

void TfColorPicker::SetDefinition(TkqStyleDefinition* definition) {
  definition_ = definition;
  cboColorSet->Invalidate();
}

int TfColorPicker::ColorSet() const { return const_cast<TComboBox*>(cboColorSet)->ItemIndex(); }

void TfColorPicker::SetColorSet(int index) {
  cboColorSet->SetItemIndex(index);
  ApplyColorSet();
}

void TfColorPicker::ApplyColorSet() {
  // No selection (-1) counts as set 0. Set 6 hides both views, shows the RGB panel and disables
  // the list button. Any other set takes its box size from kBoxSizes, e.g. set 2 gets 13 x 12
  // boxes, and both views get the same list type so toggling list and grid keeps the set.
  int set = std::max(0, ColorSet());
  spdColorList->SetEnabled(set != 6);
  if (set == 6) {
    kqColorChooser->Hide();
    kqColorList->Hide();
    pnlRGB->Show();
    return;
  }
  pnlRGB->Hide();
  kqColorChooser->SetBoxWidth(kBoxSizes[set][0]);
  kqColorChooser->SetBoxHeight(kBoxSizes[set][1]);
  // The set index is cast straight to the list type, so the combo's order 0..5 has to match that
  // type's order.
  kqColorChooser->SetListType(static_cast<TkqCssColorListType>(set));
  kqColorList->SetListType(static_cast<TkqCssColorListType>(set));
  kqColorList->SetVisible(showList_);
  kqColorChooser->SetVisible(!showList_);
}

void TfColorPicker::SetShowList(bool list) {
  showList_ = list;
  ApplyColorSet();
}

// Owner-draws one set name: the background by selection state, then the text, then a red bold "!"
// after it when the active definition refuses the set, index 3 without system colours or index 1
// without named colours.
void TfColorPicker::DrawSetItem(int index, TRect r, TOwnerDrawState state) {
  TCanvas& c = cboColorSet->Canvas();
  bool selected = (state & odSelected) != 0;
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(selected ? clHighlight : clWindow);
  c.FillRect(r);
  // An index outside the items, e.g. -1 with nothing selected, gets only the background.
  if (index < 0 || index >= cboColorSet->Items().Count()) return;
  c.Font().Assign(cboColorSet->Font());
  c.Font().SetColor(selected ? clHighlightText : clWindowText);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  std::string text = " " + cboColorSet->Items().Get(index);
  // Centres the text vertically: a row 20 high with text 14 high puts it 3 pixels below the top.
  int y = r.Top + (r.Height() - c.TextHeight("W")) / 2;
  c.TextOut(r.Left + 2, y, text);
  // Sets the active definition does not allow are marked.
  bool refused = definition_ && ((index == 3 && !definition_->SystemColors) || (index == 1 && !definition_->NamedColors));
  if (refused) {
    int x = r.Left + 4 + c.TextWidth(text + " ");
    c.Font().SetColor(clRed);
    c.Font().SetStyle(fsBold);
    c.TextOut(x, y, "!");
  }
}

void TfColorPicker::SelectColor(TColor color) { SelectColorRec({ColorToColorName(color), color}); }

// System colours take their value from their name again. The channels come from the resolved
// colour, red in the low byte: 0x00336699 gives r 0x99, g 0x66, b 0x33, while the swatch keeps the
// unresolved value.
void TfColorPicker::SelectColorRec(const TkqColorRec& rec) {
  selected_ = rec;
  if (IsSystemColor(rec.Name)) selected_.Value = ColorNameToColor(rec.Name);
  TColor rgb = ResolveSysColor(selected_.Value);
  shpSelectedColor->SetColor(selected_.Value);
  int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  // SetPosition and SetText fire change events; settingTracks_ makes TrackChanged and the edits'
  // OnChange return early until the controls all agree.
  settingTracks_ = true;
  trkRed->SetPosition(r);
  trkGreen->SetPosition(g);
  trkBlue->SetPosition(b);
  // While the change comes from typing, the edits are left as typed, so a half-typed "F" is not
  // turned into "0F" under the caret.
  if (!typingHex_) {
    txtRValue->SetText(Hex2(r));
    txtGValue->SetText(Hex2(g));
    txtBValue->SetText(Hex2(b));
  }
  settingTracks_ = false;
  lblRDec->SetCaption("(" + std::to_string(r) + ")");
  lblGDec->SetCaption("(" + std::to_string(g) + ")");
  lblBDec->SetCaption("(" + std::to_string(b) + ")");
  std::string text;
  // The label shows a system colour by name, any other as "#RRGGBB" with its name in brackets when
  // it has one.
  if (IsSystemColor(selected_.Name)) {
    text = selected_.Name;
  } else {
    text = HexText(selected_.Value);
    if (!selected_.Name.empty()) text += " (" + selected_.Name + ")";
  }
  lblSelectedColor->SetCaption(text);
  // The label's text colour is chosen for contrast: white on colours with luminance below 110,
  // black otherwise.
  lblSelectedColor->Font().SetColor(ColorLuminance(selected_.Value) < 110 ? clWhite : clBlack);
  lblSelectedColor->Invalidate();
}

void TfColorPicker::TrackChanged() {
  if (settingTracks_) return;
  // The name is looked up from the value, so track positions that hit a named colour show that
  // name.
  TColor c = RGBColor(trkRed->Position(), trkGreen->Position(), trkBlue->Position());
  SelectColorRec({ColorToColorName(c), c});
}

void TfColorPicker::HexChanged() {
  int r = ParseHexComponent(txtRValue->Text()), g = ParseHexComponent(txtGValue->Text()),
      b = ParseHexComponent(txtBValue->Text());
  TColor c = RGBColor(r, g, b);
  // typingHex_ brackets the call so the tracks follow the typed value while the edits are left
  // alone.
  typingHex_ = true;
  SelectColorRec({ColorToColorName(c), c});
  typingHex_ = false;
}

// ---- The views' popup menu ----

const char* const TkqCustomColorMenu::EntryCaption = "Add to &Custom Colors";

TkqCustomColorMenu::TkqCustomColorMenu(TfColorPicker* picker) : TPopupMenuBase(picker), picker_(picker) {}

// A native one-entry menu is built for each popup; TPM_RETURNCMD makes TrackPopupMenu return the
// chosen id, 1 for the entry and 0 when dismissed, and the menu is destroyed before acting on it.
void TkqCustomColorMenu::Popup(int x, int y) {
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 1, EntryCaption);
  // The picker's handle is passed only when it already exists.
  HWND owner = picker_->HandleAllocated() ? picker_->Handle() : nullptr;
  UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
  DestroyMenu(menu);
  if (chosen == 1) AddSelected();
}

void TkqCustomColorMenu::AddSelected() { picker_->AddCustomColor(); }

// Resolved once for the program: the cursor resource is loaded from the executable and registered
// as crEyeDropper; if it is missing or there is no Screen yet, the cross cursor is kept instead.
TCursor TfColorPicker::EyeDropperCursor() {
  static const TCursor id = [] {
    HCURSOR own = LoadCursorA(GetModuleHandleA(nullptr), "IDC_EYE_DROPPER");
    if (!own || !Screen) return crCross;
    Screen->SetCursors(crEyeDropper, own);
    return crEyeDropper;
  }();
  return id;
}

void TfColorPicker::SetEyeDropper(bool on) {
  eyeDropOn_ = on;
  if (tmrEyeDrop) tmrEyeDrop->SetEnabled(on);
  // The panel looks pressed while the dropper is on.
  pnlEyeDrop->SetBevelOuter(on ? TBevelCut::bvLowered : TBevelCut::bvRaised);
  if (Screen) Screen->SetCursor(on ? EyeDropperCursor() : crDefault);
}

void TfColorPicker::EyeDropTick() {
  // Timer ticks after the dropper is switched off do nothing.
  if (!eyeDropOn_) return;
  POINT p;
  GetCursorPos(&p);
  // One pixel of the screen, copied out (reading the screen's context directly is not reliable on
  // every display driver).
  TBitmap pixel;
  pixel.SetSize(1, 1);
  // If the copy fails the current selection stays as it is.
  BOOL copied = BitBlt(pixel.Canvas().Handle(), 0, 0, 1, 1, TWindowDC(nullptr), p.x, p.y, SRCCOPY);
  if (!copied) return;
  // Makes sure the batched BitBlt has finished before the bitmap's bits are read.
  GdiFlush();
  uint32_t rgb = pixel.Bits()[0] & 0xFFFFFF;  // 0x00RRGGBB
  // The pixel's channels are in 0x00RRGGBB order, the reverse of TColor's, so they are split and
  // rebuilt through RGBColor.
  TColor color = RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  SelectColorRec({ColorToColorName(color), color});
  if (OnPreview) OnPreview(this, selected_);
}

// Clears first, so a missing key leaves no custom colours. Each value's name is the colour number
// in decimal and its data the colour's name; enumeration stops at the end or after 24 colours.
void TfColorPicker::LoadCustomColors() {
  kqCustomColorChooser->ClearColors();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, CustomKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  TkqColorRecArray colors;
  char name[64], data[256];
  for (DWORD i = 0; colors.size() < static_cast<size_t>(kMaxCustomColors); ++i) {
    // dataLen is one short of the buffer so the terminator written below always fits.
    DWORD nameLen = sizeof name, dataLen = sizeof data - 1, type = 0;
    LONG rc = RegEnumValueA(key, i, name, &nameLen, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLen);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // An entry that fails to read is skipped and enumeration goes on with the next index.
    if (rc != ERROR_SUCCESS) continue;
    char* end = nullptr;
    long long v = std::strtoll(name, &end, 10);
    // Names that are not a whole decimal number, e.g. "12x" or an empty name, are skipped.
    if (*end != '\0' || end == name) continue;  // not a colour: left alone
    // String data is cut at its length; any other type gives an empty name.
    data[type == REG_SZ ? std::min<DWORD>(dataLen, sizeof data - 1) : 0] = '\0';
    colors.push_back({data, static_cast<TColor>(v)});
  }
  RegCloseKey(key);
  kqCustomColorChooser->AddColors(colors);
}

// Deletes the whole key and rewrites every colour in the chooser's order, the value name being the
// decimal value and the data the name with its terminator. If the key cannot be created, nothing
// is written.
void TfColorPicker::SaveCustomColors() {
  RegDeleteTreeA(HKEY_CURRENT_USER, CustomKey().c_str());
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, CustomKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (const TkqColorRec& c : kqCustomColorChooser->Colors()) {
    std::string name = std::to_string(c.Value);
    RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(c.Name.c_str()),
                   static_cast<DWORD>(c.Name.size() + 1));
  }
  RegCloseKey(key);
}

void TfColorPicker::AddCustomColor() {
  // One value per colour: a colour already there is selected, not stored a second time (it would
  // silently replace the first at the next start).
  const TkqColorRecArray& colors = kqCustomColorChooser->Colors();
  for (size_t i = 0; i < colors.size(); ++i)
    if (colors[i].Value == selected_.Value) {
      kqCustomColorChooser->SelectIndex(static_cast<int>(i));
      return;
    }
  if (kqCustomColorChooser->ColorCount() >= kMaxCustomColors) {
    // inOwnDialog_ keeps Deactivate from taking the message box's focus as a cancel.
    inOwnDialog_ = true;
    MsgBox(FmtLoadStr(61543, {kMaxCustomColors}), Caption(), mb::OK | mb::IconInformation);
    inOwnDialog_ = false;
    return;
  }
  kqCustomColorChooser->AddColor(selected_);
  SaveCustomColors();
}

void TfColorPicker::RemoveCustomColor() {
  int i = kqCustomColorChooser->SelectedIndex();
  // With no custom colour selected (-1) nothing happens.
  if (i < 0) return;
  kqCustomColorChooser->DeleteColor(i);
  SaveCustomColors();
}

void TfColorPicker::WindowsColorDialog() {
  // The dialog's own custom colours are kept under a separate key from the picker's list and saved
  // whether or not the user confirms.
  TColorDialog dlg(nullptr);
  std::string key = SettingsBaseKey() + "\\DlgCustomColors";
  ::LoadCustomColors(key, dlg.CustomColors());
  // The dialog starts at the resolved RGB of the selection, and only on OK is its colour selected,
  // with the name looked up afresh.
  dlg.Color = ResolveSysColor(selected_.Value);
  dlg.Options = cdFullOpen | cdAnyColor;
  inOwnDialog_ = true;
  bool ok = dlg.Execute();
  inOwnDialog_ = false;
  if (ok) SelectColor(dlg.Color);
  ::SaveCustomColors(key, dlg.CustomColors());
}

void TfColorPicker::OKClick() {
  SetEyeDropper(false);
  // OK reports before hiding; the modal result serves the case where the picker was shown modally.
  if (OnPicked) OnPicked(this, selected_);
  Hide();
  SetModalResult(mrOk);
}

void TfColorPicker::CancelClick() {
  SetEyeDropper(false);
  // The cancel is reported only while visible, so cancelling a picker already hidden reports
  // nothing.
  if (Visible() && OnCancelled) OnCancelled(this, selected_);
  Hide();
  SetModalResult(mrCancel);
}

void TfColorPicker::Activate() {
  TForm::Activate();
  // In list mode the list takes the focus and, if nothing is selected, its first item, so the
  // keyboard works at once.
  if (showList_ && kqColorList->Visible()) {
    kqColorList->SetFocus();
    if (kqColorList->ItemIndex() < 0 && kqColorList->Items().Count() > 0) kqColorList->SetItemIndex(0);
  }
}

void TfColorPicker::Deactivate() {
  TForm::Deactivate();
  // Leaving the picker (not for its own dialogs) is a cancel.
  if (!inOwnDialog_ && !Modal() && Visible()) CancelClick();
}

void TfColorPicker::DoHide() {
  // The dropper never outlives the window.
  SetEyeDropper(false);
  TForm::DoHide();
}
