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

void TfMVLiteMain::TakeOverGoneHostsText() {
  userTookOver_ = true;
  answeredClose_ = false;
  // A new sheet: the file open before the host's text went in is not this text's.
  document_->ForgetFile();
  // The mode switch ends the waiting call's wait; the text and its unsaved edits stay.
  SetEditMode(emFile);
  FocusEditor();
}

// ---- Done and Cancel -----------------------------------------------------------------------------------

void TfMVLiteMain::DoneExecute(TObject*) {
  // The program that asked for the edit has ended: the user is told, and the text stays theirs.
  if (HostCallWaiting() && hostCall_.WaitingHostGone()) {
    MsgBox(LoadResString(kHostEnded), Application->Title(), mb::OK | mb::IconInformation);
    TakeOverGoneHostsText();
    return;
  }
  hostCall_.MarkDone();
  modes_->HostEditsSettled();
  if (PropertiesPageActive()) FocusEditor();
  // A version-4 host that handed its text over without waiting hears of Done through its own
  // object; a call that waits ends here whatever host runs beside it.
  if (!HostCallWaiting() && !OwnerWindow() && HostEditorRunning() && HostEditorIsVersion4()) {
    TellVersion4Host("StyleEditUpdated");
    return;
  }
  TValueRestorer<bool> ending(endingHostEdit_, true);
  Close();
}

void TfMVLiteMain::CancelExecute(TObject*) {
  if (!initialized_) return;
  hostCall_.MarkCancelled();
  modes_->HostEditsSettled();
  TValueRestorer<bool> ending(endingHostEdit_, true);
  Close();
}
