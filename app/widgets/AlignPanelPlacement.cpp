#include "app/widgets/AlignPanelPlacement.h"

namespace alignpanel {

namespace {
// True when a and b lie on different sides of the edge.
bool Across(int a, int b, int edge) { return (a < edge) != (b < edge); }
}  // namespace

TPoint PlaceFloatingPane(TPoint window, TPoint drop, const TFloatScreens& screens, int captionHeight) {
  TPoint p = window;
  if (screens.MultipleMonitors) {
    if (Across(drop.X, p.X, 0) || Across(drop.X, p.X, screens.PrimaryWidth)) p.X = drop.X;
    if (Across(drop.Y, p.Y, 0) || Across(drop.Y, p.Y, screens.PrimaryHeight)) p.Y = drop.Y;
  }
  const TScreenRect& area = screens.WorkArea;
  if (p.Y < area.Top) p.Y = area.Top;
  if (p.Y > area.Bottom - captionHeight) p.Y = area.Bottom - captionHeight;
  if (p.X < area.Left) p.X = area.Left;
  return p;
}

}  // namespace alignpanel
