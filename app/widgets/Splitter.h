// The bar between two aligned controls that the user drags to size one of them.
#pragma once
#include <functional>

#include "classlib/ExtCtrls.h"

enum class TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = std::function<void(TObject* Sender, int& NewSize, bool& Accept)>;

// A bar between two aligned controls: dragging it sizes the control it stands next to (the one
// aligned the same way, on the far side of the bar from the rest of the parent). Align it alBottom
// directly above a bottom panel, alLeft directly right of a left pane, and so on.
class TSplitter : public TCustomControl {
public:
  explicit TSplitter(TComponent* owner);
  ~TSplitter() override;
  bool Beveled() const { return beveled_; }
  void SetBeveled(bool v);
  // The least size of the sized control.
  int MinSize = 30;
  TResizeStyle ResizeStyle = TResizeStyle::rsPattern;
  // Asked for each new size while dragging; a refused size is not taken.
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;
  // The control the bar sizes now; nullptr when none stands next to it.
  TControl* FindSizedControl() const;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void WndProc(TMessage& message) override;

private:
  bool Vertical() const;
  // The size the control would get with the pointer at this point of the splitter's client area.
  int SizeAt(int x, int y) const;
  void DrawLine();
  void Apply();
  void EndDrag(bool apply);
  bool beveled_ = false;
  TControl* sized_ = nullptr;
  bool dragging_ = false, lineShown_ = false;
  int downPos_ = 0, startSize_ = 0, newSize_ = 0, maxSize_ = 0;
};
