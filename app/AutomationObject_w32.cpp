// What the automation object asks of the main window: a host's style put into the editor, the wait
// for the user's Done or Cancel, and the edited text given back in the host's own shape. Also Done
// and Cancel themselves, which end that wait.
#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <stdexcept>

#include "app/HostRegistration.h"
#include "app/HostStyleText.h"
#include "app/MainForm.h"
#include "classlib/Application.h"
#include "core/FileUtils.h"
#include "core/HtmlUtils.h"
#include "editor/SourceMemo.h"

namespace {

// The last write of a file, to the file system's precision; 0 when there is no such file.
uint64_t LastWriteOf(const std::string& fileName) {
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

// A host call's owner window and host name last only as long as the call.
struct THostCallScope {
  TfMVLiteMain& Form;
  ~THostCallScope() {
    Form.SetOwnerWindow(nullptr);
    Form.SetHostName("");
  }
};

}  // namespace

// ---- The host -----------------------------------------------------------------------------------------

void TfMVLiteMain::SetOwnerWindow(HWND owner) {
  // A window that does not exist is no owner.
  ownerWindow_ = owner && IsWindow(owner) ? owner : nullptr;
  if (!ownerWindow_) return;
  ::SetFocus(Application->Handle());
  if (HandleAllocated()) SetForegroundWindow(Handle());
}

void TfMVLiteMain::SetHostName(const std::string& name) { hostName_ = name; }

bool TfMVLiteMain::TellVersion4Host(const char* method) {
  if (ownerWindow_ || !HostEditorRunning() || !HostEditorIsVersion4()) return false;
  std::wstring wide(method, method + strlen(method));
  return CallRunningObject(L"GorvathClientApp.TGorvathClientApp", wide.c_str());
}

// ---- Done and Cancel -----------------------------------------------------------------------------------

void TfMVLiteMain::DoneExecute(TObject*) {
  done_ = true;
  cancelled_ = false;
  if (PropertiesPageActive()) FocusEditor();
  // A version-4 host that handed its text over without waiting hears of Done through its own
  // object; a call that waits ends here whatever host runs beside it.
  if (waitingCalls_ == 0 && !ownerWindow_ && HostEditorRunning() && HostEditorIsVersion4()) {
    TellVersion4Host("StyleEditUpdated");
    return;
  }
  Close();
}

void TfMVLiteMain::CancelExecute(TObject*) {
  if (!initialized_) return;
  cancelled_ = true;
  done_ = false;
  Close();
}

// ---- The wait ---------------------------------------------------------------------------------------

bool TfMVLiteMain::WaitForEditEnd() {
  const uint64_t generation = editGeneration_;
  ++waitingCalls_;
  struct TCount {
    int& n;
    ~TCount() { --n; }
  } count{waitingCalls_};
  auto ended = [&] {
    // Another text went into the editor (a file, another host's style): this call's text is gone.
    return cancelled_ || Application->Terminated() || editGeneration_ != generation;
  };
  while (running_) {
    Application->HandleMessage();
    if (ended()) return false;
  }
  // A Cancel handled while the text was being put in ended the edit before the wait began.
  return !ended();
}

// ---- The members of the automation object ----------------------------------------------------------

void TfMVLiteMain::EditInlineStyle(const std::string& text) {
  SetOwnerWindow(nullptr);
  SetHostName("");
  EditInlineText(text);
}

void TfMVLiteMain::EditStyleText(const std::string& text) {
  SetOwnerWindow(nullptr);
  SetHostName("");
  EditBlockText(text);
}

std::string TfMVLiteMain::GetStyleTextAsInlineStyle() { return InlineStyleOf(StyleText()); }

bool TfMVLiteMain::OpenFile(std::string& fileName) {
  std::string name = fileName;
  FileURLToPath(name);
  if (!OpenDocument(name)) return false;
  // The name chosen in the open dialog goes back to the host, as the member promises.
  fileName = name.empty() ? fileName_ : name;
  // Started by COM the window is still hidden: the user sees the file the host opened.
  BringToFront();
  return true;
}

bool TfMVLiteMain::EditStyle(std::string& styleText, MVStyleEditType styleType, HWND owner,
                             const std::string& hostName) {
  if (styleType != stedInline && styleType != stedBlock) throw std::invalid_argument("Unknown style type.");
  const std::string original = styleText;
  // The unit the text went in with is the one it comes back with, whatever the options say by then.
  const std::string unit = HostIndentUnit();
  THostCallScope scope{*this};
  SetOwnerWindow(owner);
  SetHostName(hostName);
  // Every call waits for its own Done: a host that keeps its object gets a real edit each time.
  running_ = true;
  const bool putIn = styleType == stedInline ? EditInlineText(styleText)
                                             : EditBlockText(BlockEditorText(styleText, unit));
  // The user kept their open document: nothing was edited, the host keeps its text.
  if (!putIn) return false;
  if (!WaitForEditEnd()) return false;
  if (styleType == stedInline)
    styleText = GetStyleTextAsInlineStyle();
  else
    styleText = HostBlockResult(StyleText(), original, unit);
  return true;
}

bool TfMVLiteMain::EditStyleSheet(const std::string& fileName) {
  std::string name = fileName;
  FileURLToPath(name);
  const uint64_t before = LastWriteOf(name);
  THostCallScope scope{*this};
  SetOwnerWindow(nullptr);
  SetHostName("");
  running_ = true;
  if (!OpenDocument(name)) return false;
  // Started by COM the window is still hidden: the user must see the sheet to end the edit.
  BringToFront();
  if (!WaitForEditEnd()) return false;
  const uint64_t after = LastWriteOf(name);
  return after != 0 && after != before;
}
