#include "classlib/UpDown.h"

#include <windows.h>
#include <commctrl.h>

TUpDown::TUpDown(TComponent* owner) : TWinControl(owner) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&icc);
  SetBounds(0, 0, 16, 21);
}

void TUpDown::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.SystemClass = UPDOWN_CLASSA;
  p.Style |= UDS_ARROWKEYS;
}

void TUpDown::CreateWnd() {
  TWinControl::CreateWnd();
  // A range with the up arrow counting upwards; the position stays in its middle for ever.
  SendMessageA(Handle(), UDM_SETRANGE32, static_cast<WPARAM>(-10000), 10000);
  SendMessageA(Handle(), UDM_SETPOS32, 0, 0);
}

void TUpDown::WndProc(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
    if (hdr->code == static_cast<UINT>(UDN_DELTAPOS)) {
      auto* ud = reinterpret_cast<NMUPDOWN*>(m.LParam);
      if (OnClick) OnClick(this, ud->iDelta > 0 ? 1 : -1);
      m.Result = 1;  // the control's own position never moves
      return;
    }
  }
  TWinControl::WndProc(m);
}
