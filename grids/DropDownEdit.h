// The base of the in-place editors that open a popup window under the cell (pick list, calendar,
// calculator, image list): a masked text editor with a combo-box button at its right edge, the
// keys that open and close the popup, and the routing of keys and mouse drags into it while open.
#pragma once
#include "grids/MaskEdit.h"

enum class TgxPopupBorder { pbDefault, pbSingle, pbFrame3D };

class TgxInplaceDropDownEdit : public TgxInplaceMaskEdit {
public:
  explicit TgxInplaceDropDownEdit(TComponent* owner);
  ~TgxInplaceDropDownEdit() override;

  // ---- Slots, in order. ----
  // Alt+Up/Alt+Down toggle the popup; Enter and Escape close an open one. May clear the key.
  virtual void DropDownKeyDown(WORD& key, TShiftState shift);
  // A point in the container's client coordinates on the button; never when the container refuses
  // button clicks.
  virtual bool IsButtonHit(int x, int y);
  // Closes the popup, taking its value when accept is set.
  virtual void CloseUp(bool accept) { (void)accept; }
  virtual void DropDown() {}
  // Every DropDown calls it before the popup opens.
  virtual void DoButtonClick() {}
  // The text changed while the popup is open (typing while dropped).
  virtual void PopupTextChanged(const std::string& text) { (void)text; }
  virtual TgxPopupBorder GetPopupBorder() { return TgxPopupBorder::pbDefault; }
  virtual bool GetAutoDropDown() { return false; }

  void GetButtonRect(TRect& r) override;
  bool IsButtonPoint(TPoint p) override;
  void AdjustEditRect() override;
  bool IsFocused() override;
  // A drop-down whose whole face is its button opens through the activation, not the opening click.
  void Activate() override;
  void MouseClick(TPoint p) override;
  void FirstShow() override;
  void Hide() override;

  bool DroppedDown() const { return droppedDown_; }
  TWinControl* PopupControl() const { return popup_; }
  // Has the popup a single-line border: by the popup border, or the container's answer.
  bool PopupSingleBorder();
  int ButtonWidth() const { return buttonWidth_; }
  bool Pressed() const { return pressed_; }

protected:
  void SetPopupControl(TWinControl* popup) { popup_ = popup; }
  void SetDroppedDown(bool value) { droppedDown_ = value; }
  // A list that drops down (the pick list, the image list) opened at the size under the editor (or
  // above it), topmost without activation, scrolled to the item when there is one; the editor
  // keeps the focus.
  void ShowDropDownList(TWinControl& list, int width, int height, int topItem);
  // The list hidden, a mouse capture cancelled first (a press held in the list).
  void HideDropDownList(TWinControl& list);
  void WndProc(TMessage& message) override;
  // Keys go to the open popup (the date and calculator popups take keys themselves: off there).
  bool KeysToPopup = true;
  // Typed characters, Backspace and Delete edit the text while the popup is open.
  bool TypeWhileDropped = false;

private:
  // True when the message went to the popup or was dropped.
  bool RouteKey(TMessage& m);
  void PaintButton();
  void StopTracking(bool release);
  TWinControl* popup_ = nullptr;
  bool droppedDown_ = false;
  bool tracking_ = false, pressed_ = false;
  int buttonWidth_ = 16;
};

// Where a popup of the given size opens for an editor whose window is at editorRect (screen
// coordinates): under it and inside the work area, above it when there is no room below.
TPoint PopupPosition(const TRect& editorRect, int width, int height);

// Sizes the popup's window around a client area of the given size, places it as PopupPosition says,
// topmost and without activation, and shows it. The popup's window exists already.
void ShowPopupUnder(TgxInplacePopupControl& popup, const TRect& editorRect, int clientWidth, int clientHeight);

// The list that drops down under an editor (the pick list, the image list): a top-level window
// shown without activation; the editor keeps the focus and sends it the navigation keys. A press on
// the list selects as the mouse moves; the left release closes it, taking the item when the mouse
// is over the list.
template <class TList>
class TgxDropDownList : public TList {
public:
  explicit TgxDropDownList(TgxInplaceDropDownEdit* editor) : TList(editor), dropDownEditor_(editor) {
    this->SetVisible(false);
    this->SetTabStop(false);
    this->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int x, int y) {
      if (button == TMouseButton::mbLeft && dropDownEditor_) dropDownEditor_->CloseUp(this->ClientRect().Contains({x, y}));
    };
  }
  bool SingleBorder() const { return singleBorder_; }
  // A change recreates the window.
  void SetSingleBorder(bool value) {
    if (value == singleBorder_) return;
    singleBorder_ = value;
    if (this->HandleAllocated()) this->RecreateWnd();
  }

protected:
  void CreateParams(TCreateParams& p) override {
    TList::CreateParams(p);
    p.Style &= ~(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP);
    p.Style |= WS_POPUP | WS_CLIPSIBLINGS;
    p.ExStyle &= ~WS_EX_CLIENTEDGE;
    p.ExStyle |= WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    if (singleBorder_) {
      p.Style |= WS_BORDER;
    } else {
      p.Style |= WS_DLGFRAME;
      p.ExStyle |= WS_EX_CLIENTEDGE;
    }
    // A window of its own on the desktop, so that it may reach outside the editor's form. An
    // owner-drawn list asks its owner to draw the items: then the editor's top-level window is the
    // owner, and it hands those requests back to the list.
    p.WndParent = nullptr;
    if (this->OwnerDrawn() && dropDownEditor_ && dropDownEditor_->HandleAllocated())
      p.WndParent = GetAncestor(dropDownEditor_->Handle(), GA_ROOT);
  }
  void CreateWnd() override {
    TList::CreateWnd();
    // The list never has the focus (the editor keeps it) but draws its selection as if it had.
    TMessage m{WM_SETFOCUS, 0, 0, 0};
    this->DefaultHandler(m);
  }
  void WndProc(TMessage& m) override {
    const int x = static_cast<short>(LOWORD(m.LParam)), y = static_cast<short>(HIWORD(m.LParam));
    switch (m.Msg) {
      case WM_MOUSEACTIVATE:
        m.Result = MA_NOACTIVATE;
        return;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Tracked here: the system's list would take the focus from the editor.
        SelectAt(x, y);
        SetCapture(this->Handle());
        return;
      case WM_MOUSEMOVE:
        if (GetCapture() == this->Handle()) {
          SelectAt(x, y);
          return;
        }
        break;
      case WM_LBUTTONUP:
        if (GetCapture() == this->Handle()) ReleaseCapture();
        break;
      default: break;
    }
    TList::WndProc(m);
  }

private:
  void SelectAt(int x, int y) {
    const TRect client = this->ClientRect();
    if (client.Contains({x, y})) {
      const int index = this->ItemAtPos({x, y});
      if (index >= 0 && index != this->ItemIndex()) this->SetItemIndex(index);
      return;
    }
    // Above or below the list: one item further that way.
    const int current = this->ItemIndex();
    if (y < client.Top && current > 0) this->SetItemIndex(current - 1);
    else if (y >= client.Bottom && current + 1 < this->Items().Count()) this->SetItemIndex(current + 1);
  }
  TgxInplaceDropDownEdit* dropDownEditor_;
  bool singleBorder_ = false;
};
