// The system's up-down arrows (an up and a down button side by side). The control does not count by
// itself: each press fires OnClick with +1 (up) or -1 (down) and the owner steps whatever it shows.
#pragma once
#include <functional>

#include "classlib/Controls.h"

using TUDClickEvent = std::function<void(TObject* Sender, int Delta)>;

class TUpDown : public TWinControl {
public:
  explicit TUpDown(TComponent* owner);
  // Delta +1 for the up arrow, -1 for the down arrow.
  TUDClickEvent OnClick;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
};
