// The seam between the bar models and their windows. The models (items, links, bars, popup menus)
// are windowless; a link list that is on screen has a bar window (TgxBarControlView, implemented by
// the toolbar and drop-down menu windows) and each of its shown links an item control, a plain
// object that the window lays out, paints and feeds with input. The models tell views of changes
// through these interfaces; the views never outlive what they show.
#pragma once
#include <functional>

#include "bars/BarTypes.h"
#include "classlib/Dependants.h"
#include "classlib/Object.h"
#include "classlib/Types.h"

class TgxBarItemLink;
class TgxBarItemLinks;
class TgxBarItemControl;
class TgxCustomBarManager;
class TCustomgxBarControl;
class TgxBarControl;
class TgxBarSubMenuControl;

// Private messages of the bar windows: a re-layout request and a request to close the chain of open
// menus are two different messages.
constexpr unsigned WM_GXBAR_RELAYOUT = 0x0400 + 1;
constexpr unsigned WM_GXBAR_CLOSECHAIN = 0x0400 + 2;

enum class TgxBarViewKind { Toolbar, SubMenu };

class TgxBarControlView {
public:
  // The windows tell their dependants when they start to go; this is the last word.
  virtual ~TgxBarControlView() { dependants_.TellGone(); }
  // What holds a pointer to the window across a call that may free it (see TWatch).
  TDependants& Dependants() { return dependants_; }
  virtual TgxBarViewKind ViewKind() const = 0;
  // The window that is this view (every view of the windowed layer is one).
  virtual TCustomgxBarControl* BarWindow() { return nullptr; }
  // The window as a toolbar (the window of a bar) or as a drop-down menu; nil when it is the other.
  virtual TgxBarControl* AsToolbar() { return nullptr; }
  virtual TgxBarSubMenuControl* AsSubMenu() { return nullptr; }
  virtual TgxBarItemLinks* ViewLinks() const = 0;
  // The manager the window works for (a sub-menu opened from a link: that link's manager).
  virtual TgxCustomBarManager* ViewManager() const = 0;
  // Lay the entries out again now; a posted request does it later (WM_GXBAR_RELAYOUT).
  virtual void Relayout() = 0;
  virtual void PostRelayout() = 0;
  // The frame (border, size grip) is to be recalculated, or the entries measured anew as when the
  // font changed; both lay the entries out again.
  virtual void FrameChanged() { Relayout(); }
  virtual void FontChanged() { Relayout(); }
  virtual void RepaintControl(TgxBarItemControl* control) = 0;
  virtual bool ViewDestroying() const = 0;
  // The window exists on screen and is visible.
  virtual bool ViewShowing() const = 0;
  virtual bool IsDocked() const { return false; }
  virtual bool IsVertical() const { return false; }
  // Toolbars in customizing previews draw window items (edit fields) as buttons.
  virtual bool DrawsWindowItemsAsButtons() const { return false; }
  virtual TgxBarItemControl* SelectedControl() const = 0;
  virtual void SetSelectedControl(TgxBarItemControl* control) = 0;
  // An item control of this window goes away: forget every pointer to it.
  virtual void ControlDestroyed(TgxBarItemControl* control) = 0;
  // Closes this window and the menus it belongs to.
  virtual void CloseChain() = 0;
  // For a drop-down menu: the link whose control opened it (nil for a root popup), and the window
  // that shows that link.
  virtual TgxBarItemLink* OpenedFromLink() const { return nullptr; }
  virtual TgxBarControlView* ParentView() const { return nullptr; }
  // The window would accept a click on this control now (it still exists and is not closing).
  virtual bool AcceptsClick(TgxBarItemControl* control) const = 0;
  // Keeps itself open when a command closes menus (a toolbar in customizing mode, for instance).
  virtual bool KeepsOpenOnClick() const { return false; }

protected:
  TDependants dependants_;
};

// Creation of the windows of link lists; installed by the windowed layer. Without it (the native
// build) link lists simply have no window.
struct TgxBarViewFactory {
  std::function<TgxBarControlView*(TgxBarItemLinks* links)> CreateBarControl;
  std::function<void(TgxBarControlView* view)> DestroyBarControl;
};
TgxBarViewFactory& BarViewFactory();

inline TgxBarControl* ToolbarOf(TgxBarControlView* view) { return view ? view->AsToolbar() : nullptr; }
inline TgxBarSubMenuControl* SubMenuOf(TgxBarControlView* view) { return view ? view->AsSubMenu() : nullptr; }
