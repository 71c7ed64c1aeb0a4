/*
 * Wraps the common-controls track bar and keeps min_, max_ and position_ in fields so that values
 * set before the window exists are sent to it in CreateWnd. Once the window exists, Position reads
 * the live value back. OnChange fires from SetPosition, and from reflected scroll notifications
 * when the thumb really moved.
 */
#include "classlib/TrackBar.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  SetBounds(0, 0, 150, 26);
  SetTabStop(true);
}

void TTrackBar::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.SystemClass = TRACKBAR_CLASSA;
  p.Style |= TBS_HORZ | TBS_AUTOTICKS | TBS_BOTTOM;
}

void TTrackBar::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = Handle();
  SendMessageA(h, TBM_SETRANGEMIN, FALSE, min_);
  SendMessageA(h, TBM_SETRANGEMAX, FALSE, max_);
  SendMessageA(h, TBM_SETPAGESIZE, 0, PageSize);
  SendMessageA(h, TBM_SETTICFREQ, Frequency, 0);
  SendMessageA(h, TBM_SETPOS, TRUE, position_);
}

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  // A range given backwards collapses to one point: SetRange(5, 2) gives 5..5, and the position is
  // clamped to 5.
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
  if (HandleAllocated()) {
    SendMessageA(Handle(), TBM_SETRANGEMIN, FALSE, min_);
    // Only the second message asks for a redraw, so the control repaints once.
    SendMessageA(Handle(), TBM_SETRANGEMAX, TRUE, max_);
  }
}

int TTrackBar::Position() {
  if (HandleAllocated()) position_ = static_cast<int>(SendMessageA(Handle(), TBM_GETPOS, 0, 0));
  return position_;
}

void TTrackBar::SetPosition(int v) {
  v = std::clamp(v, min_, max_);
  // Position() reads the live control, so setting the value it already shows fires no OnChange.
  if (v == Position()) return;
  position_ = v;
  if (HandleAllocated()) SendMessageA(Handle(), TBM_SETPOS, TRUE, v);
  Fire(OnChange, this);
}

void TTrackBar::WndProc(TMessage& m) {
  if (m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) {
    // The cached value from the last read; Position() refreshes the cache, so a scroll that ends
    // where it began stays silent.
    int before = position_;
    if (Position() != before) Fire(OnChange, this);
    return;
  }
  TWinControl::WndProc(m);
}
