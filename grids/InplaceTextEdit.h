// The single-line text editor that the grids place over a cell: a system edit window, talked to only
// through edit-control messages, so that selection, caret and clipboard behave as in any edit box.
#pragma once
#include <string>

#include "grids/InplaceEdit.h"

class TgxInplaceTextEdit : public TgxInplaceEdit {
public:
  explicit TgxInplaceTextEdit(TComponent* owner);

  // ---- Added to the editor protocol, in the order descendants override them. ----
  virtual void SetMaxLength(int value);
  virtual int GetSelStart();
  virtual void SetSelStart(int value);
  virtual int GetSelLength();
  virtual void SetSelLength(int value);
  virtual std::string GetSelText();
  // The text the cell had when the edit began.
  virtual void RestoreText();
  // Copies at most bufSize - 1 selected characters (and a terminating zero); returns their number.
  virtual int GetSelTextBuf(char* buffer, int bufSize);
  virtual bool UsesEditClass() { return true; }

  void AdjustEditRect() override;
  int GetBorderStyle() override { return BorderStyle; }
  void SetBorderStyle(int value) override;
  bool GetReadOnly() override { return ReadOnly; }
  void SetReadOnly(bool value) override;
  void CaretToEnd() override;
  void SelectAll() override;
  void Reset() override;
  bool IsTextEditor() override { return true; }

  int MaxLength() const { return maxLength_; }
  int CharCase() const { return charCase_; }
  void SetCharCase(int value);
  // The window's modified flag (kept here while there is no window).
  bool Modified();
  void SetModified(bool value);
  // The typing the box's undo took back, put back while nothing was typed since (also through the
  // rich-edit messages EM_CANREDO and EM_REDO, as a window that finds the box by its handle asks).
  bool CanRedo();
  bool Redo();

  // The text at the start of the edit.
  std::string SavedText;
  char PasswordChar = '\0';
  bool ReadOnly = false;
  bool AutoSelect = true;
  bool HideSelection = true;
  bool OEMConvert = false;

protected:
  int BorderStyle = 0;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  bool IsMultiLine();

private:
  int maxLength_ = 0;
  int charCase_ = 0;
  bool modified_ = false;
  // What the last undo took back: the text and selection before it, and the text it left.
  bool canRedo_ = false;
  bool redoing_ = false;
  std::string redoText_, undoneTo_;
  DWORD redoSelStart_ = 0, redoSelEnd_ = 0;
};
