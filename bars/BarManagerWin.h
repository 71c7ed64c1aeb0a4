// The bar manager on its form: the owner-form check, the bar font (the system menu font by default)
// and caption font, the brushes made from system colours, the shared hint window and the hint timers.
#pragma once
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bars/BarManager.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/ImgList.h"

class TgxBarManager;
class TgxDockControl;
class TgxBarPopupMenu;
class TWinControl;

class TgxBarPopupMenuLink;
class TgxBarItemControl;
// Fired after each menu entry is drawn: Sender is the manager, ParentMenuCaption the caption of the
// entry that opened the menu (empty for a popup menu), ARect the entry in the menu's client area.
using TkqxPaintSubMenuItemEvent = std::function<void(TObject* Sender, const std::string& ParentMenuCaption,
                                                     TgxBarItemControl* SubMenuItem, TCanvas& MenuCanvas, TRect& ARect)>;
// X, Y in the control's client coordinates; a handler may move the point or refuse the menu.
using TgxBarPopupMenuLinkActionEvent =
    std::function<void(TgxBarPopupMenuLink* Sender, int& X, int& Y, bool ClickedByMouse, bool& AllowPopup)>;

// Binds a bar popup menu to a control of the manager's form as its context menu: a right click on the
// control, the Apps key or Shift+F10 while it has the focus opens it.
class TgxBarPopupMenuLink {
public:
  explicit TgxBarPopupMenuLink(TgxBarManager& manager) : manager_(manager) {}
  TWinControl* Control() const { return control_; }
  // A control of another form is refused (stays nil).
  void SetControl(TWinControl* control);
  TgxBarPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TgxBarPopupMenu* menu);
  TgxBarPopupMenuLinkActionEvent OnAction;
  void Assign(const TgxBarPopupMenuLink& source);
  // Shows the menu for the window at a screen point, or (-1, -1) from the keyboard: at the caret, else
  // at the window's top-left corner. True when the menu was allowed to show.
  bool ShowPopupMenuLink(HWND window, TPoint screenPoint);
  // The two halves of it: asks OnAction whether the menu may show (the point, in the window's
  // client coordinates, as the handler left it), and shows it there.
  bool AskPopup(HWND window, TPoint screenPoint, TPoint& clientPoint);
  void PopupAt(HWND window, TPoint clientPoint);

private:
  friend class TgxBarManager;
  TgxBarManager& manager_;
  TWinControl* control_ = nullptr;
  TgxBarPopupMenu* popupMenu_ = nullptr;
};

// The one tool-tip window of the bars, shared by every manager.
class TgxBarHintWindow : public TCustomControl {
public:
  explicit TgxBarHintWindow(TComponent* owner);
  // Shows the text at the point (word-wrapped within the work area), topmost, without activation.
  void ShowHintText(TPoint at, const std::string& text, TgxBarManager* manager);
  void HideHint();
  bool HintShowing() const;
  const std::string& HintText() const { return text_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;

private:
  std::string text_;
};
TgxBarHintWindow* BarHintWindow();

// Shows help for a bar entry: its help context; as a pop-up at the point when the form carries the
// help button in its caption, else the program's help opened at the context. The class library has no
// help viewer: the program installs one; without it help requests do nothing. A context of 0 asks
// for the help's contents (the customizing dialog's help button when no context is set).
using TgxBarHelpHandler = std::function<void(int context, bool popup, TPoint point)>;
void SetBarHelpHandler(TgxBarHelpHandler handler);
// Hands a request to the installed handler; false when none is installed.
bool RequestBarHelp(int context, bool popup, TPoint point);

// Registers TgxBarManager for stored forms (done by every manager's constructor).
void RegisterBarManagerClass();
// The manager whose form's window this is (or was, while the window is being destroyed: the form
// has let go of it by then), or none.
TgxBarManager* BarManagerOfFormWindow(HWND window);

class TgxBarManager : public TgxCustomBarManager {
public:
  // The owner must be a form (without one, the application's main form is taken):
  // "TgxBarManager should have as its Owner - TForm (TCustomForm)". A refused manager is never
  // registered anywhere.
  explicit TgxBarManager(TComponent* owner);
  ~TgxBarManager() override;
  TgxBarManager* WindowedManager() override { return this; }

  TCustomForm* OwnerForm() const { return ownerForm_; }
  // The owner form's window as this manager last saw it.
  HWND FormWindow() const { return formWindow_; }
  TFont& Font() { return font_; }
  // With it the font is the system menu font (and follows it).
  bool UseSystemFont() const { return useSystemFont_; }
  void SetUseSystemFont(bool v);
  bool Scaled() const { return scaled_; }
  void SetScaled(bool v);
  HFONT CaptionFont() const { return captionFont_; }
  // The four brushes from system colours and the grey one: 0 face+(10,10,10), 1 face+(0,0,16),
  // 2 face+(-79,-62,-18), 3 highlight+(172,153,104), 4 $808080.
  HBRUSH Brush(int index) const { return brushes_[index]; }
  TColor BrushColor(int index) const { return brushColors_[index]; }
  // Called when the system colours change: the pattern and the brushes are made again.
  void SysColorsChanged();
  // Re-reads the system menu font.
  void SystemFontChanged();

  // The item images (16 pixels), those shown under the mouse, and those of the large-icon mode. A
  // change of a list, or of what it holds, re-lays out and repaints every item that draws from it.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* list);
  TCustomImageList* HotImages() const { return hotImages_; }
  void SetHotImages(TCustomImageList* list);
  TCustomImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* list);
  // The list a glyph is drawn from: the large images in large-icon mode, the hot images for a
  // control under the mouse; each only when it holds the index, else the plain images.
  TCustomImageList* ImagesFor(int imageIndex, bool hot) const;
  TColor ImageListBkColor = clFuchsia;

  TkqxPaintSubMenuItemEvent OnPaintSubMenuItem;

  // The help button of the main menu bar, which the customizing dialog shows too (with the glyph,
  // or its text when there is none).
  bool ShowHelpButton() const { return showHelpButton_; }
  void SetShowHelpButton(bool v);
  const TBitmap& HelpButtonGlyph() const { return helpButtonGlyph_; }
  void SetHelpButtonGlyph(const TBitmap& glyph);

  // The item control under the mouse in a toolbar window (set by the window); hints are its hints.
  TgxBarItemControl* HintControl = nullptr;
  // Show or hide the hint of the selected item control (or, with no control, of Text).
  void ActivateHint(bool show, const std::string& text = std::string());
  // The text the hint shows for an item control now; empty when none is to be shown.
  std::string HintTextFor(const TgxBarItemControl* control) const;

  void HandleClickException() override;
  // The dock area along an edge of the owner form, made on first use (a child of the form).
  TgxDockControl* EdgeDock(TgxBarDockingStyle style);
  void DockDestroyed(TgxDockControl* dock);
  // The docks the program put on its form for this manager's bars (TgxBarDockControl).
  const std::vector<TgxDockControl*>& PlaceableDocks() const { return placeableDocks_; }
  void AddPlaceableDock(TgxDockControl* dock);
  // Every dock: the edge docks made so far, then the placeable ones.
  std::vector<TgxDockControl*> AllDocks() const;
  bool OwnsDockControl(const TComponent* control) const override;
  // The dock a bar goes into: its DockControl when that is a dock of this manager, else the edge
  // dock of its DockingStyle.
  TgxDockControl* DockOf(const TgxBar* bar);
  // The docks' colour: the system's button face while AutoDockColor is on; setting DockColor turns
  // it off. With SunkenBorder the docks draw a 1-pixel sunken frame. Each change repaints the docks.
  bool AutoDockColor() const { return autoDockColor_; }
  void SetAutoDockColor(bool v);
  TColor DockColor() const { return dockColor_; }
  void SetDockColor(TColor c);
  bool SunkenBorder() const { return sunkenBorder_; }
  void SetSunkenBorder(bool v);
  bool SeparateDockAllows(TComponent* dock, TgxBar* bar) const override;
  // A bar's Font: a copy of the manager's font until the program changes it, which switches the
  // bar's UseOwnFont on; the bar's window takes it at once. Without UseOwnFont the bar follows the
  // manager's font (and with it a new system menu font).
  TFont& BarFont(TgxBar* bar);
  void SetBarUseOwnFont(TgxBar* bar, bool v);
  void RebuildBarControls() override;
  void RefreshCustomizingForm() override;
  void SelectInCustomizingForm(TgxBarItem* item) override;
  // The owner form's messages, seen before the form handles them (the call-window hook).
  void HandleOwnerFormMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  // The stored layout: loaded when the form has been read (Loaded), saved when the form's window
  // goes; in the registry (StoreInRegistry, RegistryPath) and/or an INI file (StoreInIniFile).
  void LoadLayout();
  void SaveLayout();
  // The menu of the toolbars (one checkable entry per bar that may be listed, then whatever
  // OnShowToolbarsPopup adds) at a screen point; a click shows or hides that bar.
  void ShowToolbarsPopup(TPoint at);
  // The context menus of the form's controls.
  int PopupMenuLinkCount() const { return static_cast<int>(popupMenuLinks_.size()); }
  TgxBarPopupMenuLink* PopupMenuLinks(int index) const { return popupMenuLinks_.at(static_cast<size_t>(index)).get(); }
  TgxBarPopupMenuLink* AddPopupMenuLink();
  // The first link of the control whose menu shows ends the search; false when none showed.
  bool ShowForControl(TWinControl* control, HWND window, TPoint screenPoint);
  // The first link of the control whose OnAction lets its menu show, and the point to show it at;
  // none when every link refuses (the click then goes on to the control).
  TgxBarPopupMenuLink* AllowingLinkFor(TWinControl* control, HWND window, TPoint screenPoint, TPoint& clientPoint);
  bool HasPopupMenuLink(const TgxBarPopupMenuLink* link) const;
  // Floating bars left outside the screen (after a display change) come back into the work area.
  void KeepFloatingBarsOnScreen();
  // Closes the open menus of this manager.
  void CloseAllMenus();
  // A help request on the owner form (F1, or the caption's help button and a click on a bar): the
  // context of the item selected in the open menus, else of the entry under the help point.
  void HelpRequested(const HELPINFO& info);
  bool InMenuWindow(HWND window) const;
  // The owner form gains or loses the activation (its own, or as an MDI child inside its frame):
  // floating bars show again, or hide unless the activation stays with a window of this program
  // that is no form (or is the customizing form while customizing). `to` is the window activated.
  void FormActivated();
  void FormDeactivated(HWND to);
  // Floating bars are shown only while this holds: the owner form is visible and in use: customizing,
  // or the active window (a bar window of this manager being active counts as the form), or, for an
  // MDI child, the active child of the active frame.
  bool FloatingBarsMayShow() const;
  // A child of the owner frame was activated, sized or closed: the main menu bar's end buttons
  // (those of a maximized child) are measured and drawn anew.
  void MDIChildChanged();

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void UpdateLockChanged(bool lock) override;
  void CustomizingModeChanged() override;
  void DesignModeChanged() override;
  void Loaded() override;
  void PublishProperties(TFiler& Filer) override;
  void PublishBarFont(TFiler& Filer, TgxBar& bar) override;
  // Its font goes with it: a bar made later at the same address starts from the manager's font.
  void BarGoing(TgxBar* bar) override { barFonts_.erase(bar); }
  // "DockControlHeights": the widths of the left and right edge docks, then the heights of the top
  // and bottom ones.
  void DefineProperties(TFiler& Filer) override;

private:
  enum class TgxImageListKind { ikImages, ikHot, ikLarge };
  void SetImageList(TCustomImageList*& slot, TChangeLink& link, TCustomImageList* list, TgxImageListKind kind);
  void ImageListChanged(TgxImageListKind kind);
  TCustomImageList *images_ = nullptr, *hotImages_ = nullptr, *largeImages_ = nullptr;
  TChangeLink imagesLink_, hotImagesLink_, largeImagesLink_;

  // One handler per owner-form message that needs more than a line.
  void OwnerPosChanging(const WINDOWPOS& pos);
  void OwnerPosChanged(const WINDOWPOS& pos);
  void OwnerActivate(WPARAM wParam, LPARAM lParam);
  void OwnerSysCommand(UINT command);
  void OwnerAppDeactivated();
  void OwnerWindowGoing();
  void OwnerWindowMade();
  // The customizing dialog and the sub-menu editor of this manager follow the form on and off screen.
  void ShowCustomizingWindows(bool show);
  TgxDockControl* docks_[5] = {};
  std::vector<TgxDockControl*> placeableDocks_;
  std::map<const TgxBar*, std::unique_ptr<TFont>> barFonts_;
  bool copyingBarFont_ = false;
  // Makes a bar's font a copy of the manager's (colour included) without it counting as the
  // program's change.
  void CopyManagerFont(TFont& font);
  // The bar's font becomes the manager's again, and its window takes it.
  void ResetBarFont(TgxBar* bar);
  // The manager's font reaches the bars without a font of their own, and every toolbar on screen.
  void FontToBars();
  // The bar's window takes its font.
  void BarFontChanged(TgxBar* bar);
  bool autoDockColor_ = true, sunkenBorder_ = false;
  TColor dockColor_ = clBtnFace;
  // Floating bars hidden because the form's window went while the form lives on (it is being made
  // again): shown again, last first, when the new window is made.
  std::vector<TgxBar*> hiddenWithWindow_;
  std::vector<std::unique_ptr<TgxBarPopupMenuLink>> popupMenuLinks_;
  // What a form being read names: the image lists and the controls and menus of the popup-menu
  // links, found on the form when it has been read.
  struct TStoredNames {
    std::string Images, HotImages, LargeImages;
    bool HasPopupMenuLinks = false;
    std::vector<std::pair<std::string, std::string>> PopupMenuLinks;  // control, popup menu
  } storedNames_;
  void ResolveStoredNames();
  static TComponent* CheckedOwner(TComponent* owner);
  void MakeBrushes();
  void FreeBrushes();
  void FontChanged();
  void ApplyFont();
  void ReadSystemFont();
  TCustomForm* ownerForm_ = nullptr;
  HWND formWindow_ = nullptr;
  TFont font_;
  TBitmap helpButtonGlyph_;
  bool showHelpButton_ = false;
  bool useSystemFont_ = false, scaled_ = true, assigningFont_ = false, inActivation_ = false;
  HFONT captionFont_ = nullptr;
  // The hint window is one for all managers: each holds it, and the last to go frees it.
  std::shared_ptr<TgxBarHintWindow> hintWindow_;
  HBRUSH brushes_[5] = {};
  TColor brushColors_[5] = {};
};

// The windowed manager a manager is, or nil (nil for none).
inline TgxBarManager* WindowedManagerOf(TgxCustomBarManager* manager) {
  return manager ? manager->WindowedManager() : nullptr;
}
