// A dock control the program puts anywhere on its form (not only along the four edges): bars dock
// into it by drag and by code (TgxBar::SetDockControl), in rows like the edge docks. Its colour and
// sunken frame follow the manager's dock settings unless it has its own.
#pragma once
#include "bars/BarControls.h"

class TgxBarDockControl : public TgxDockControl {
public:
  explicit TgxBarDockControl(TComponent* owner);
  ~TgxBarDockControl() override;
  // Registers the dock with the manager (and out of the old one); the docked bars are laid again.
  void SetBarManager(TgxBarManager* manager);
  // alTop and alNone give a top dock, alBottom a bottom one, alLeft and alRight the side docks;
  // the bars in it take the new side and are laid out again.
  void SetAlign(TAlign align);
  // An empty dock is 0 pixels deep; at design time 3, unless this is set.
  bool AllowZeroSizeInDesignTime() const { return allowZeroSizeInDesignTime_; }
  void SetAllowZeroSizeInDesignTime(bool v);
  // Setting SunkenBorder switches UseOwnSunkenBorder on; without it the manager's counts.
  bool SunkenBorder() const { return sunkenBorder_; }
  void SetSunkenBorder(bool v);
  bool UseOwnSunkenBorder() const { return useOwnSunkenBorder_; }
  void SetUseOwnSunkenBorder(bool v);
  // With UseOwnColor the dock paints with its Color (its parent's with ParentColor); else with the
  // manager's DockColor, or its parent's colour while the manager's AutoDockColor is on.
  bool UseOwnColor() const { return useOwnColor_; }
  void SetUseOwnColor(bool v);

  bool Placeable() const override { return true; }
  TColor DockColor() const override;
  bool HasSunkenBorder() const override;
  void ManagerGone() override { SetManager(nullptr); }

protected:
  void PublishProperties(TFiler& Filer) override;
  void Paint() override;
  void ColorChanged() override;
  int DepthFor(int rowsDepth) const override;

private:
  bool allowZeroSizeInDesignTime_ = false, sunkenBorder_ = false, useOwnSunkenBorder_ = false, useOwnColor_ = false;
};

// The docking style that follows from an alignment, and the alignment of a docking style.
TgxBarDockingStyle DockingStyleOfAlign(TAlign align);
TAlign AlignOfDockingStyle(TgxBarDockingStyle style);
