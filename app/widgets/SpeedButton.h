// TkqSpeedButton: a small flat button without a window, for tool strips such as the inspector's. It
// shows one image of an image list; with AllowAllUp it is a toggle that stays down until clicked
// again. Raised while the mouse is over it, sunken while down.
#pragma once
#include "classlib/Controls.h"

class TCustomImageList;

class TkqSpeedButton : public TGraphicControl {
public:
  explicit TkqSpeedButton(TComponent* owner);
  bool Down() const { return down_; }
  void SetDown(bool v);
  // A click toggles Down.
  bool AllowAllUp = false;
  TCustomImageList* Images = nullptr;
  int ImageIndex = -1;
  bool Flat = true;
  void Click() override;

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  bool down_ = false, hot_ = false, pressed_ = false;
};
