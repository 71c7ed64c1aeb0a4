/*
 * Runs the system's common dialogs behind TCommonDialog::Execute, which either passes the dialog
 * to the installed handler or calls the subclass's DoExecute with the active window, firing OnShow
 * and OnClose around it. Each DoExecute copies the object's fields and option bits into the Win32
 * structure, calls the ANSI dialog function, and on acceptance copies the results back. The open
 * and save dialogs install a thread CBT hook for the length of the call, which finds its state
 * through a thread_local pointer. Find and replace are modeless: a hidden utility window receives
 * the registered find message and routes each notification through Notify to Find or Replace, so
 * the buffers and structure must live as long as the system window.
 */
#include "classlib/Dialogs.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "classlib/Application.h"
#include "classlib/ModalLoop.h"
#include "classlib/SysUtils.h"
#include "classlib/UtilWindow.h"

namespace {
// One handler for the process, built on first use; both the seam setter and Execute go through
// this accessor.
TDialogHandler& Handler() {
  static TDialogHandler handler;
  return handler;
}

// The file dialogs place themselves at the owner's top-left corner, which for a maximized window
// is the corner of the screen: a thread hook moves the dialog over the middle of its owner (kept
// on the owner's monitor) when it first becomes active.
struct TFileDialogPlacement {
  HWND owner = nullptr;
  HHOOK hook = nullptr;
  bool placed = false;
};
// A hook procedure takes no user data, so it reads the running file dialog's placement here; set
// only while a file dialog call is in progress on this thread.
thread_local TFileDialogPlacement* gFileDialogPlacement = nullptr;

// Example: owner spanning 0..1920 by 0..1040 and an 800x600 dialog give x = (1920 - 800) / 2 = 560
// and y = (1040 - 600) / 2 = 220. Without an owner, with an unreadable owner rectangle or a
// minimized owner, the monitor's work area is centred on instead.
void CentreOverOwner(HWND dialog, HWND owner) {
  RECT d{}, o{};
  if (!GetWindowRect(dialog, &d)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor);
  if (!owner || !GetWindowRect(owner, &o) || IsIconic(owner)) o = monitor.rcWork;
  const int w = d.right - d.left, h = d.bottom - d.top;
  int x = o.left + (o.right - o.left - w) / 2, y = o.top + (o.bottom - o.top - h) / 2;
  const RECT& work = monitor.rcWork;
  // min keeps the right and bottom edges inside the work area; max runs last, so a dialog larger
  // than the work area stays aligned to its left and top edges.
  x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - w));
  y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - h));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK FileDialogCbtHook(int code, WPARAM wParam, LPARAM lParam) {
  TFileDialogPlacement* placement = gFileDialogPlacement;
  // Only the first activation of the system dialog class owned by our owner is moved, so later
  // activations leave the user's placement alone, and other windows such as message boxes owned by
  // the file dialog are skipped.
  if (code == HCBT_ACTIVATE && placement && !placement->placed) {
    HWND w = reinterpret_cast<HWND>(wParam);
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::strcmp(name, "#32770") == 0 && GetWindow(w, GW_OWNER) == placement->owner) {
      placement->placed = true;
      CentreOverOwner(w, placement->owner);
    }
  }
  // The hook chain is always passed on, whether or not this hook acted.
  return CallNextHookEx(placement ? placement->hook : nullptr, code, wParam, lParam);
}
}  // namespace

// Returns the replaced handler so a caller such as a test can put it back afterwards.
TDialogHandler SetDialogHandler(TDialogHandler handler) {
  TDialogHandler old = std::move(Handler());
  Handler() = std::move(handler);
  return old;
}

bool TCommonDialog::Execute() {
  // The system's dialog (or a handler that stands in for it) waits for the user in a loop of its own.
  TModalLoopScope modal;
  // A handler replaces the whole path: OnShow, OnClose, the hint cancel and DoExecute are all
  // skipped.
  if (Handler()) return Handler()(*this);
  Fire(OnShow, this);
  if (Application) Application->CancelHint();
  bool result = DoExecute(GetActiveWindow());
  Fire(OnClose, this);
  return result;
}

// ---- open and save ----

bool TOpenDialog::DoExecute(HWND owner) { return RunFileDialog(owner, false); }
bool TSaveDialog::DoExecute(HWND owner) { return RunFileDialog(owner, true); }

bool TOpenDialog::RunFileDialog(HWND owner, bool save) {
  // The filter's "|" separators become the NULs the system wants, with a double NUL at the end.
  std::string filter = Filter;
  for (char& c : filter)
    if (c == '|') c = '\0';
  filter.append(2, '\0');
  // 64 KiB leaves room for multi-selection lists; copying at most size - 1 characters keeps the
  // last NUL, so a longer FileName is cut short but stays terminated.
  std::vector<char> buffer(65536, '\0');
  std::strncpy(buffer.data(), FileName.c_str(), buffer.size() - 1);

  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  // An empty Filter passes nullptr rather than a string of bare NULs.
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrDefExt = DefaultExt.empty() ? nullptr : DefaultExt.c_str();
  ofn.Flags = OFN_EXPLORER;
  if (Options & ofReadOnly) ofn.Flags |= OFN_READONLY;
  if (Options & ofOverwritePrompt) ofn.Flags |= OFN_OVERWRITEPROMPT;
  if (Options & ofHideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
  if (Options & ofNoChangeDir) ofn.Flags |= OFN_NOCHANGEDIR;
  if (Options & ofAllowMultiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
  if (Options & ofPathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
  if (Options & ofFileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
  if (Options & ofCreatePrompt) ofn.Flags |= OFN_CREATEPROMPT;
  if (Options & ofNoReadOnlyReturn) ofn.Flags |= OFN_NOREADONLYRETURN;
  if (Options & ofEnableSizing) ofn.Flags |= OFN_ENABLESIZING;

  // The previous placement is saved with exchange and restored after the call, so a file dialog
  // opened while another runs on this thread gets its own placement and the outer one is restored
  // when it returns.
  TFileDialogPlacement placement;
  placement.owner = owner;
  placement.hook = SetWindowsHookExA(WH_CBT, FileDialogCbtHook, nullptr, GetCurrentThreadId());
  TFileDialogPlacement* outer = std::exchange(gFileDialogPlacement, &placement);
  BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  gFileDialogPlacement = outer;
  // If the hook could not be installed, the dialog simply keeps the system's position.
  if (placement.hook) UnhookWindowsHookEx(placement.hook);
  if (!ok) return false;
  // The filter the user ended on is kept for the next showing.
  FilterIndex = static_cast<int>(ofn.nFilterIndex);
  files_.Clear();
  // With several files: the folder, then the names, each ending with a NUL.
  const char* p = buffer.data();
  std::string first = p;
  p += first.size() + 1;
  // A NUL right after the first string means one name: the first string is the full path. Example:
  // "C:\\Docs", "a.txt", "b.txt", then an empty string, gives C:\\Docs\\a.txt and C:\\Docs\\b.txt.
  if ((Options & ofAllowMultiSelect) && *p) {
    std::string dir = first;
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    for (; *p; p += std::strlen(p) + 1) files_.Add(dir + p);
  } else {
    files_.Add(first);
  }
  // FileName takes the first chosen file.
  FileName = files_.Get(0);
  return true;
}

// ---- colour ----

bool TColorDialog::DoExecute(HWND owner) {
  static const char kNames[] = "ABCDEFGHIJKLMNOP";
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) {
    // Keys run ColorA to ColorP; anything other than exactly six characters, or text stoul
    // rejects, stays white.
    std::string v = customColors_.Values(std::string("Color") + kNames[i]);
    unsigned rgb = 0xFFFFFF;
    if (v.size() == 6) {
      try {
        rgb = std::stoul(v, nullptr, 16);
      } catch (...) {
        rgb = 0xFFFFFF;  // a broken stored value: white, as an absent one
      }
    }
    // The stored text is red first, while COLORREF keeps red in the low byte, so the bytes are
    // split out: 0xFF8000 becomes RGB(0xFF, 0x80, 0x00).
    custom[i] = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof(cc);
  cc.hwndOwner = owner;
  // CC_RGBINIT makes the dialog open on the current Color.
  cc.rgbResult = ColorToRGB(Color);
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT;
  if (Options & cdFullOpen) cc.Flags |= CC_FULLOPEN;
  if (Options & cdPreventFullOpen) cc.Flags |= CC_PREVENTFULLOPEN;
  if (Options & cdSolidColor) cc.Flags |= CC_SOLIDCOLOR;
  if (Options & cdAnyColor) cc.Flags |= CC_ANYCOLOR;
  if (!ChooseColorA(&cc)) return false;
  Color = static_cast<TColor>(cc.rgbResult);
  // All 16 entries are written back after an accepted dialog, so absent ones come back as FFFFFF.
  for (int i = 0; i < 16; ++i) {
    COLORREF c = custom[i];
    customColors_.SetValue(std::string("Color") + kNames[i],
                           IntToHex((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c), 6));
  }
  return true;
}

// ---- font ----

bool TFontDialog::DoExecute(HWND owner) {
  LOGFONTA lf{};
  lf.lfHeight = font_.Height();
  lf.lfWeight = (font_.Style() & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font_.Style() & fsItalic) != 0;
  lf.lfUnderline = (font_.Style() & fsUnderline) != 0;
  lf.lfStrikeOut = (font_.Style() & fsStrikeOut) != 0;
  lf.lfCharSet = static_cast<BYTE>(font_.Charset());
  // lf is zero-filled, so the copied face name stays terminated even when cut to LF_FACESIZE - 1.
  std::strncpy(lf.lfFaceName, font_.Name().c_str(), LF_FACESIZE - 1);
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof(cf);
  cf.hwndOwner = owner;
  cf.lpLogFont = &lf;
  cf.rgbColors = ColorToRGB(font_.Color());
  cf.Flags = CF_INITTOLOGFONTSTRUCT;
  if (Options & fdEffects) cf.Flags |= CF_EFFECTS;
  if (Options & fdTrueTypeOnly) cf.Flags |= CF_TTONLY;
  if (Options & fdFixedPitchOnly) cf.Flags |= CF_FIXEDPITCHONLY;
  if (Options & fdForceFontExist) cf.Flags |= CF_FORCEFONTEXIST;
  if (Options & fdNoStyleSel) cf.Flags |= CF_NOSTYLESEL;
  if (Options & fdScreenFonts) cf.Flags |= CF_SCREENFONTS;
  // The size limit applies only when fdLimitSize is set and MaxFontSize is positive.
  if ((Options & fdLimitSize) && MaxFontSize > 0) {
    cf.Flags |= CF_LIMITSIZE;
    cf.nSizeMin = MinFontSize;
    cf.nSizeMax = MaxFontSize;
  }
  if (!ChooseFontA(&cf)) return false;
  font_.SetFromLogFont(lf);
  // The colour is read back only when fdEffects is set, because only the effects part of the
  // dialog offers a colour.
  if (Options & fdEffects) font_.SetColor(static_cast<TColor>(cf.rgbColors));
  return true;
}

// ---- find and replace ----

TFindDialog::TFindDialog(TComponent* owner) : TCommonDialog(owner) {}

// Destroys the system window before the buffers, structure and utility window it points into go.
TFindDialog::~TFindDialog() { CloseDialog(); }

void TFindDialog::CloseDialog() {
  if (!window_) return;
  HWND w = window_;
  // Cleared before destroying, so Showing() turns false at once and a repeated call does nothing.
  window_ = nullptr;
  if (Application) Application->RemoveDialogWindow(w);
  DestroyWindow(w);
}

void TFindDialog::Find() { Fire(OnFind, this); }

TPoint TFindDialog::Position() const {
  RECT r;
  if (!window_ || !GetWindowRect(window_, &r)) return {-1, -1};
  return {static_cast<int>(r.left), static_cast<int>(r.top)};
}

bool TFindDialog::DoExecute(HWND owner) {
  // A second Execute while shown brings the window forward and keeps the buffers and options it
  // already has.
  if (window_) {
    SetForegroundWindow(window_);
    return true;
  }
  // Registered once; the system dialog sends this message to its owner for every button press and
  // on closing.
  static const UINT findMessage = RegisterWindowMessageA(FINDMSGSTRINGA);
  if (!owner_) {
    // Created once and reused; it hands the find message to Notify only while data_ exists and
    // sends everything else to the default procedure.
    owner_ = std::make_unique<TUtilWindow>([this](TMessage& m) {
      if (m.Msg == findMessage && data_) Notify(*reinterpret_cast<FINDREPLACEA*>(m.LParam));
      else m.Result = DefWindowProcA(owner_->Handle(), m.Msg, m.WParam, m.LParam);
    });
  }
  (void)owner;
  // The system keeps these buffers while the dialog lives.
  findBuffer_.assign(1024, '\0');
  replaceBuffer_.assign(1024, '\0');
  std::strncpy(findBuffer_.data(), FindText.c_str(), findBuffer_.size() - 1);
  if (auto* r = dynamic_cast<TReplaceDialog*>(this))
    std::strncpy(replaceBuffer_.data(), r->ReplaceText.c_str(), replaceBuffer_.size() - 1);
  // A fresh structure for each showing; data_ keeps it alive because the system keeps using it
  // while the window lives.
  data_ = std::make_unique<FINDREPLACEA>();
  FINDREPLACEA& fr = *data_;
  fr.lStructSize = sizeof(fr);
  // The owner is the hidden utility window rather than the active window passed in, so the find
  // messages reach this object.
  fr.hwndOwner = owner_->Handle();
  fr.lpstrFindWhat = findBuffer_.data();
  fr.wFindWhatLen = static_cast<WORD>(findBuffer_.size());
  fr.lpstrReplaceWith = replaceBuffer_.data();
  fr.wReplaceWithLen = static_cast<WORD>(replaceBuffer_.size());
  if (Options & frDown) fr.Flags |= FR_DOWN;
  if (Options & frMatchCase) fr.Flags |= FR_MATCHCASE;
  if (Options & frWholeWord) fr.Flags |= FR_WHOLEWORD;
  if (Options & frHideMatchCase) fr.Flags |= FR_HIDEMATCHCASE;
  if (Options & frHideWholeWord) fr.Flags |= FR_HIDEWHOLEWORD;
  if (Options & frHideUpDown) fr.Flags |= FR_HIDEUPDOWN;
  if (Options & frDisableMatchCase) fr.Flags |= FR_NOMATCHCASE;
  if (Options & frDisableUpDown) fr.Flags |= FR_NOUPDOWN;
  if (Options & frDisableWholeWord) fr.Flags |= FR_NOWHOLEWORD;
  // Returns the modeless window at once, or nullptr when it could not be created.
  window_ = IsReplace() ? ::ReplaceTextA(&fr) : ::FindTextA(&fr);
  if (!window_) return false;
  // Registered with the application while shown; removed again in CloseDialog and on
  // FR_DIALOGTERM.
  if (Application) Application->AddDialogWindow(window_);
  return true;
}

// Only direction, case, whole word and the three action bits are rewritten; hide and disable bits
// keep their values.
void TFindDialog::ReadOptions(const FINDREPLACEA& fr) {
  FindText = fr.lpstrFindWhat ? fr.lpstrFindWhat : "";
  auto set = [&](TFindOption o, bool on) { Options = on ? (Options | o) : (Options & ~o); };
  set(frDown, fr.Flags & FR_DOWN);
  set(frMatchCase, fr.Flags & FR_MATCHCASE);
  set(frWholeWord, fr.Flags & FR_WHOLEWORD);
  set(frFindNext, fr.Flags & FR_FINDNEXT);
  set(frReplace, fr.Flags & FR_REPLACE);
  set(frReplaceAll, fr.Flags & FR_REPLACEALL);
}

void TFindDialog::Notify(const FINDREPLACEA& fr) {
  // The user closed the dialog: the window is forgotten and OnClose fires; no find is made.
  if (fr.Flags & FR_DIALOGTERM) {
    if (Application) Application->RemoveDialogWindow(window_);
    window_ = nullptr;
    Fire(OnClose, this);
    return;
  }
  ReadOptions(fr);
  // Replace buttons do not count as a find.
  if (fr.Flags & FR_FINDNEXT) Find();
}

void TReplaceDialog::Replace() { Fire(OnReplace, this); }

void TReplaceDialog::Notify(const FINDREPLACEA& fr) {
  // ReplaceText is read before the base class runs, so OnFind and OnReplace handlers see the
  // current text; Replace fires last, after Options holds frReplace or frReplaceAll to tell the
  // two buttons apart.
  if (!(fr.Flags & FR_DIALOGTERM)) ReplaceText = fr.lpstrReplaceWith ? fr.lpstrReplaceWith : "";
  TFindDialog::Notify(fr);
  if (fr.Flags & (FR_REPLACE | FR_REPLACEALL)) Replace();
}

// ---- print ----

TPrintDialog::~TPrintDialog() = default;

HDC TPrintDialog::TakePrinterDC() { return dc_.Release(); }

bool TPrintDialog::DoExecute(HWND owner) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof(pd);
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE;
  if (Collate) pd.Flags |= PD_COLLATE;
  if (PrintToFile) pd.Flags |= PD_PRINTTOFILE;
  // These options work by omission: a missing bit hides or disables that part of the dialog.
  if (!(Options & poPrintToFile)) pd.Flags |= PD_HIDEPRINTTOFILE;
  if (Options & poDisablePrintToFile) pd.Flags |= PD_DISABLEPRINTTOFILE;
  if (!(Options & poPageNums)) pd.Flags |= PD_NOPAGENUMS;
  if (!(Options & poSelection)) pd.Flags |= PD_NOSELECTION;
  if (!(Options & poWarning)) pd.Flags |= PD_NOWARNING;
  if (PrintRange == TPrintRange::prSelection) pd.Flags |= PD_SELECTION;
  if (PrintRange == TPrintRange::prPageNums) pd.Flags |= PD_PAGENUMS;
  // At least one copy is asked for.
  pd.nCopies = static_cast<WORD>(std::max(Copies, 1));
  pd.nFromPage = static_cast<WORD>(FromPage);
  pd.nToPage = static_cast<WORD>(ToPage);
  pd.nMinPage = static_cast<WORD>(MinPage);
  pd.nMaxPage = static_cast<WORD>(MaxPage);
  BOOL ok = PrintDlgA(&pd);
  // The device mode and names are freed whatever the outcome, since only the device context is
  // kept.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (!ok) return false;
  dc_.Reset(pd.hDC);
  Copies = pd.nCopies;
  FromPage = pd.nFromPage;
  ToPage = pd.nToPage;
  Collate = (pd.Flags & PD_COLLATE) != 0;
  PrintToFile = (pd.Flags & PD_PRINTTOFILE) != 0;
  // A selection wins over page numbers when both flags come back.
  PrintRange = (pd.Flags & PD_SELECTION)   ? TPrintRange::prSelection
               : (pd.Flags & PD_PAGENUMS) ? TPrintRange::prPageNums
                                          : TPrintRange::prAllPages;
  return true;
}
