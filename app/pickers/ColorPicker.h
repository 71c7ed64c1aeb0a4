// TfColorPicker: the colour picker tool window. Seven colour sets shown as a grid of boxes or as a
// list, free RGB entry, up to 24 custom colours kept in the registry, an eye dropper that picks any
// screen pixel, and the Windows colour dialog. It reports a preview while the user moves through
// colours, and the final choice or a cancel.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/pickers/ColorControls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "classlib/TrackBar.h"

class TkqStyleDefinition;
class TfColorPicker;
class TkqCustomColorMenu;

using TkqColorPickerEvent = std::function<void(TfColorPicker* Picker, const TkqColorRec& Color)>;

// The program's id of the eye dropper's cursor.
constexpr TCursor crEyeDropper = 1201;

class TfColorPicker : public TForm {
public:
  explicit TfColorPicker(TComponent* owner);
  ~TfColorPicker() override;

  // The active definition (not owned): marks the sets it does not allow.
  void SetDefinition(TkqStyleDefinition* definition);
  void SelectColorRec(const TkqColorRec& rec);
  // The name is looked up among the named colours.
  void SelectColor(TColor color);
  const TkqColorRec& PickedColor() const { return selected_; }
  // The colour set shown: 0..5 the sets, 6 RGB entry.
  int ColorSet() const;
  void SetColorSet(int index);
  bool ShowingList() const { return showList_; }
  void SetShowList(bool list);
  bool EyeDropperOn() const { return eyeDropOn_; }
  // The screen cursor while the dropper is on: the program's "IDC_EYE_DROPPER".
  static TCursor EyeDropperCursor();
  void SetEyeDropper(bool on);
  void AddCustomColor();
  void RemoveCustomColor();
  void OKClick();
  void CancelClick();

  TkqColorPickerEvent OnPicked, OnPreview, OnCancelled;

  TComboBox* cboColorSet;
  TButton *spdColorDlg, *spdColorList;
  TPanel* pnlEyeDrop;
  TkqColorChooser* kqColorChooser;
  TkqCssColorList* kqColorList;
  TPanel* pnlRGB;
  TTrackBar *trkRed, *trkGreen, *trkBlue;
  TEdit *txtRValue, *txtGValue, *txtBValue;
  TLabel *lblRDec, *lblGDec, *lblBDec;
  TPanel* pnlCustom;
  TkqColorChooser* kqCustomColorChooser;
  TButton *btnAddCustom, *btnRemoveCustom;
  TPanel* shpSelectedColor;
  TLabel* lblSelectedColor;
  TButton *btnOK, *btnCancel;
  TTimer* tmrEyeDrop;
  TkqCustomColorMenu* mnuCustomColors;

  static const int kMaxCustomColors = 24;

protected:
  void CreateParams(TCreateParams& params) override;
  void Activate() override;
  void Deactivate() override;
  void DoHide() override;

private:
  void ApplyColorSet();
  void HexChanged();
  void TrackChanged();
  void LoadCustomColors();
  void SaveCustomColors();
  void WindowsColorDialog();
  void EyeDropTick();
  void DrawSetItem(int index, TRect rect, TOwnerDrawState state);
  TkqStyleDefinition* definition_ = nullptr;
  TkqColorRec selected_{"", 0};
  bool settingTracks_ = false, typingHex_ = false;
  bool eyeDropOn_ = false, showList_ = false;
  bool inOwnDialog_ = false;
};

// The popup menu of the picker's colour views: its one entry, "Add to &Custom Colors", keeps the
// selected colour as the add button does.
class TkqCustomColorMenu : public TPopupMenuBase {
public:
  explicit TkqCustomColorMenu(TfColorPicker* picker);
  void Popup(int x, int y) override;
  // The entry, as its click does.
  void AddSelected();
  static const char* const EntryCaption;

private:
  TfColorPicker* picker_;
};

// The one shared picker, made on first use; reset clears its three handlers.
TfColorPicker* ColorPicker(bool reset);
// Frees the shared picker (at the program's end).
void FreeColorPicker();
// The value text of a picked colour: a system colour's name, else the colour's CSS text in the form
// the settings ask for.
std::string PickedColorText(const TkqColorRec& rec);
