// Controls: the placement, look and input events of everything on a form (TControl), controls with
// a window of their own (TWinControl), controls that draw themselves on a canvas (TCustomControl) and
// lightweight controls drawn by their parent (TGraphicControl).
//
// The rest of the visual class library: Types.h (points, rectangles, colours, shift states),
// Graphics.h (fonts, pens, brushes, canvas, bitmaps), Forms.h (forms, hint window), Application.h
// (message loop, screen, GuardCallback for hooks and COM entry points), StdCtrls.h and ExtCtrls.h
// (edit, button, check box, label, list and combo boxes, panel, timer, paint box), ImgList.h,
// ActnList.h and Menus.h (actions and shortcut texts), Dialogs.h (common dialogs and their seam),
// UtilWindow.h (a hidden window for objects that need messages).
//
// Every window message goes to the control's virtual WndProc: a plain dispatch that calls one small
// member per message and leaves the rest to DefaultHandler (the window class's own procedure).
// Descendants override WndProc, handle their messages and pass the others to the inherited WndProc.
// A control is never freed from inside its own message or event handlers (the handling goes on
// after them); a form frees itself with Release, others by a posted message.
// The window procedure behind it is an exception boundary: an exception thrown while a message is
// handled goes to Application->HandleException and the message gets the default result.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/Menus.h"
#include "classlib/Types.h"

class TControl;
class TWinControl;
class TCustomForm;
class TBasicAction;
class TControlActionLink;

enum class TDragMode { dmManual, dmAutomatic };
enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// What is dragged between controls: by default just the source control. OnStartDrag may supply its
// own (it stays the handler's; the default one is freed when the drag ends).
class TDragObject : public TObject {
public:
  TControl* Source = nullptr;
  // Screen position of the mouse now.
  TPoint DragPos;
  virtual TCursor GetDragCursor(bool accepted, TCursor dragCursor) const { return accepted ? dragCursor : crNoDrop; }
};

// A window message as the controls see it; handlers set Result.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

// Notifications of the class library, sent with Perform between controls. CN_ messages are the
// parent's WM_ notifications handed back ("reflected") to the child control they are about.
constexpr UINT CM_BASE = 0xB000;
enum : UINT {
  CM_ACTIVATE = CM_BASE, CM_DEACTIVATE, CM_ENABLEDCHANGED, CM_VISIBLECHANGED, CM_COLORCHANGED,
  CM_FONTCHANGED, CM_PARENTFONTCHANGED, CM_PARENTCOLORCHANGED, CM_CURSORCHANGED, CM_TEXTCHANGED,
  CM_MOUSEENTER, CM_MOUSELEAVE, CM_SHOWINGCHANGED, CM_ENTER, CM_EXIT,
  // WParam: the key; Result non-zero when the form used it (Tab, Return, Escape...).
  CM_DIALOGKEY,
  // WParam: the key, LParam: the shift state; Result non-zero when the control wants it as a normal key.
  CM_WANTSPECIALKEY,
  // Ends a mouse operation in progress (capture, drag, drop-down) before something else takes over.
  CM_CANCELMODE,
  CM_CTL3DCHANGED, CM_SYSCOLORCHANGE, CM_HINTSHOW, CM_DESIGNHITTEST, CM_DRAG,
  // Posted to a form by Release: the form frees itself once the messages before it are handled.
  CM_RELEASE,
  CM_SHOWHINTCHANGED, CM_TABSTOPCHANGED, CM_CONTROLLISTCHANGE,
  // Alt with a key that is no shortcut: WParam the key; Result non-zero when a control's accelerator
  // ("&S" in a caption) used it.
  CM_DIALOGCHAR,
  // A key pressed while the control's drag lasts (the drag takes the keys from every window): WParam
  // the key; Result non-zero when the control used it.
  CM_DRAGKEY,
  CN_BASE = 0xBC00,
  CN_COMMAND = CN_BASE + WM_COMMAND,
  CN_NOTIFY = CN_BASE + WM_NOTIFY,
  CN_DRAWITEM = CN_BASE + WM_DRAWITEM,
  CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM,
  CN_KEYDOWN = CN_BASE + WM_KEYDOWN,
  CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN,
  CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT,
  CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX,
  CN_CTLCOLORBTN = CN_BASE + WM_CTLCOLORBTN,
  CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC,
  CN_HSCROLL = CN_BASE + WM_HSCROLL,
  CN_VSCROLL = CN_BASE + WM_VSCROLL,
};

// What a control is and does, as a set of flags.
enum TControlStyleFlag : unsigned {
  csAcceptsControls = 1u << 0,  // may be the parent of other controls
  csCaptureMouse = 1u << 1,     // captures the mouse while a button is down
  csClickEvents = 1u << 2,      // a press and release over it is a click
  csSetCaption = 1u << 3,       // the name becomes the caption while the caption is unset
  csOpaque = 1u << 4,           // paints its whole area: no background erase
  csDoubleClicks = 1u << 5,     // receives double clicks (else they are plain presses)
  csFramed = 1u << 6,
  csReplicatable = 1u << 7,
  csNoStdEvents = 1u << 8,      // fires no mouse and key events
  csFixedWidth = 1u << 9,
  csFixedHeight = 1u << 10,
};
using TControlStyle = unsigned;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                                            bool& Handled)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TWndMethod = std::function<void(TMessage& Message)>;
// Source is the control being dragged; X, Y are in the receiver's client coordinates.
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State,
                                          bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
// Target is the control that took the drop, nullptr when the drag was cancelled or refused.
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
// MousePos is in client coordinates, (-1, -1) when the menu key asked; Handled stops the popup menu.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

// The shift state of the keyboard now, and of a mouse message's key flags.
TShiftState KeyboardShiftState();
TShiftState KeysToShiftState(WPARAM keys);
// True when the window is a text box (it answers WM_GETDLGCODE with DLGC_HASSETSEL) and the key is
// one that a text box answers itself (IsTextBoxKey): with such a box focused, the key is no shortcut.
// Ctrl+Z only while the box can undo (EM_CANUNDO).
bool TextBoxTakesKey(HWND window, WORD key, TShiftState shift);
// The short part of a hint ("short|long"), and the long part (the whole hint when it has no "|").
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

class TControl : public TComponent {
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // ---- Placement, in the parent's client coordinates (screen coordinates for a form). ----
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientSize(int width, int height);
  // The screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // For a control that is not aligned: with akRight (akBottom) it keeps its distance to the
  // parent's right (bottom) edge when the parent's client area changes size after its window
  // exists, growing when it is anchored on both sides. Default akLeft | akTop: it stays put.
  TAnchors Anchors = akLeft | akTop;
  // Every bounds change keeps the size within these limits.
  TSizeConstraints Constraints;

  // ---- Parent and z-order. ----
  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  // The form the control lies on (itself for a form), or nullptr.
  TCustomForm* ParentForm() const;
  void BringToFront();
  void SendToBack();

  // ---- State and look. ----
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are all its parents (and the top one has a window on screen).
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  std::string Text() const { return GetText(); }
  void SetText(const std::string& text);
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& text) { SetText(text); }
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // The hint shows when ShowHint is set; with ParentShowHint the parent's ShowHint counts.
  bool ShowHint() const;
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v) { parentShowHint_ = v; }
  TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;

  // ---- Dragging one control onto another. With dmAutomatic a press starts a drag once the mouse
  // has moved the system's drag distance; with dmManual the program calls BeginDrag. The drag
  // follows the mouse until the button is released (a drop where a control accepted it) or Escape,
  // another button or the loss of the mouse cancels it. ----
  TDragMode DragMode = TDragMode::dmManual;
  TCursor DragCursor = crDrag;
  // threshold < 0: the system's drag distance; immediate starts at once.
  void BeginDrag(bool immediate, int threshold = -1);
  // Ends a drag of this control: a drop on the current target when drop is true and it accepts.
  void EndDrag(bool drop);
  bool Dragging() const;
  TStartDragEvent OnStartDrag;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

  // ---- Context menu: opened by a right click or the menu key (not owned). ----
  TPopupMenuBase* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenuBase* menu);

  // ---- Action link: caption, hint, enabled, visible, checked and the click follow the action. ----
  TBasicAction* Action() const;
  void SetAction(TBasicAction* action);

  // ---- Messages and painting. ----
  // Sends a message straight to WindowProc (no window needed).
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Where messages go; starts as WndProc. Code that watches a control's messages wraps it.
  TWndMethod WindowProc;
  virtual void Invalidate();
  // Paints the invalid parts now.
  virtual void Update();
  void Repaint();
  bool MouseCapture() const;
  void SetMouseCapture(bool capture);

  // ---- Events (fired only when assigned). ----
  TNotifyEvent OnClick, OnDblClick, OnResize, OnMouseEnter, OnMouseLeave;
  TMouseEvent OnMouseDown, OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TContextPopupEvent OnContextPopup;

  // A click: runs the action when one is linked and OnClick is the action's, else OnClick.
  virtual void Click();

protected:
  virtual void WndProc(TMessage& message);
  // Messages nobody handled; a windowed control passes them to its window class.
  virtual void DefaultHandler(TMessage& message);
  virtual std::string GetText() const { return text_; }
  virtual void SetTextValue(const std::string& text) { text_ = text; }
  virtual void DblClick();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void Resize();
  // Hooks for property changes.
  virtual void VisibleChanged();
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void ActionChanged();
  // The bounds were set; a windowed control moves its window.
  virtual void BoundsChanged(const TRect& old);
  void Notification(TComponent* component, TOperation operation) override;
  // Drag and drop; the defaults fire the events (a control accepts a drop only when it has an
  // OnDragOver handler that says so).
  virtual void DoStartDrag(TDragObject*& dragObject);
  virtual void DragOver(TObject* source, int x, int y, TDragState state, bool& accept);
  virtual void DragDrop(TObject* source, int x, int y);
  virtual void DoEndDrag(TObject* target, int x, int y);
  friend class TDragManager;
  // Called by the action link when the action's properties change.
  friend class TControlActionLink;
  virtual void ActionChange(TBasicAction* sender);

  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;

private:
  void WMMouse(TMessage& m);
  void ParentFontChanged();
  void ParentColorChanged();
  TWinControl* parent_ = nullptr;
  TAlign align_ = TAlign::alNone;
  bool visible_ = true, enabled_ = true;
  std::string text_;
  TFont font_;
  bool parentFont_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TCursor cursor_ = crDefault;
  std::string hint_;
  bool showHint_ = false, parentShowHint_ = true;
  bool inClickDown_ = false;
  std::unique_ptr<TControlActionLink> actionLink_;
  TPopupMenuBase* popupMenu_ = nullptr;
  friend class TWinControl;
};

// How a window is made; CreateParams fills it and descendants adjust it.
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0, ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  // Class of the window: our own class of this name, or, with SystemClass set, a class made from
  // that system class ("EDIT", "BUTTON", "LISTBOX"...) whose window procedure becomes the default
  // handler.
  std::string WinClassName = "MvControl";
  std::string SystemClass;
  UINT ClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  // For our own classes: the procedure that handles what the control leaves (DefWindowProcA when
  // none). Fixed per class name when the class is first registered.
  WNDPROC DefProc = nullptr;
};

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* owner);
  // Frees the child controls, then the window.
  ~TWinControl() override;

  // ---- The window: made on demand (together with its parents' windows and its children's). ----
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded() { Handle(); }
  // Destroys the window and makes it again (after a change of its creation parameters).
  void RecreateWnd();
  // The control whose window this is (nullptr when none is).
  static TWinControl* FindControl(HWND window);

  // ---- Children, in z-order (the first is at the bottom). ----
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
  bool ContainsControl(const TControl* control) const;
  // Sends the message to every control below this one, depth first.
  void Broadcast(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // The visible child at a client point (graphic or windowed; the topmost one), or nullptr.
  TControl* ControlAtPos(TPoint p, bool allowDisabled = false, bool allowWinControls = false) const;
  // Parents' alignment of children can be held while many children change.
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();
  void Realign();

  // ---- Three-dimensional look: with Ctl3D a bordered control gets the sunken client edge;
  // ParentCtl3D takes the parent's setting. A change sends CM_CTL3DCHANGED. ----
  bool Ctl3D() const;
  void SetCtl3D(bool v);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool v);

  // ---- Focus and the tab order. ----
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  // Position among the parent's windowed children; -1 while it has no parent.
  int TabOrder() const;
  void SetTabOrder(int order);
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();
  // The windowed children in tab order, descending into containers.
  void GetTabOrderList(std::vector<TWinControl*>& list) const;
  // The next (or previous) focusable control after current, going round; nullptr when none.
  TWinControl* FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const;
  void SelectNext(TWinControl* current, bool goForward, bool checkTabStop);

  TRect ClientRect() const override;
  TPoint ClientOrigin() const override;
  bool Showing() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void Invalidate() override;
  void Update() override;
  void SetEnabled(bool enabled) override;
  void PaintControls(TCanvas& canvas);

  TKeyEvent OnKeyDown, OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter, OnExit;
  TMouseWheelEvent OnMouseWheel;

protected:
  void WndProc(TMessage& message) override;
  void DefaultHandler(TMessage& message) override;
  virtual void CreateParams(TCreateParams& params);
  // The height given to the window for a control height (a drop-down combo box adds its list).
  virtual int WindowHeight(int height) const { return height; }
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // The system calls that make and destroy the window itself (CreateWindowExA, DestroyWindow);
  // windows made through another window (MDI children) replace them.
  virtual HWND CreateWindowHandle(const TCreateParams& params, const std::string& className, HMENU id);
  virtual void DestroyWindowHandle(HWND window);
  // Lays out the aligned children in the client area (AdjustClientRect may shrink it).
  virtual void AlignControls(TControl* control, TRect& rect);
  virtual void AdjustClientRect(TRect& rect) const { (void)rect; }
  // Key events: the key is cleared (0) by a handler that used it.
  virtual void KeyDown(WORD& key, TShiftState shift);
  virtual void KeyUp(WORD& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void DoEnter();
  virtual void DoExit();
  virtual bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos);
  std::string GetText() const override;
  void SetTextValue(const std::string& text) override;
  void VisibleChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void BoundsChanged(const TRect& old) override;

  // Message handlers.
  virtual void WMPaint(TMessage& m);
  virtual void WMEraseBkgnd(TMessage& m);
  virtual void WMSize(TMessage& m);
  virtual void WMMove(TMessage& m);
  virtual void WMSetFocus(TMessage& m);
  virtual void WMKillFocus(TMessage& m);
  virtual void WMKeyDown(TMessage& m);
  virtual void WMKeyUp(TMessage& m);
  virtual void WMChar(TMessage& m);
  virtual void WMSetCursor(TMessage& m);
  virtual void WMMouseWheel(TMessage& m);
  virtual void WMContextMenu(TMessage& m);
  virtual void WMNCDestroy(TMessage& m);
  // Keys from the message loop before the window sees them (dialog keys, shortcuts).
  virtual void CNKeyDown(TMessage& m);
  // Colour messages reflected from the parent: the control's colours.
  virtual void CNCtlColor(TMessage& m);
  // Parent notifications (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM...) are reflected to the child.
  void ReflectToChild(TMessage& m);

  void DestroyHandle();
  // The brush of the background in the control's colour.
  TBrush& BackgroundBrush() { return brush_; }

private:
  friend class TControl;
  static LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void CreateHandle();
  void InsertControl(TControl* control);
  // The windowed children in tab order.
  std::vector<TWinControl*> TabList() const;
  void RemoveControl(TControl* control);
  void AlignChildren();
  void UpdateBoundsFromWindow();
  HWND handle_ = nullptr;
  WNDPROC defWndProc_ = nullptr;
  // The children in z-order: the one list of them. The tab order is each windowed child's tabRank_.
  std::vector<TControl*> controls_;
  int tabRank_ = 0;
  TBrush brush_;
  bool tabStop_ = false;
  bool ctl3D_ = true, parentCtl3D_ = true;
  int alignDisabled_ = 0;
  bool aligning_ = false;
  TSize anchorSize_;  // the client size the anchored children were last placed for
  TControl* mouseControl_ = nullptr;  // graphic child that has the mouse captured
  static int nextId_;
};

// A windowed control with a canvas, drawn by Paint.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* owner);
  ~TCustomControl() override;
  // Valid inside Paint; elsewhere it draws on the window through a context of its own.
  TCanvas& Canvas();

  TNotifyEvent OnPaint;

protected:
  virtual void Paint();
  void WMPaint(TMessage& m) override;
  // The canvas lets go of its context on the window before the window goes.
  void DestroyWnd() override;

private:
  class TControlCanvas;
  std::unique_ptr<TControlCanvas> canvas_;
};

// A control without a window: its parent paints it and hands it the mouse.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;
  TCanvas& Canvas() { return canvas_; }
  TNotifyEvent OnPaint;

protected:
  friend class TWinControl;
  virtual void Paint();

private:
  TCanvas canvas_;
};
