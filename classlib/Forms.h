// Forms: top-level windows that hold controls, with their own modal loop, close events, the focused
// control and dialog keys (Tab moves the focus, Return presses the default button, Escape the cancel
// button). THintWindow is the pop-up that shows hints.
//
// Multiple-document forms: a form with FormStyle fsMDIForm (the frame) gets a system MDI client
// window in the client area its aligned controls leave free; forms with fsMDIChild live inside the
// main form's MDI client (the main form must be a frame by the time their window is made). Set the
// style before the window is made.
#pragma once
#include "classlib/Controls.h"

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsStayOnTop, fsMDIChild, fsMDIForm };
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TShortCutEvent = std::function<void(WORD Key, TShiftState Shift, bool& Handled)>;

class TCustomForm : public TWinControl {
public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  // Shows the form and runs its own message loop until ModalResult is set (by a button with a
  // ModalResult, by SetModalResult or by closing the form), then hides it and returns the result.
  // The other windows of the program are disabled meanwhile.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // Asks OnCloseQuery, then OnClose decides what happens (hide by default; the main form's close ends
  // the application).
  void Close();
  bool CloseQuery();
  // Frees the form once the messages already queued are handled (safe from its own event handlers).
  void Release();

  // The control that has (or gets, when the form is activated) the focus.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);
  // Asked when a control of the form gets the focus; false refuses it.
  virtual bool SetFocusedControl(TWinControl* control);
  bool Active() const { return active_; }
  void SetFocus() override;
  // Ends what the mouse was doing in the form (a press, a drag in the active control, and in the
  // active child form of a frame): a menu is about to take the mouse. Sender goes along as LParam.
  void SendCancelMode(TControl* sender);

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position = TPosition::poDesigned;
  // Read from the window while it is shown; a state set while hidden applies at the next show.
  TWindowState WindowState();
  void SetWindowState(TWindowState state);
  // The form sees every key of its controls first.
  bool KeyPreview = false;
  // Big and small icon of the window (not owned); none takes the application's.
  HICON Icon = nullptr;

  // ---- Multiple documents ----
  // The frame's MDI client window (nullptr for other forms or while the frame has no window).
  HWND ClientHandle() const { return clientHandle_; }
  // Of a frame: its active child form (nullptr when none), its child forms with a window, the
  // most recently active first.
  TCustomForm* ActiveMDIChild() const;
  int MDIChildCount() const;
  TCustomForm* MDIChildren(int index) const;
  // Of a frame: arranges its child windows, or activates the next (previous) one.
  void Cascade();
  void Tile(bool horizontal = true);
  void ArrangeIcons();
  void Next();
  void Previous();

  // Shortcuts of the action lists the form owns, then OnShortCut.
  virtual bool IsShortCut(WORD key, TShiftState shift);

  // OnDestroy fires from this class's destructor, after a descendant's own destructor has run:
  // descendants clean up in their destructor, not here.
  TNotifyEvent OnShow, OnHide, OnActivate, OnDeactivate, OnDestroy;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TShortCutEvent OnShortCut;

protected:
  void WndProc(TMessage& message) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  HWND CreateWindowHandle(const TCreateParams& params, const std::string& className, HMENU id) override;
  void DestroyWindowHandle(HWND window) override;
  void DefaultHandler(TMessage& message) override;
  void AlignControls(TControl* control, TRect& rect) override;
  void VisibleChanged() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& action);
  virtual void WMClose(TMessage& m);
  virtual void WMActivate(TMessage& m);
  // An MDI child is activated or deactivated inside its frame.
  virtual void WMMDIActivate(TMessage& m);
  virtual void CMDialogKey(TMessage& m);
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TApplication;
  void CloseModal();
  void ApplyPosition();
  void SetActiveState(bool active);
  void PlaceClient();
  std::vector<TCustomForm*> ChildForms() const;
  TWinControl* activeControl_ = nullptr;
  HWND clientHandle_ = nullptr;
  TModalResult modalResult_ = mrNone;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TFormStyle formStyle_ = TFormStyle::fsNormal;
  TWindowState windowState_ = TWindowState::wsNormal;
  bool modal_ = false, active_ = false, released_ = false;
};

class TForm : public TCustomForm {
public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}
};

// The small pop-up window that shows a hint; it never takes the focus or the mouse.
class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* owner);
  // The size the text needs, at most maxWidth wide, in screen coordinates placed at (0, 0).
  virtual TRect CalcHintRect(int maxWidth, const std::string& hint);
  // Shows the hint over the screen rectangle (moved onto the screen when it would leave it).
  virtual void ActivateHint(TRect rect, const std::string& hint);
  void ReleaseHandle();

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;
};
