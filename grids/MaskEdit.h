// The in-place text editor with an edit mask (see MaskEngine.h): literals shown in place, empty
// places blank, typing checked place by place, and a validation that keeps the focus in the
// editor until the required places are filled or Escape brings back the old value. Without a mask
// it is the plain text editor.
#pragma once
#include <string>

#include "classlib/Exception.h"
#include "grids/InplaceTextEdit.h"
#include "grids/MaskEngine.h"

MV_DECLARE_EXCEPTION(EDBEditError, Exception);

enum TMaskStateFlag : unsigned {
  msMasked = 1,        // a mask is in force
  msReEnter = 2,       // a failed validation keeps the focus in the editor
  msSettingValue = 4,  // a descendant sets a value without validation
};
using TMaskState = unsigned;

class TgxInplaceMaskEdit : public TgxInplaceTextEdit {
public:
  explicit TgxInplaceMaskEdit(TComponent* owner);

  const std::string& EditMask() const { return mask_.Text(); }
  void SetEditMask(const std::string& value);
  // The masked text of a value, shown in the window.
  void SetValue(const std::string& value);
  // The window text without the literals (unless the mask saves them) and trailing blanks.
  std::string GetValue();
  bool Masked() const { return (MaskState & msMasked) != 0; }

  void GetEditingText(std::string& s) override;
  // Raises EDBEditError, with the caret at the first unfilled required place, when the changed
  // text leaves a required place empty.
  void ValidateEdit() override;
  void RestoreText() override;
  void Reset() override;
  bool IsModified() override;

  // ---- Added to the editor protocol. ----
  virtual void GetSel(int& start, int& stop);
  // The mask for a new edit; asks the container.
  virtual std::string GetMask();

  // The character classes and separators of the code page: the system's unless set.
  void SetMaskLocale(const TMaskLocale& locale) { mask_ = TEditMask(mask_.Text(), locale); }
  char MaskBlank() const { return mask_.Blank(); }
  int MaxChars() const { return mask_.MaxChars(); }
  bool MaskSave() const { return mask_.SaveLiterals(); }
  int CaretPos() const { return caretPos_; }

  TMaskState MaskState = 0;
  // The value is the window text as it stands, and blanks count as filled.
  bool RawEditText = false;
  // The value at the last entry or clipboard change; Escape restores it.
  std::string OldValue;

protected:
  void WndProc(TMessage& message) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoEnter() override;
  void DoExit() override;
  // Selects the one character at a place, the caret on its left.
  void SetCursor(int place);
  // With an empty selection, selects the character at the caret.
  void CheckCursor();

  // ---- For the editors with a button at their right edge (button, drop-down, spin). ----
  // The button's column of the client area, inside a single-line border; (-1, -1, -1, -1) without
  // a window.
  TRect RightButtonRect(int buttonWidth);
  // The text kept left of the button, the caret in view.
  void KeepTextLeftOfButton(int buttonWidth);
  // In a container that sizes its editors, never narrower than the button and 20 pixels of text.
  void WidenForButton(int buttonWidth);
  // The arrow cursor over the button (anywhere with always) in answer to WM_SETCURSOR: true when set.
  bool ArrowCursorOverButton(TMessage& message, bool always = false);

private:
  TMaskEditor Model();
  // Between the byte places of the text and the positions of the edit window.
  bool EditCountsBytes(const std::string& text);
  int EditPos(const std::string& text, int place);
  int PlaceOf(const std::string& text, int pos);
  void Apply(const TMaskEditor& model);
  // ValidateEdit with the error shown to the user; false when the text failed.
  bool ValidateShown();
  void CutMasked();
  void PasteMasked();
  void ClearMasked();
  TEditMask mask_;
  int caretPos_ = 0;
  int buttonDownX_ = 0;
  // The first bytes of a multi-byte character typed, until its last byte comes.
  std::string pending_;
  int pendingLength_ = 0;
};
