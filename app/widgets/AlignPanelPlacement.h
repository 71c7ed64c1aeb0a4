// Where the floating window of a pane goes once it is dropped, kept apart from the windows so that
// the rule can be tried on any screen layout.
#pragma once
#include "classlib/Types.h"
#include "core/SysHelpers.h"

namespace alignpanel {

struct TFloatScreens {
  bool MultipleMonitors = false;
  int PrimaryWidth = 0, PrimaryHeight = 0;  // the primary screen's size
  TScreenRect WorkArea;                     // the desktop's work area
};

// The window's new top-left corner after a drop at `drop`. On a desktop of several monitors a
// coordinate of the window that lies on the other side of 0, or of the primary screen's size, than
// the drop point takes the drop point's (the window was dropped on another monitor); then the top
// stays between the work area's top and its bottom less the caption height, and the left is never
// left of the work area.
TPoint PlaceFloatingPane(TPoint window, TPoint drop, const TFloatScreens& screens, int captionHeight);

}  // namespace alignpanel
