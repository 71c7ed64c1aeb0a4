// The drag of one control onto another (see TControl::BeginDrag): the state of the one drag in
// progress, fed by the message loop.
#pragma once
#include "classlib/Controls.h"

class TDragManager {
public:
  static bool Active();
  static TControl* Source();
  static void Begin(TControl* source, bool immediate, int threshold);
  static void MoveTo(TPoint screen);
  // Ends the drag: a drop on the target when drop and the target accepted.
  static void Finish(bool drop);
  static void Cancel();
  // The control under a screen point that a drag would go to (a graphic child too).
  static TControl* FindTarget(TPoint screen);
  // A message of the loop while a drag lasts; true when the drag used it up.
  static bool HandleMessage(const MSG& msg);
  static void ControlDestroyed(TControl* control);
};
