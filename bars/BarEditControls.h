// The item controls of value fields: an edit field and a combo field on a bar. The field is drawn by
// the bar window like any entry; while the user edits it, a real EDIT child window of the bar window
// lies over the field part. A combo field adds its drop-down button and the drop-down list.
#pragma once
#include <windows.h>

#include <string>

#include "bars/BarItemControls.h"
#include "classlib/Controls.h"

class TgxBarWindowItem;
class TgxBarEdit;
class TCustomgxBarCombo;
class TgxBarCustomCombo;

// Hosts a child window for editing.
class TgxBarWinControl : public TgxBarItemControl {
public:
  TgxBarWinControl* AsWinControl() override { return this; }
  explicit TgxBarWinControl(TgxBarItemLink* link);
  ~TgxBarWinControl() override;
  HWND Window() const { return window_; }
  // The field is being edited (its window shows and has the focus).
  bool Editing() const { return editing_; }
  // Starts or ends editing; ending commits the text only with the manager's AlwaysSaveText.
  void SetFocused(bool focused);
  // The whole text of the field, whatever its length.
  std::string GetFieldText() const;
  // Puts text into the field without telling the item of a typed change.
  void SetFieldText(const std::string& text);
  bool LiveText(std::string& text) const override;
  bool WantsClick() const override { return false; }
  bool ClosesMenus() const override { return false; }
  void ControlInactivate(bool byMouse) override;
  void UpdateControl() override;
  // The field part of the entry (client coordinates of the bar window), and the part the window
  // covers while editing.
  virtual TRect FieldRect() const;
  virtual TRect EditRect() const;
  // Called by the bar window for its WM_COMMAND from the field (EN_CHANGE).
  void FieldCommand(WORD code);
  // The control whose field window this is, if any.
  static TgxBarWinControl* FromWindow(HWND window);

protected:
  void PreClick(bool byMouse) override;
  virtual void CreateFieldWindow() = 0;
  void DestroyFieldWindow();
  // The hosted window's messages; true when handled (result in result).
  virtual bool FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  LRESULT CallOldProc(UINT msg, WPARAM wParam, LPARAM lParam);
  void Subclass(HWND window);
  TgxBarWindowItem* WindowItem() const;
  HWND window_ = nullptr;
  WNDPROC oldProc_ = nullptr;
  HWND previousFocus_ = nullptr;
  bool editing_ = false, ending_ = false, settingText_ = false;

private:
  static LRESULT CALLBACK FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

class TgxBarEditControl : public TgxBarWinControl {
public:
  TgxBarEditControl* AsEditControl() override { return this; }
  explicit TgxBarEditControl(TgxBarItemLink* link);
  TgxBarEdit* Edit() const;
  // The caption part (0 when not shown) and the sizes.
  int CaptionWidth(TCanvas& canvas) const;
  int MinWidth(TCanvas& canvas) const { return CaptionWidth(canvas) + 20; }
  int FullWidth(TCanvas& canvas) const;
  bool InMenu() const;
  TRect FieldRect() const override;
  // Commits the field: its text becomes the item's Text (Enter also counts a use).
  void Commit(bool countUse);
  void WidthChanged() override { Relayout(); }

protected:
  void CreateFieldWindow() override;
  bool FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  // The caption part's width as last measured.
  mutable int captionWidth_ = 0;
  friend TSize MeasureValueControl(TCanvas&, TgxBarItemControl&, bool, int, int);
};

class TCustomgxBarComboControl : public TgxBarEditControl {
public:
  TCustomgxBarComboControl* AsComboControl() override { return this; }
  explicit TCustomgxBarComboControl(TgxBarItemLink* link) : TgxBarEditControl(link) {}
  ~TCustomgxBarComboControl() override;
  TCustomgxBarCombo* Combo() const;
  bool DroppedDown() const { return droppedDown_; }
  // A read-only combo never drops down.
  void SetDroppedDown(bool down);
  TRect ButtonRect() const;
  TRect EditRect() const override;
  void ControlInactivate(bool byMouse) override;
  // A press on the entry: on the button the list opens (editing starts first).
  void PressedAt(TPoint clientPoint);

protected:
  bool FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool droppedDown_ = false;
};

class TgxBarComboControl : public TCustomgxBarComboControl {
public:
  TgxBarComboControl* AsListComboControl() override { return this; }
  explicit TgxBarComboControl(TgxBarItemLink* link);
  TgxBarCustomCombo* ListCombo() const;
  int CurIndex() const override { return curIndex_; }
  void SetCurIndex(int index) override;
  // A string chosen from the list (click or Enter in the list).
  void ChooseIndex(int index);

protected:
  bool FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  int curIndex_ = -1;
};

// Measuring and drawing the field entries (the bar painter calls these for value controls).
bool IsValueControl(TgxBarItemControl& control);
TSize MeasureValueControl(TCanvas& canvas, TgxBarItemControl& control, bool menu, int itemHeight, int glyphColumn);
void DrawValueControl(TCanvas& canvas, TgxBarItemControl& control, const TRect& r, bool menu, bool selected,
                      int glyphColumn);

// The drop-down list of a combo: a top-level list window that never takes the focus.
class TgxBarDropDownListBox : public TCustomControl {
public:
  explicit TgxBarDropDownListBox(TgxBarCustomCombo& combo);
  TgxBarComboControl* Control = nullptr;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int index);
  int Count() const;
  // The entry at a client point, or -1.
  int ItemAt(TPoint p) const;
  TRect ItemRect(int index) const;
  // Keys passed on from the field (Up, Down, Page Up, Page Down); true when used.
  bool HandleKey(WORD key);
  // Measures the entries and takes the size for the field's width.
  void SizeFor(int fieldWidth);
  // Opened by a press still held: the list takes the mouse, and the press goes on in it once the
  // mouse enters it (a release there chooses).
  void TrackHeldPress();
  bool Tracking() const { return tracking_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Paint() override;

private:
  int VisibleRows() const;
  void UpdateScrollBar();
  TgxBarCustomCombo& combo_;
  std::vector<int> heights_;
  int itemIndex_ = -1, topIndex_ = 0;
  bool tracking_ = false;
};

// Closes an open combo drop-down when the mouse is pressed outside it (the mouse hook asks).
bool CloseDropDownForPress(HWND target);
// Whether the window is the open drop-down of a combo field (or inside it).
bool InOpenDropDown(HWND target);
void InstallValueControls();
