// The main window's side of a host's call: its part of the host call (owner window, the editor, the
// message loop), and Done and Cancel, which end the call's wait.
#include <windows.h>
#include <oleauto.h>

#include <cstring>

#include "app/host/HostRegistration.h"
#include "app/host/HostStyleText.h"
#include "app/inspector/StyleInspector.h"
#include "app/window/MainDocument.h"
#include "app/window/MainEditModes.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "classlib/Guards.h"
#include "classlib/ModalLoop.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

constexpr int kHostEnded = 62263;

// The last write of a file, to the file system's precision; 0 when there is no such file.
uint64_t LastWriteTimeOf(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) return 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Calls a method without arguments on the running automation object of a ProgID; false when there is
// none or the call failed.
bool CallRunningObject(const wchar_t* progId, const wchar_t* method) {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(progId, &clsid))) return false;
  IUnknown* unknown = nullptr;
  if (FAILED(GetActiveObject(clsid, nullptr, &unknown)) || !unknown) return false;
  IDispatch* dispatch = nullptr;
  HRESULT hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  unknown->Release();
  if (FAILED(hr) || !dispatch) return false;
  DISPID id = DISPID_UNKNOWN;
  LPOLESTR name = const_cast<LPOLESTR>(method);
  hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  if (SUCCEEDED(hr)) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  }
  dispatch->Release();
  return SUCCEEDED(hr);
}

}  // namespace

// ---- The host -----------------------------------------------------------------------------------------

bool TfMVLiteMain::TakeOwner(HWND owner) {
  if (!IsWindow(owner)) return false;
  ::SetFocus(Application->Handle());
  if (HandleAllocated()) SetForegroundWindow(Handle());
  return true;
}

std::string TfMVLiteMain::IndentUnit() { return HostIndentUnit(); }

int TfMVLiteMain::TabWidth() { return GetSetting(sidTabWidth).AsInt(4); }

bool TfMVLiteMain::OpenSheet(const std::string& fileName) {
  if (!OpenDocument(fileName)) return false;
  // Started by COM the window is still hidden: the user must see the sheet to end the edit.
  BringToFront();
  return true;
}

uint64_t TfMVLiteMain::LastWriteOf(const std::string& fileName) { return LastWriteTimeOf(fileName); }

void TfMVLiteMain::HandleMessage() { Application->HandleMessage(); }

bool TfMVLiteMain::Terminated() { return Application->Terminated(); }

uint32_t TfMVLiteMain::ProgramOfWindow(HWND window) {
  DWORD process = 0;
  if (!window || !GetWindowThreadProcessId(window, &process)) return 0;
  return process == GetCurrentProcessId() ? 0 : process;
}

void* TfMVLiteMain::WatchProgram(uint32_t processId) { return OpenProcess(SYNCHRONIZE, FALSE, processId); }

bool TfMVLiteMain::ProgramEnded(void* watch) { return watch && WaitForSingleObject(watch, 0) == WAIT_OBJECT_0; }

void TfMVLiteMain::EndWatch(void* watch) {
  if (watch) CloseHandle(watch);
}

bool TfMVLiteMain::AnsweringModalLoop() {
  // A dialog of another kind (the preview's page, the system's) disables the window it belongs to.
  if (ModalLoopRunning() || (HandleAllocated() && !IsWindowEnabled(Handle()))) return true;
  // A value typed into an inspector cell goes into the rule of the text when the cell is left: a
  // host's text put in first would lose it, or take it.
  return kqStyleInspector->HoldsUnpostedValue();
}

bool TfMVLiteMain::TellVersion4Host(const char* method) {
  if (OwnerWindow() || !HostEditorRunning() || !HostEditorIsVersion4()) return false;
  std::wstring wide(method, method + strlen(method));
  return CallRunningObject(L"GorvathClientApp.TGorvathClientApp", wide.c_str());
}

void TfMVLiteMain::TakeOverHostsText() {
  // Read before the mode switch, which leaves the answer's text behind.
  const bool unreceived = EditMode() != emFile && hostCall_.AwaitingReceipt();
  userTookOver_ = true;
  answeredClose_ = false;
  // A new sheet: the file open before the host's text went in is not this text's.
  document_->ForgetFile();
  // The mode switch ends the waiting call's wait; the text and its unsaved edits stay.
  SetEditMode(emFile);
  if (unreceived) document_->MarkUnreceived();
  FocusEditor();
}

void TfMVLiteMain::AnsweredHostLetGo() {
  if (!HandleAllocated()) return;
  returnGeneration_ = hostCall_.Generation();
  PostMessageA(Handle(), kReturnToUsersDocument, 0, 0);
}

void TfMVLiteMain::ReturnToUsersDocument() {
  // Only while the window still shows what that host left and stays open without the hosts.
  if (destroying_ || !initialized_ || hostCall_.Generation() != returnGeneration_ || EditMode() == emFile ||
      HostCallWaiting() || ClosesWhenHostsLetGo())
    return;
  // Not under a dialog, menu or box the user is answering: tried again once it has gone (else the
  // window stayed in the host's mode, and its Done or Cancel ended the program).
  if (AnsweringModalLoop()) {
    SetTimer(Handle(), kReturnToUsersDocument, 250, nullptr);
    return;
  }
  // Edits made after the answer reached nobody: they stay, the user's new sheet.
  if (modes_->HoldsPendingHostEdits()) {
    TakeOverHostsText();
    return;
  }
  document_->ShowUsersDocumentAgain();
  FocusEditor();
}

// ---- Done and Cancel -----------------------------------------------------------------------------------

namespace {
// A version-4 host hands its text over without waiting and hears of Done and Cancel through its
// own automation object.
bool Version4HostListens(HWND owner) { return !owner && HostEditorRunning() && HostEditorIsVersion4(); }
}  // namespace

void TfMVLiteMain::DoneExecute(TObject*) {
  // The program that asked for the edit has ended: the user is told, and the text stays theirs.
  if (HostCallWaiting() && hostCall_.WaitingHostGone()) {
    MsgBox(LoadResString(kHostEnded), Application->Title(), mb::OK | mb::IconInformation);
    TakeOverHostsText();
    return;
  }
  hostCall_.MarkDone();
  if (PropertiesPageActive()) FocusEditor();
  if (HostCallWaiting()) {
    // Given back. A host whose program is not known gets the text only if it is still there: until
    // it shows that it is, the program's end asks about the text.
    modes_->HostEditsSettled();
    if (!hostCall_.WaitingHostKnown()) hostCall_.AwaitReceipt();
  } else if (Version4HostListens(OwnerWindow())) {
    // A version-4 host that handed its text over without waiting hears of Done through its own
    // object and reads the text; the window stays for it.
    if (TellVersion4Host("StyleEditUpdated")) modes_->HostEditsSettled();
    return;
  }
  // Without a call that waits and without a version-4 host nobody takes the text: its edits stay
  // unreceived, and the close below asks about them when it ends the program.
  TValueRestorer<bool> ending(endingHostEdit_, true);
  Close();
}

void TfMVLiteMain::CancelExecute(TObject*) {
  if (!initialized_) return;
  hostCall_.MarkCancelled();
  // The edits are dropped on the user's word where a host's edit ends with them; otherwise nothing
  // is cancelled, and the close asks about them when it ends the program.
  if (HostHearsOfEditEnd()) modes_->HostEditsSettled();
  TValueRestorer<bool> ending(endingHostEdit_, true);
  Close();
}

bool TfMVLiteMain::HostHearsOfEditEnd() { return HostCallWaiting() || Version4HostListens(OwnerWindow()); }
