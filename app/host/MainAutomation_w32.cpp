// The automation object of mvlite2: every member of IApplication, written here once. Each takes the
// call across the COM boundary (wide strings and VARIANT_BOOLs there, the program's text here) and
// does its work on the main window through the narrow part of it the members need (MainAutomation.h).
// A new member is its line in Marvane.idl and its method here.
#include "app/host/MainAutomation.h"

#include <new>
#include <stdexcept>

#include "app/host/AutomationObject.h"
#include "app/host/HostCall.h"
#include "app/host/HostStyleText.h"
#include "classlib/ResStrings.h"
#include "core/HtmlUtils.h"

namespace {
constexpr int kModalLoopBusy = 62262;
constexpr int kNulInFileName = 62271;

// A file name a host passes. A NUL in it would end the name where the system reads it: another file
// than the one named would be opened, so the call is refused before anything changes.
std::string HostFileName(BSTR name) {
  std::string text = FromBstr(name);
  if (text.find('\0') != std::string::npos) throw std::invalid_argument(LoadResString(kNulInFileName));
  return text;
}

class TMVLiteApplication final : public TAutomationObject {
public:
  // IApplication
  HRESULT STDMETHODCALLTYPE EditInlineStyle(BSTR wsStyleText) override {
    return EditingCall([&](TMainAutomationWindow& w) {
      w.ClaimEditor();
      w.HostCall().ForgetHost();
      // These members have no result of their own: a text the user kept out is an error, not a success.
      if (!w.EditInlineText(FromBstr(wsStyleText))) throw std::runtime_error(LoadResString(kUserKeptFile));
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyleText(BSTR wsStyleText) override {
    return EditingCall([&](TMainAutomationWindow& w) {
      w.ClaimEditor();
      w.HostCall().ForgetHost();
      if (!w.EditBlockText(FromBstr(wsStyleText))) throw std::runtime_error(LoadResString(kUserKeptFile));
    });
  }
  HRESULT STDMETHODCALLTYPE GetStyleTextAsInlineStyle(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMainAutomationWindow& w) { *Value = ToBstr(w.InlineStyleText()); });
  }
  HRESULT STDMETHODCALLTYPE get_Initialized(VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    // The one member a host may ask before the program is up (or without a window): it asks to
    // learn just that.
    *Value = VARIANT_FALSE;
    return Guarded([&] {
      if (TMainAutomationWindow* w = AutomationWindow()) *Value = ToVariantBool(w->IsInitialized());
    });
  }
  HRESULT STDMETHODCALLTYPE BringToFront() override {
    return Call([&](TMainAutomationWindow& w) { w.BringToFront(); });
  }
  HRESULT STDMETHODCALLTYPE get_StyleText(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMainAutomationWindow& w) { *Value = ToBstr(w.StyleText()); });
  }
  HRESULT STDMETHODCALLTYPE put_StyleText(BSTR Value) override {
    return EditingCall([&](TMainAutomationWindow& w) {
      w.ClaimEditor();
      w.SetStyleText(FromBstr(Value));
    });
  }
  HRESULT STDMETHODCALLTYPE OpenFile(BSTR* wsFileName, VARIANT_BOOL* Value) override {
    if (!wsFileName || !Value) return E_POINTER;
    return EditingCall([&](TMainAutomationWindow& w) {
      std::string name = HostFileName(*wsFileName);
      FileURLToPath(name);
      w.ClaimEditor();
      const bool opened = w.OpenDocument(name);
      if (opened) {
        // Started by COM the window is still hidden: the user sees the file the host opened.
        w.BringToFront();
        // The name chosen in the open dialog goes back to the host, as the member promises.
        ReplaceBstr(wsFileName, name.empty() ? w.DocumentFileName() : name);
      }
      *Value = ToVariantBool(opened);
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyle(BSTR* wsStyleText, MVStyleEditType enStyleType, long hWndOwner,
                                      BSTR wsHostName, VARIANT_BOOL* Value) override {
    if (!wsStyleText || !Value) return E_POINTER;
    return EditingCall([&](TMainAutomationWindow& w) {
      if (enStyleType != stedInline && enStyleType != stedBlock) throw std::invalid_argument("Unknown style type.");
      // Asked before this call's host takes the place of the one being edited.
      w.ClaimEditor();
      std::string text = FromBstr(*wsStyleText);
      HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hWndOwner));
      const bool done = w.HostCall().EditStyle(text, enStyleType == stedBlock, owner, FromBstr(wsHostName));
      *Value = ToVariantBool(done);
      if (done) ReplaceBstr(wsStyleText, text);
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyleSheet(BSTR wsFileName, VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    return EditingCall([&](TMainAutomationWindow& w) {
      const std::string name = HostFileName(wsFileName);
      w.ClaimEditor();
      *Value = ToVariantBool(w.HostCall().EditStyleSheet(name));
    });
  }
  HRESULT STDMETHODCALLTYPE IsMarvaneLite(VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    *Value = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PreviewFile(BSTR* Value) override {
    if (!Value) return E_POINTER;
    *Value = SysAllocString(L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_PreviewFile(BSTR) override { return S_OK; }
};

}  // namespace

std::string TAutomationObject::ModalLoopBusyText() { return LoadResString(kModalLoopBusy); }

HRESULT CreateApplicationObject(IApplication** result) {
  if (!result) return E_POINTER;
  *result = nullptr;
  auto* app = new (std::nothrow) TMVLiteApplication();
  if (!app) return E_OUTOFMEMORY;
  if (!app->Init()) {
    app->Release();
    return TYPE_E_CANTLOADLIBRARY;
  }
  *result = app;
  return S_OK;
}
