// The standard controls as thin wrappers over the system's own: edit, button, check box, list box
// and combo box (both may be owner-drawn), and the label, which is drawn by its parent.
#pragma once
#include <memory>

#include "classlib/Controls.h"
#include "classlib/StringList.h"

enum TOwnerDrawFlag : unsigned {
  odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16, odDefault = 32,
  odComboBoxEdit = 64
};
using TOwnerDrawState = unsigned;
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
public:
  explicit TCustomEdit(TComponent* owner);
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  // Selection, in characters from 0.
  int SelStart();
  void SetSelStart(int start);
  int SelLength();
  void SetSelLength(int length);
  std::string SelText();
  void SetSelText(const std::string& text);
  void SelectAll();
  void Clear() { SetText(""); }
  bool Modified();
  void SetModified(bool modified);
  void CopyToClipboard() { Perform(WM_COPY); }
  void CutToClipboard() { Perform(WM_CUT); }
  void PasteFromClipboard() { Perform(WM_PASTE); }
  // Selects everything when the edit gets the focus.
  bool AutoSelect = true;

  TNotifyEvent OnChange;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  virtual void Change();

private:
  int maxLength_ = 0;
  bool readOnly_ = false;
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  char passwordChar_ = 0;
};

class TEdit : public TCustomEdit {
public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

// The accelerator of a caption: the character after a single "&" ("&&" is a plain "&"), upper-cased;
// 0 when none.
char AccelChar(const std::string& caption);

class TButtonControl : public TWinControl {
public:
  explicit TButtonControl(TComponent* owner);

protected:
  void CNCtlColor(TMessage& m) override;
  // Alt with the caption's accelerator focuses the control and presses it.
  void WndProc(TMessage& message) override;
  virtual void AccelPressed() { Click(); }
};

class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* owner);
  // Return (Default) and Escape (Cancel) anywhere on the form press the button.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel = false;
  // Pressing the button sets the form's ModalResult (ending a modal form).
  TModalResult ModalResult = mrNone;
  void Click() override;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void AccelPressed() override { Click(); }

private:
  bool default_ = false;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TButtonControl {
public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const { return state_ == TCheckBoxState::cbChecked; }
  void SetChecked(bool v) { SetState(v ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  // Fires OnClick when the state changes.
  void SetState(TCheckBoxState state);
  // A click goes unchecked, checked, grayed, unchecked...; without it grayed is left out.
  bool AllowGrayed = false;

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void AccelPressed() override { Toggle(); }

private:
  // What a click does: the next state.
  void Toggle();
  TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
};

// A frame with a caption around a group of controls. Alt with the caption's accelerator focuses the
// first control in it.
class TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* owner);

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  void WndProc(TMessage& message) override;
};

class TLabel : public TGraphicControl {
public:
  explicit TLabel(TComponent* owner);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool WordWrap = false;
  // The parent shows through; otherwise the label fills its area with its colour.
  bool Transparent = false;
  // "&" marks the accelerator character (drawn underlined); "&&" is a plain "&".
  bool ShowAccelChar = true;
  // The label takes the size of its text when the text or font changes.
  bool AutoSize = true;
  // Gets the focus when the label's accelerator is used.
  TWinControl* FocusControl = nullptr;
  void AdjustBounds();

protected:
  void Paint() override;
  void WndProc(TMessage& message) override;
  UINT TextFlags() const;
};

enum class TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// Shared by list and combo boxes: items kept in a string list that the window mirrors, and the
// owner drawing of the items on a canvas.
class TCustomListControl : public TWinControl {
public:
  explicit TCustomListControl(TComponent* owner);
  ~TCustomListControl() override;
  TStringList& Items() { return *items_; }
  // -1 when nothing is selected.
  virtual int ItemIndex() = 0;
  virtual void SetItemIndex(int index) = 0;
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  // The canvas of the item being drawn (valid in OnDrawItem and DrawItem).
  TCanvas& Canvas() { return canvas_; }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

protected:
  // Default drawing: the selection colours and the item's text.
  virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
  virtual void MeasureItem(int index, int& height);
  void CNDrawItem(TMessage& m);
  void CNMeasureItem(TMessage& m);
  void CreateWnd() override;
  virtual void ItemsToWindow() = 0;
  bool OwnerDrawn() const { return style_ != TListBoxStyle::lbStandard; }
  TListBoxStyle style_ = TListBoxStyle::lbStandard;
  int itemHeight_ = 16;
  int pendingIndex_ = -1;

private:
  std::unique_ptr<TStringList> items_;
  TCanvas canvas_;
};

class TListBox : public TCustomListControl {
public:
  explicit TListBox(TComponent* owner);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle style);
  int ItemIndex() override;
  void SetItemIndex(int index) override;
  int TopIndex();
  void SetTopIndex(int index);
  // The item at a client point, -1 outside the items.
  int ItemAtPos(TPoint p);
  TRect ItemRect(int index);

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void ItemsToWindow() override;
};

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TCustomListControl {
public:
  explicit TComboBox(TComponent* owner);
  TComboBoxStyle Style() const { return comboStyle_; }
  void SetStyle(TComboBoxStyle style);
  int ItemIndex() override;
  void SetItemIndex(int index) override;
  int DropDownCount = 8;
  bool DroppedDown();
  void SetDroppedDown(bool v);

  TNotifyEvent OnChange, OnDropDown, OnCloseUp, OnSelect;

protected:
  void CreateParams(TCreateParams& params) override;
  int WindowHeight(int height) const override;
  void WndProc(TMessage& message) override;
  void ItemsToWindow() override;

private:
  TComboBoxStyle comboStyle_ = TComboBoxStyle::csDropDown;
};
