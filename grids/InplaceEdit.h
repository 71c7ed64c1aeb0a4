// In-place editing: a grid edits a cell by placing a small edit window over it.
//
// TCustomgxContainer is the base of every control that hosts in-place editors (the tree list and
// the inspector grid). The editor asks it, through the virtual Get.../Is.../Can... queries, how to
// look and what it may do, and hands it the keys it does not handle itself. TgxInplaceEdit is the
// base of the editors; TgxInplacePopupControl the base of their drop-down windows, which a thread
// mouse hook closes when the user clicks outside them; TgxContainerHintWindow shows a cell's full text.
#pragma once
#include <string>

#include "classlib/Controls.h"

class TgxInplaceEdit;

class TCustomgxContainer : public TCustomControl {
public:
  explicit TCustomgxContainer(TComponent* owner);

  // ---- What the editor asks, in the order the descendants override them. ----
  // Letter case the editor forces: 0 normal, 1 upper, 2 lower.
  virtual int GetEditCharCase() { return 0; }
  virtual TColor GetEditColor() { return Color(); }
  virtual const TFont& GetEditFont() { return Font(); }
  virtual std::string GetEditMask() { return {}; }
  virtual std::string GetEditText() { return {}; }
  // 0 for no limit.
  virtual int GetEditMaxLength() { return 0; }
  // A key the editor passes on; fires OnKeyDown.
  virtual void EditKeyDown(WORD& key, TShiftState shift);
  virtual bool CanEditModify() { return false; }
  // May a printable character be typed at all.
  virtual bool CanEditAcceptKey(char key) {
    (void)key;
    return false;
  }
  // The editor got or lost the focus.
  virtual void EditFocusChanged() {}
  // Has the focused cell moved away from the cell being edited.
  virtual bool IsEditTargetChanged() { return false; }
  virtual bool IsEditFlat() { return true; }
  // Does one click open the editor.
  virtual bool IsImmediateEditor() { return false; }
  // Are edit buttons shown outside the focused cell too.
  virtual bool IsShowButtonAlways() { return false; }
  // Does the editor keep the Tab key.
  virtual bool WantTabs() { return false; }
  virtual bool IsEditReadOnly() { return false; }
  // 0 no border, 1 single border.
  virtual int GetEditBorderStyle() { return 0; }
  // May a drop-down be wider than the editor.
  virtual bool IsEditAutoWidth() { return true; }
  virtual bool IsHideFocusRect() { return false; }
  // Does an editor's button take clicks.
  virtual bool IsEditButtonClickable() { return true; }
  // Has an editor's drop-down a single-line border (else a 3-D frame).
  virtual bool IsPopupSingleBorder() { return false; }
  // Draws the pick editor's list itself: it is sent WM_GXPOPUPLIST with the list, and typing in
  // the editor skips the entries that open a dialog (those containing "...").
  virtual bool DrawsPickList() { return false; }

private:
  // The editor hands the container the keys and double clicks it does not keep.
  friend class TgxInplaceEdit;
};

class TgxInplaceEdit : public TWinControl {
public:
  explicit TgxInplaceEdit(TComponent* owner);
  ~TgxInplaceEdit() override;

  TCustomgxContainer* Container() const { return container_; }
  // The editor lives in its container's window.
  void SetContainer(TCustomgxContainer* container);
  // Shows the editor over a rectangle of the container and gives it the focus; an empty rectangle
  // hides it.
  void ShowAt(TRect r);
  // The width of a drop-down: the editor's, or w + 20 when that is wider and the container allows it.
  int PopupWidth(int w);
  // Set after the editor was shown over a cell, cleared when it is hidden.
  bool Showing() const override { return showing_; }

  // ---- The editor protocol, in the order the descendants override it. ----
  virtual void DoSetFocus() {}
  virtual void GetButtonRect(TRect& r) { r = TRect(-1, -1, -1, -1); }
  // True makes a click anywhere on the editor count as a click on its button.
  virtual bool IsWholeAreaButton() { return false; }
  virtual bool IsButtonPoint(TPoint p) {
    (void)p;
    return false;
  }
  virtual bool CanModify();
  virtual void AdjustEditRect() {}
  virtual int GetBorderStyle() = 0;
  virtual void SetBorderStyle(int value) = 0;
  virtual bool GetReadOnly();
  virtual void SetReadOnly(bool value) { (void)value; }
  virtual bool IsModified() { return ValueChanged; }
  virtual void CaretToEnd() {}
  virtual void KillFocusRelay(TMessage& m);
  virtual void SelectAll() {}
  virtual void ValidateEdit() {}
  virtual void GetEditingText(std::string& s) { s = Text(); }
  virtual void SetEditingText(const std::string& s);
  virtual void Reset();
  virtual void Deactivate() {}
  virtual void Activate() {}
  // The click (p in the editor's client coordinates) that opened the editor, passed on: here a press
  // and release there, so that the caret lands where the cell was clicked or a button is pressed.
  // Editors whose activation is the answer to that click pass nothing.
  virtual void MouseClick(TPoint p);
  virtual bool IsFlat();
  virtual bool IsFocused();
  virtual bool IsShowButtonAlways();
  // True for the editors that edit text in a system edit window.
  virtual bool IsTextEditor() { return false; }
  virtual bool IsMouseOnEditor(TPoint p);
  virtual void FirstShow() {}
  virtual void Hide();

  // Answered by IsModified; the mask editor sets it while a mask is in force.
  bool ValueChanged = false;
  // When set, an invalid masked value is reset instead of raising the error; cleared by Reset.
  bool RestoreOnError = false;
  // When set, the right-button release is swallowed (no system edit menu).
  bool NoContextMenu = false;
  // When set, a click that the pop-up hook reports inside the client area counts as on the editor.
  bool ClickTestsClient = false;
  // Message time of the click that opened the editor; 0 when none.
  DWORD ClickTime = 0;

protected:
  // While set, a show does not run FirstShow.
  TObject* ShowGuard = nullptr;

  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DblClick() override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  bool showing_ = false;
  TCustomgxContainer* container_ = nullptr;
};

// A drop-down window of an in-place editor. While one is open a thread mouse hook watches the
// presses: one outside the window closes it, and is swallowed when it lands on the editor itself.
class TgxInplacePopupControl : public TCustomControl {
public:
  explicit TgxInplacePopupControl(TComponent* owner);
  ~TgxInplacePopupControl() override;
  // Made as an owned pop-up of the editor's form that behaves as a drop-down.
  bool IsPopup = false;
  TgxInplaceEdit* Editor() const { return editor_; }
  void SetEditor(TgxInplaceEdit* editor);

  virtual void ClosePopup(bool byMouse);
  virtual void ShowPopup();
  // The pop-up the hook serves now (one per thread), or nullptr.
  static TgxInplacePopupControl* ActivePopup();

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  TgxInplaceEdit* editor_ = nullptr;
};

// A plain tool tip that shows a cell's full text; the mouse passes through it.
class TgxContainerHintWindow : public TCustomControl {
public:
  explicit TgxContainerHintWindow(TComponent* owner);
  // Shows the text at a screen point, kept on the screen, topmost and without activation; in the
  // given font, else the system's status-bar font.
  void ActivateHint(TPoint p, const std::string& text, const TFont* font = nullptr);

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;
};

// The date of a text as the date editors read it: "." counts as a blank; today when it is no date.
double GridTextToDate(const std::string& text);
