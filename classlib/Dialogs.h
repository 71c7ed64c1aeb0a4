// The system's common dialogs: open and save, colour, font, find and replace, print.
//
// All of them run through one replaceable seam: a handler installed with SetDialogHandler receives
// the dialog object in place of the system's dialog, fills in what a user would choose and answers
// true (accepted) or false (cancelled). Tests answer dialogs that way; message boxes have their own
// seam in MsgBox.h.
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <memory>
#include <string>

#include "classlib/Component.h"
#include "classlib/Graphics.h"
#include "classlib/StringList.h"

class TUtilWindow;

class TCommonDialog : public TComponent {
public:
  explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
  // Shows the dialog (owned by the active window) or hands it to the installed handler; true when
  // the user accepted it.
  bool Execute();
  TNotifyEvent OnShow, OnClose;

protected:
  virtual bool DoExecute(HWND owner) = 0;
};

using TDialogHandler = std::function<bool(TCommonDialog& Dialog)>;
// Installs a handler in place of the system's dialogs and returns the one it replaces; an empty
// handler restores the system's dialogs.
TDialogHandler SetDialogHandler(TDialogHandler handler);

enum TOpenOption : unsigned {
  ofReadOnly = 1u << 0, ofOverwritePrompt = 1u << 1, ofHideReadOnly = 1u << 2, ofNoChangeDir = 1u << 3,
  ofAllowMultiSelect = 1u << 4, ofPathMustExist = 1u << 5, ofFileMustExist = 1u << 6,
  ofCreatePrompt = 1u << 7, ofNoReadOnlyReturn = 1u << 8, ofEnableSizing = 1u << 9
};
using TOpenOptions = unsigned;

class TOpenDialog : public TCommonDialog {
public:
  explicit TOpenDialog(TComponent* owner) : TCommonDialog(owner) {}
  std::string FileName;
  // The chosen files (one unless ofAllowMultiSelect).
  TStringList& Files() { return files_; }
  // Pairs of description and pattern separated by "|": "Style sheets (*.css)|*.css|All files|*.*".
  std::string Filter;
  // 1-based index of the filter in use.
  int FilterIndex = 1;
  std::string InitialDir, DefaultExt, Title;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

protected:
  bool DoExecute(HWND owner) override;
  bool RunFileDialog(HWND owner, bool save);

private:
  TStringList files_;
};

class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner) {}

protected:
  bool DoExecute(HWND owner) override;
};

enum TColorDialogOption : unsigned { cdFullOpen = 1, cdPreventFullOpen = 2, cdSolidColor = 4, cdAnyColor = 8 };

class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* owner) : TCommonDialog(owner) {}
  TColor Color = clBlack;
  // The 16 custom colours as "ColorA=RRGGBB" ... "ColorP=RRGGBB" (hexadecimal, red first); absent
  // entries are white.
  TStringList& CustomColors() { return customColors_; }
  unsigned Options = 0;

protected:
  bool DoExecute(HWND owner) override;

private:
  TStringList customColors_;
};

enum TFontDialogOption : unsigned {
  fdEffects = 1, fdTrueTypeOnly = 2, fdFixedPitchOnly = 4, fdForceFontExist = 8, fdLimitSize = 16,
  fdNoStyleSel = 32, fdScreenFonts = 64
};

class TFontDialog : public TCommonDialog {
public:
  explicit TFontDialog(TComponent* owner) : TCommonDialog(owner) {}
  TFont& Font() { return font_; }
  int MinFontSize = 0, MaxFontSize = 0;
  unsigned Options = fdEffects | fdScreenFonts;

protected:
  bool DoExecute(HWND owner) override;

private:
  TFont font_;
};

enum TFindOption : unsigned {
  frDown = 1u << 0, frFindNext = 1u << 1, frHideMatchCase = 1u << 2, frHideWholeWord = 1u << 3,
  frHideUpDown = 1u << 4, frMatchCase = 1u << 5, frDisableMatchCase = 1u << 6, frDisableUpDown = 1u << 7,
  frDisableWholeWord = 1u << 8, frReplace = 1u << 9, frReplaceAll = 1u << 10, frWholeWord = 1u << 11
};
using TFindOptions = unsigned;

// Modeless: Execute shows the dialog and returns at once; OnFind fires for each "Find Next".
class TFindDialog : public TCommonDialog {
public:
  explicit TFindDialog(TComponent* owner);
  ~TFindDialog() override;
  std::string FindText;
  TFindOptions Options = frDown;
  void CloseDialog();
  bool Showing() const { return window_ != nullptr; }
  // The system's dialog window while it is shown.
  HWND Handle() const { return window_; }
  // The screen position of the dialog's top-left corner; (-1, -1) while it is not shown.
  TPoint Position() const;
  // What the dialog does when the user asks to find (a handler of the seam calls it too).
  virtual void Find();
  TNotifyEvent OnFind;

protected:
  bool DoExecute(HWND owner) override;
  virtual bool IsReplace() const { return false; }
  // A notification from the system's dialog.
  virtual void Notify(const FINDREPLACEA& fr);
  void ReadOptions(const FINDREPLACEA& fr);

private:
  std::unique_ptr<TUtilWindow> owner_;
  std::unique_ptr<FINDREPLACEA> data_;
  std::string findBuffer_, replaceBuffer_;
  HWND window_ = nullptr;
  friend class TReplaceDialog;
};

class TReplaceDialog : public TFindDialog {
public:
  explicit TReplaceDialog(TComponent* owner) : TFindDialog(owner) {}
  std::string ReplaceText;
  // "Replace" (frReplace) and "Replace All" (frReplaceAll).
  virtual void Replace();
  TNotifyEvent OnReplace;

protected:
  bool IsReplace() const override { return true; }
  void Notify(const FINDREPLACEA& fr) override;
};

enum class TPrintRange { prAllPages, prSelection, prPageNums };
enum TPrintDialogOption : unsigned {
  poPrintToFile = 1, poPageNums = 2, poSelection = 4, poWarning = 8, poDisablePrintToFile = 16
};

class TPrintDialog : public TCommonDialog {
public:
  explicit TPrintDialog(TComponent* owner) : TCommonDialog(owner) {}
  ~TPrintDialog() override;
  int Copies = 1, FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
  bool Collate = false, PrintToFile = false;
  TPrintRange PrintRange = TPrintRange::prAllPages;
  unsigned Options = 0;
  // The device context of the chosen printer after an accepted dialog; the caller takes it over
  // (DeleteDC). nullptr when none.
  HDC TakePrinterDC();

protected:
  bool DoExecute(HWND owner) override;

private:
  TMemoryDC dc_;
};
