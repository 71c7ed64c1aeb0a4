// Driving real windows in tests: pump messages until the program is idle, send mouse and key input
// to controls (as queued messages, or through the system's input with SendInput), and capture a
// window's image to a bitmap file for a person to look at.
#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>
#include <string>
#include <utility>

#include "classlib/Controls.h"
#include "classlib/Dialogs.h"
#include "classlib/Graphics.h"
#include "classlib/Printers.h"

class TForm;

namespace gui {

// Handles messages (and the idle processing) until none has come for a short while, at most timeoutMs.
void PumpUntilIdle(int timeoutMs = 2000);
// Handles messages until done() holds; false when timeoutMs passed first.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Handles messages for ms milliseconds and counts the WM_PAINT messages of the thread's windows
// handled meanwhile. A window whose painting never validates it is painted again and again.
int CountPaints(int ms);

// Mouse input posted to the control's window (for a graphic control, its parent's) at a point in
// the control's client coordinates, then pumped. Shift adds the key flags of Shift and Ctrl.
void MouseDown(TControl& control, TPoint p, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
void MouseUp(TControl& control, TPoint p, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
void MouseMove(TControl& control, TPoint p, TShiftState shift = 0);
void Click(TControl& control, TPoint p, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = 0);
void DoubleClick(TControl& control, TPoint p);

// A key posted to the focused window (after focusing control) with Shift, Ctrl and Alt held as
// shift says, through the message loop (shortcuts, dialog keys, translation to characters).
void PressKey(TWinControl& control, WORD key, TShiftState shift = 0);
// Characters posted as WM_CHAR to the control.
void TypeText(TWinControl& control, const std::string& text);

// The same through the system's input queue, as a person's keyboard and mouse would send them.
// The window must be in the foreground.
void SendInputKey(WORD key, TShiftState shift = 0);
// Keys pressed (up false) and released in the order given, as one burst of the keyboard, without
// waiting on anything after (a modifier may go up before the key it was held for, as fingers do).
void SendInputKeys(std::initializer_list<std::pair<WORD, bool>> keys);
// Characters typed on the keyboard one key each, Shift where the character needs it.
void SendInputText(const std::string& text);
void SendInputClick(TPoint screenPoint);
// A mouse event of the system's input at an absolute screen point (flags: MOUSEEVENTF_LEFTDOWN and
// the like, 0 for a plain move), to send alone or in a batch with others.
INPUT MouseInputAt(DWORD flags, TPoint screenPoint);
void SendInputMouse(DWORD flags, TPoint screenPoint);
// Runs the steps one every intervalMs from a thread timer, so that they also run inside the modal
// loops (menus, drags) an earlier step starts; returns once all have run (at most 10 s) and the
// program is idle. Steps not reached by then are dropped.
void RunSteps(std::vector<std::function<void()>> steps, int intervalMs = 60);

// Shows the dialog modally; the script runs once from its modal loop, 50 ms after the dialog is on
// screen, and should end the dialog. Returns the dialog's modal result.
TModalResult RunModal(TForm& dialog, std::function<void()> script);

// Puts the text on the clipboard as CF_TEXT for a paste, owned by the window (none: this task).
void PutClipboardText(const std::string& text, HWND owner = nullptr);

// The client area as it is on screen now.
void CaptureToBitmap(TWinControl& control, TBitmap& bitmap);
// Writes the capture as a .bmp under <build>/screenshots/ and returns the file's path.
std::string CaptureToFile(TWinControl& control, const std::string& name);
// The same for any window (a system dialog), frame and caption included.
std::string CaptureWindowToFile(HWND window, const std::string& name);
// The control's client area as a person sees it, with a popup window (a drop-down list, a
// calendar) drawn where it lies over it, frame included.
std::string CaptureWithPopupToFile(TWinControl& control, HWND popup, const std::string& name);

// RGB of a pixel of a bitmap (0x00RRGGBB as COLORREF order: red in the low byte).
TColor PixelOf(const TBitmap& bitmap, int x, int y);

// Answers the common dialogs shown while it lives, in order: each answer fills in the dialog as a
// user would and returns true (accepted) or false (cancelled). A dialog with no answer left fails
// the test and is cancelled.
class DialogScript {
public:
  using Answer = std::function<bool(TCommonDialog& dialog)>;
  explicit DialogScript(std::vector<Answer> answers);
  ~DialogScript();
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;
  int Shown() const { return shown_; }

private:
  std::vector<Answer> answers_;
  int shown_ = 0;
  TDialogHandler previous_;
};

// A printer that prints each page into a white bitmap of the given size. Install it with
// SetPrinter(std::make_unique<gui::BitmapPrinter>(...)) and read the pages afterwards.
class BitmapPrinter : public TPrinter {
public:
  BitmapPrinter(int pageWidth = 850, int pageHeight = 1100, int pixelsPerInch = 100);
  ~BitmapPrinter() override;
  int PageWidth() override { return width_; }
  int PageHeight() override { return height_; }
  int PixelsPerInchX() override { return ppi_; }
  int PixelsPerInchY() override { return ppi_; }
  // The pages of the last job (none after an aborted one).
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TBitmap& Page(int index) { return *pages_.at(static_cast<size_t>(index)); }
  std::vector<std::string> JobTitles;

protected:
  HDC CreateDevice() override;
  void ReleaseDevice(HDC dc) override;
  bool StartJob(HDC dc) override;
  void StartPage(HDC dc) override;
  void EndPage(HDC dc) override;
  void EndJob(HDC dc, bool aborted) override;

private:
  int width_, height_, ppi_;
  std::vector<std::unique_ptr<TBitmap>> pages_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace gui
