// The completion pop-up of the editor: a borderless owner-drawn list that floats over the text,
// shows itself a short delay after a trigger character, narrows as the user types and hands the
// chosen entry back. The editor feeds it the keys of the text (KeyPress, KeyDown) while it is shown
// or waiting. TkqStyleInsight fills it with the properties and values of a style definition.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"
#include "editor/InsightList.h"
#include "editor/StyleIcons.h"
#include "editor/StyleInsight.h"
#include "editor/UndoStack.h"

class TCustomSourceMemo;

using TInsightSelectEvent = std::function<void(TObject* Sender, const std::string& Value)>;
using TInsightPositionEvent = std::function<void(TObject* Sender, int& X, int& Y)>;

class TkqInsightBase : public TListBox {
public:
  explicit TkqInsightBase(TComponent* owner);
  ~TkqInsightBase() override;

  std::string Filter;
  // The characters that start the delay (at most 4).
  const std::string& Triggers() const { return triggers_; }
  void SetTriggers(const std::string& triggers) { triggers_ = triggers.substr(0, 4); }
  int Delay() const { return delay_; }
  // Never below 250 ms.
  void SetDelay(int ms) { delay_ = insight::ClampDelay(ms); }
  bool SingleClickSelect = false;
  TInsightSelectEvent OnItemSelected;
  TInsightPositionEvent OnRequestPosition;
  std::string LastSelected;
  // The editor's selection as the user left it, when taking the entry selected the text it replaces
  // (a whole value): the insertion's undo gives the user's selection back. Each take sets it anew.
  std::optional<TUndoSelection> SelectionBeforeTake;
  // The window whose form owns the pop-up (the editor).
  TWinControl* Host = nullptr;

  virtual void Clear();
  virtual bool FillList();
  void SetItems(const TkqInsightRecordArray& records);
  virtual bool GetItemRecord(int index, TkqInsightRecord& record) const;
  virtual void TriggerFired(char key);
  virtual void GetInsertText(int index, std::string& text, bool& accept);
  virtual void ItemTaken(const std::string& text);
  // The editor's keys: a handled key is not the editor's.
  virtual void KeyPress(char key, bool& handled);
  virtual void KeyDown(WORD key, bool& handled);
  virtual void Popup(int x, int y, int width);
  virtual void PopupAtRequestedPosition();
  void Hide();
  // Waiting for the delay to pass.
  bool Waiting() const { return timer_ && timer_->Enabled(); }
  bool Showing() { return HandleAllocated() && IsWindowVisible(Handle()); }
  int AutoWidth();
  // The window's height for the lines it holds.
  int PopupHeight() const;
  int LineHeight() const { return lineHeight_; }
  int Count() const { return static_cast<int>(records_.size()); }
  // Takes the selected entry (Enter, a double click).
  void TakeSelected();
  // The characters typed before the list opened become its filter: the first line that begins with
  // them is selected. False when none does.
  bool Narrow(const std::string& typed);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  // The timer's end: the list appears where the editor asks.
  void DelayPassed();
  void StartDelay();
  void StopDelay();
  void SelectLine(int index);

private:
  using TListBox::KeyDown;
  using TListBox::KeyPress;
  TkqInsightRecordArray records_;
  std::string triggers_;
  int delay_ = insight::kDefaultDelay;
  int lineHeight_ = 16;
  std::unique_ptr<TTimer> timer_;
  TFont itemFont_;
};

// The completion list of the style-sheet editor.
class TkqStyleInsight : public TkqInsightBase {
public:
  explicit TkqStyleInsight(TComponent* owner);
  ~TkqStyleInsight() override;
  TkqStyleDefinition* StyleDefinition() const { return model_.StyleDefinition; }
  void SetStyleDefinition(TkqStyleDefinition* definition) { model_.StyleDefinition = definition; }
  // The editor the list serves (not owned; none allowed): the text at its caret decides the list.
  TCustomSourceMemo* Memo() const { return memo_; }
  void SetMemo(TCustomSourceMemo* memo);
  TkqStyleInsightModel& Model() { return model_; }
  int Mode() const { return model_.Mode; }
  const std::string& PropertyName() const { return model_.PropertyName; }

  void TriggerFired(char key) override;
  bool FillList() override;
  void ShowValuesFor(const std::string& name);
  void KeyPress(char key, bool& handled) override;
  void GetInsertText(int index, std::string& text, bool& accept) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  class TMemoView;
  TkqStyleInsightModel model_;
  TCustomSourceMemo* memo_ = nullptr;
  std::unique_ptr<TMemoView> view_;
};

// The value of the declaration at a memo's caret, without the typed characters before the caret
// (false when the caret is in no value), and its selection: the completion's font entry replaces
// a font-family list as a whole.
bool MemoValueAtCaret(TCustomSourceMemo& memo, size_t typed, std::string& value);
void SelectMemoValueAtCaret(TCustomSourceMemo& memo);
