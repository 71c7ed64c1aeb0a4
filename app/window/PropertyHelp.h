// TkqPropertyHelp: the one-line strip under the style inspector. For the property of the focused
// row it shows which CSS levels and browsers support it, as a row of labelled marks, and offers a
// "?" button that opens the property's page of the CSS property reference.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/ExtCtrls.h"
#include "core/PropertySupport.h"

// Two arrow buttons that step a position between Min and Max; OnClick after each step.
class TScroller : public TCustomControl {
public:
  explicit TScroller(TComponent* owner);
  int Position() const { return position_; }
  void SetPosition(int v);
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Change = 1;
  TNotifyEvent OnClick;

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  int position_ = 0, min_ = 0, max_ = 100;
  int pressed_ = 0;  // -1 left, 1 right
};

// How the pane learns whether the CSS property reference describes a property; the program
// installs it at start-up. The reference itself is opened through the shell.
struct TkqPropertyHelpLinks {
  std::function<bool(const std::string& Property)> HasPropertyHelp;
};

class TkqPropertyHelp : public TCustomPanel {
public:
  explicit TkqPropertyHelp(TComponent* owner);
  ~TkqPropertyHelp() override;

  const std::string& CurrentProperty() const { return currentProperty_; }
  void SetCurrentProperty(const std::string& name);
  bool BottomBevel = false;
  bool AutoHeight = false;
  bool ShowHelpButton = true;

  // The twelve entries by their index in the support record: CSS1, CSS2, IE3, IE4, IE5, IE55, IE6,
  // NS4, O35, O4, O5, NS6.
  static const char* const kLevelNames[12];
  // The drawing order (NS6 comes after NS4).
  static const int kDrawOrder[12];
  // The show flags in use (read once, from the registry value "LevelsToShow" when there is one).
  const std::array<uint8_t, 15>& LevelsToShow() const { return levels_; }
  // The levels' labels as drawn, left to right, "-?" appended to those of unknown support.
  std::vector<std::string> ShownLabels() const;
  bool HelpEnabled() const { return helpEnabled_; }
  bool HasHelp() const { return hasHelp_; }
  bool ScrollerShown() const { return scroller_ && scroller_->Visible(); }
  TScroller* Scroller() const { return scroller_; }
  int ScrollOffset() const { return scrollOffset_; }
  int StripWidth() const { return stripWidth_; }
  TRect HelpButtonRect() const;

  static TkqPropertyHelpLinks Links;

  // The show flags of a "LevelsToShow" value: up to 15 bytes, the rest zero; nullopt-like false when
  // the value is not binary. Exposed for the registry reading and its tests.
  static std::array<uint8_t, 15> DefaultLevels();
  static bool LevelsFromValue(unsigned long type, const uint8_t* data, size_t size, std::array<uint8_t, 15>& out);

protected:
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  void WndProc(TMessage& message) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  void ReadLevels();
  void UpdateScroller();
  void ScrollerClick(TObject* sender);
  void OpenHelp();
  uint8_t SupportCode(int index) const;

  std::string currentProperty_;
  TkqPropertySupportRec support_;
  bool hasHelp_ = false;
  TScroller* scroller_ = nullptr;
  int scrollOffset_ = 0, stripWidth_ = 0, drawnWidth_ = 0;
  std::array<uint8_t, 15> levels_{};
  bool helpEnabled_ = false, helpPressed_ = false, helpHot_ = false;
};
