// TsbStatusBar: a status bar whose panels each have a type: plain text, a Caps Lock, Num Lock or
// Scroll Lock indicator, the date and/or time kept current by a timer, text shortened with an
// ellipsis, a glyph with text, a progress gauge (percent or one of two endless animations) or
// owner-drawn. The lock indicators follow the keys through a keyboard hook of the user-interface
// thread, or, with UseMonitorDLL, through the optional keyboard-lock monitor library when it is
// installed (without it the hook serves them).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "classlib/ExtCtrls.h"
#include "classlib/Graphics.h"

class TsbStatusBar;
class TsbStatusPanel;
class TsbStatusPanels;

enum class TsbStatusPanelType {
  sptNormal, sptCapsLock, sptNumLock, sptScrollLock, sptDate, sptTime, sptDateTime, sptTimeDate,
  sptEllipsisText, sptEllipsisPath, sptGlyph, sptGauge, sptOwnerDraw
};
enum class TsbGaugeStyle { gsPercent, gsIndeterminate, gsIndeterminate2 };
enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };

using TsbDrawPanelEvent = std::function<void(TsbStatusBar* StatusBar, TsbStatusPanel* Panel, const TRect& Rect)>;
using TsbPanelHintEvent = std::function<void(TsbStatusBar* StatusBar, TsbStatusPanel* Panel, std::string& Hint)>;

// The gauge settings of one panel; every change redraws the panel.
class TsbGaugeAttrs : public TObject {
public:
  explicit TsbGaugeAttrs(TsbStatusPanel& panel) : panel_(panel) {}
  TsbGaugeStyle Style() const { return style_; }
  void SetStyle(TsbGaugeStyle v);
  // 0..100 percent.
  int Position() const { return position_; }
  void SetPosition(int v);
  // Pixels per animation step.
  int Speed() const { return speed_; }
  void SetSpeed(int v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  TColor TextColor() const { return textColor_; }
  void SetTextColor(TColor v);
  // Takes Position, then Style; the settings stay with their own panel.
  void Assign(const TsbGaugeAttrs& source);

private:
  TsbStatusPanel& panel_;
  TsbGaugeStyle style_ = TsbGaugeStyle::gsPercent;
  int position_ = 0, speed_ = 4;
  TColor color_ = clHighlight, textColor_ = clHighlightText;
};

class TsbStatusPanel : public TObject {
public:
  // The collection must be a TsbStatusPanels (anything else raises); the panel is appended to it.
  explicit TsbStatusPanel(TObject* collection);
  ~TsbStatusPanel() override;

  TsbStatusPanels& Collection() const { return *panels_; }
  TsbStatusBar& StatusBar() const;
  int Index() const;
  void SetIndex(int index);
  std::string DisplayName() const;

  TsbGaugeAttrs& GaugeAttrs() { return gauge_; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TsbStatusPanelType PanelType() const { return type_; }
  void SetPanelType(TsbStatusPanelType v);
  TBitmap& Glyph() { return glyph_; }
  // Call after changing the glyph's picture.
  void GlyphChanged();
  const std::string& Text() const { return text_; }
  void SetText(const std::string& v);
  // Win32 date and time pictures ("dd.MM.yyyy", "HH:mm"); empty: the user's short date and time.
  const std::string& DateFormat() const { return dateFormat_; }
  void SetDateFormat(const std::string& v);
  const std::string& TimeFormat() const { return timeFormat_; }
  void SetTimeFormat(const std::string& v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int Width() const { return width_; }
  // Ignored while AutoFit is on.
  void SetWidth(int v);
  bool AutoFit() const { return autoFit_; }
  void SetAutoFit(bool v);
  std::string Hint;

  TsbDrawPanelEvent OnDrawPanel;
  TsbPanelHintEvent OnHintText;
  TNotifyEvent OnClick;

  // Copies every property, PanelType last.
  void Assign(const TsbStatusPanel& source);
  // The lock state shown now (lock panels).
  bool LockOn() const;
  // Redraws the panel's area of the bar.
  void Redraw();

private:
  friend class TsbStatusBar;
  friend class TsbStatusPanels;
  friend class TsbGaugeAttrs;
  bool Active() const;  // enabled and on an enabled bar
  void EnterServices();
  void LeaveServices();
  void UpdateDateTime();
  void ComputeAutoFit();
  void ResetAnimation();
  void Tick();
  void Draw(TCanvas& canvas, const TRect& rect);
  void DrawGauge(TCanvas& canvas, const TRect& rect);
  void DrawGlyph(TCanvas& canvas, const TRect& rect);

  TsbStatusPanels* panels_ = nullptr;
  TsbGaugeAttrs gauge_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  TStatusPanelBevel bevel_ = TStatusPanelBevel::pbLowered;
  int borderWidth_ = 0;
  TsbStatusPanelType type_ = TsbStatusPanelType::sptNormal;
  TBitmap glyph_;
  std::string text_, dateFormat_, timeFormat_;
  bool enabled_ = true;
  int width_ = 50;
  bool autoFit_ = false;
  bool libraryState_ = false;  // last state the monitor library reported
  int gaugePos_ = 0, gaugeStep_ = 4;
  std::unique_ptr<TBitmap> gradient_;
  bool inServices_ = false;
  bool onLibrary_ = false;
};

class TsbStatusPanels : public TObject {
public:
  explicit TsbStatusPanels(TsbStatusBar& bar) : bar_(bar) {}
  ~TsbStatusPanels() override;
  TsbStatusBar& StatusBar() const { return bar_; }
  TsbStatusPanel* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TsbStatusPanel* Items(int index) const { return items_.at(static_cast<size_t>(index)).get(); }
  void Delete(int index);
  void Clear();
  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  // The timer's interval now; 0 while no panel needs the timer.
  unsigned TimerInterval() const;

private:
  friend class TsbStatusPanel;
  friend class TsbStatusBar;
  void Adopt(TsbStatusPanel* panel);
  void RegisterTimed(TsbStatusPanel* panel);
  void UnregisterTimed(TsbStatusPanel* panel);
  void TimerTick();
  TsbStatusBar& bar_;
  std::vector<std::unique_ptr<TsbStatusPanel>> items_;
  std::vector<TsbStatusPanel*> timed_;
  std::unique_ptr<TTimer> timer_;
  int today_ = 0;
  int updating_ = 0;
  bool pendingRedraw_ = false;
  bool adopting_ = false;
};

class TsbStatusBar : public TCustomControl {
public:
  explicit TsbStatusBar(TComponent* owner);
  ~TsbStatusBar() override;

  TsbStatusPanels& Panels() { return *panels_; }
  // Lock panels through the keyboard-lock monitor library; stays off when the library is missing.
  bool UseMonitorDLL() const { return useMonitorDLL_; }
  void SetUseMonitorDLL(bool v);
  std::string Version() const { return "TsbStatusBar v1.23"; }
  TsbDrawPanelEvent OnDrawPanel;

  // The panel's rectangle in the bar's client area (the bevel included).
  TRect PanelRect(int index);
  // The panel under a client point, or nullptr.
  TsbStatusPanel* PanelAt(TPoint p);
  // The hint of the panel under a client point (after OnHintText); empty when it has none.
  std::string PanelHintAt(TPoint p);
  // The file name of the monitor library.
  static const char* const kMonitorLibrary;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;
  void Click() override;
  void Resize() override;
  void FontChanged() override;

private:
  friend class TsbStatusPanel;
  friend class TsbStatusPanels;
  void CMHintShow(TMessage& m);
  void WMLockChanged(TMessage& m);
  void WMLibraryMessage(TMessage& m);
  void CMEnabledChanged(TMessage& m);
  void RedrawLockPanels();
  void DrawSizeGrip(TCanvas& c);
  void RegisterMainWinHook(TsbStatusPanel* panel);
  void UnregisterMainWinHook(TsbStatusPanel* panel);
  void RegisterLibrary(TsbStatusPanel* panel);
  void UnregisterLibrary(TsbStatusPanel* panel);
  void ReRegisterLockPanels();
  int MeasureText(const std::string& text);
  void RefitPanels();

  std::unique_ptr<TsbStatusPanels> panels_;
  bool useMonitorDLL_ = false;
  std::vector<TsbStatusPanel*> mainWinPanels_;
  int mainWinHookId_ = 0;
  int libraryCount_ = 0;
  unsigned libraryMessage_ = 0;
};

// The unit's consistency checks of the end of the run: the keyboard hook removed and every timer
// registration taken back. A failure is reported as a failed assertion of the unit, through the
// application's exception handling. Made at the end of the run (then to the debug output); tests may
// make them at any time.
void CheckStatusBarUnitEnd();

// Keyboard-lock message the bar posts to itself when the program is activated or left.
constexpr unsigned WM_SB_LOCKREFRESH = 0x8000 + 230;  // WM_APP + 230
