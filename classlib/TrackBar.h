// The system's track bar (a slider): a position between Min and Max; OnChange after every move.
#pragma once
#include "classlib/Controls.h"

class TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TComponent* owner);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position();
  void SetPosition(int v);
  int PageSize = 1, Frequency = 1;
  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;

private:
  int min_ = 0, max_ = 10, position_ = 0;
};
