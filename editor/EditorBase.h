// The memo as an application's editor: its file and save point with a "modified" state that holds
// across undo and redo past the save, change and selection events, update bracketing, the Edit
// menu's operations, the completion entry's insertion, and the scans around the caret that the
// style-sheet editor builds on.
#pragma once
#include <bitset>
#include <functional>
#include <string>

#include "editor/SourceMemo.h"
#include "editor/TemplatePopup.h"

class TMacroKeywords;
class TkqInsightBase;

using TkqMemoStatusEvent = std::function<void(TObject* Sender, const std::string& StatusText)>;

class TkqSourceMemoBase : public TCustomSourceMemo {
public:
  explicit TkqSourceMemoBase(TComponent* owner);
  ~TkqSourceMemoBase() override;

  // Kept for the owner; the editor does not use it.
  int LastSaved = 0;
  std::bitset<256> WhitespaceChars;
  bool InsightEnabled = true;
  bool AutoReplaceEnabled = true;
  bool IgnoreWheelEvents = true;
  TNotifyEvent OnModifyChanged, OnSelectionChanged, OnTextChanged;
  // Not fired by the editor itself.
  TkqMemoStatusEvent OnStatus;
  // Undo or redo reached the text as it was saved.
  TNotifyEvent OnUndoHitLastSave;
  // True while SetText runs.
  bool SettingText() const { return settingText_; }
  int UpdateCount() const { return updateCount_; }

  // A save keeps the undo history; undo back to the saved text then reads as unmodified.
  bool AllowUndoAfterSave() const { return KeepUndoOnSave; }
  void SetAllowUndoAfterSave(bool on) { KeepUndoOnSave = on; }
  // The file last loaded or saved.
  const std::string& Filename() const { return FileName; }

  // ---- Change reports. ----
  virtual void DoChange();
  virtual void DoSelectionChanged();
  // Called after a completion entry was inserted.
  virtual void InsightInserted() {}

  // ---- The completion list. ----
  // The list fed with this editor's keys (not owned; none allowed). It is shown below the caret and
  // its chosen entry is inserted at the caret (InsertInsightItem).
  TkqInsightBase* Insight() const { return insight_; }
  virtual void SetInsight(TkqInsightBase* list);
  // Shows the list below the caret now (filled first when empty); nothing when read-only.
  void ShowInsight();
  // Fires OnModifyChanged when the modified state differs from the one last reported.
  void CheckModifiedChanged();
  bool ReportedModified() const { return reportedModified_; }

  // ---- Text. ----
  // Replaces the whole text (collapsed regions expanded first); the new text is not modified.
  virtual void SetText(const std::string& text);
  virtual void SetCaretPosition(int32_t offset) { SetSelStart(offset); }
  // count characters from start (empty below 1).
  std::string GetTextRange(int32_t start, int32_t count) const;
  // With replaceSelection false the text goes after the selection, which stays.
  void InsertText(const std::string& text, bool replaceSelection);
  // A completion entry at the caret, in undo group 35.
  void InsertInsightItem(const std::string& text);
  // Expands the collapsed region holding the offset.
  void ExpandRegionAt(int32_t offset);
  void SetTopLine(int32_t line);

  // ---- Saving. ----
  // The text as it is now is the saved one: the log is cleared, or (undo after save allowed) its
  // save point set.
  void MarkSaved();
  void RecordSavePoint();

  // ---- Update bracketing: the first level holds painting, the last repaints. ----
  void BeginUpdate();
  void EndUpdate();
  void ApplySettings();

  // ---- The Edit menu. ----
  void SelectAll();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  // The group id undone (redone); 0 when there was nothing to undo (redo).
  int Undo();
  int Redo();
  bool CanUndo();
  bool CanRedo();
  bool CanPaste();

  // ---- Searching. ----
  // Searches and selects like SM_FIND with sfNow (flags sf... of the memo's search); true with the
  // match's start. The user's search text and Find Next position are kept as they were; a search
  // that finds nothing shows nothing (a bad expression is still reported).
  bool FindText(const std::string& pattern, int32_t& position, uint32_t options);

  // ---- Scans around the caret. ----
  bool IsWhitespace(char c) const { return WhitespaceChars.test(static_cast<unsigned char>(c)); }
  // The character before the caret; NUL at the text start.
  char CharBeforeCaret() const;
  // From one step beyond the caret, the first character that is not white space.
  bool FindNonBlank(bool forward, int32_t& position, char& c) const;
  // From one step beyond the caret, the first character of the set; the text's start or end
  // answers only when the set holds NUL.
  bool FindCharInSet(const std::bitset<256>& set, bool forward, int32_t& position) const;
  // Screen point for a completion list of the given size: below the caret's line, above it where
  // the work area ends.
  TPoint GetInsightPosition(int listWidth, int listHeight);

  // ---- Code templates and auto-replace. ----
  // The template whose name ends at the caret replaces the name (undo group 18); with none, the
  // pop-up list of templates opens with the word before the caret highlighted. True when a template
  // was inserted.
  bool ExpandTemplate();
  // The pop-up list of templates (made on first use; owned by the memo).
  TTemplatePopup& TemplatePopup();
  bool TemplatePopupActive() const { return templatePopup_ && templatePopup_->Active(); }

  // Word rules of style sheets.
  static bool IsWordStart(char c);
  static bool IsWordChar(char c);

protected:
  // While the list shows (or InsightEnabled), keys go to it first; what it takes the editor does
  // not see. Scrolling, clicks and the loss of the focus hide it.
  void WndProc(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) override;
  void WMKillFocus(TMessage& m) override;

private:
  // The logical line of the caret: its start and text (without its line end).
  int32_t CaretLine(std::string& text) const;
  // Replaces the count characters before the caret by a macro's body, indented as the line.
  void InsertMacroBody(const TMacroKeywords& table, int32_t count, const std::string& body, int32_t group);
  bool AutoReplace();
  void InsertTemplate(int index);
  TTemplatePopup* templatePopup_ = nullptr;
  TkqInsightBase* insight_ = nullptr;
  char CharAt(int32_t offset) const;
  int UndoRedo(bool redo);
  bool swallowNextChar_ = false;
  bool settingText_ = false;
  bool reportedModified_ = false;
  int updateCount_ = 0;
};
