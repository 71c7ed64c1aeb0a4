// The automation object of mvlite2: the members of IApplication, each taking the call across the
// COM boundary (wide strings there, the program's text here) to the program's automation target.
// A new member is its line in app/host/Marvane.idl, its forward here and its virtual in
// TMVLiteAutomationTarget; the main window's body of it is in MainAutomation_w32.cpp (see
// MainAutomation.h).
#include "app/host/AutomationObject.h"

#include <new>

namespace {

class TMVLiteApplication final : public TAutomationObject {
public:
  // IApplication
  HRESULT STDMETHODCALLTYPE EditInlineStyle(BSTR wsStyleText) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.EditInlineStyle(FromBstr(wsStyleText)); });
  }
  HRESULT STDMETHODCALLTYPE EditStyleText(BSTR wsStyleText) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.EditStyleText(FromBstr(wsStyleText)); });
  }
  HRESULT STDMETHODCALLTYPE GetStyleTextAsInlineStyle(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) { *Value = ToBstr(t.GetStyleTextAsInlineStyle()); });
  }
  HRESULT STDMETHODCALLTYPE get_Initialized(VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    // The one member a host may ask before the program is up: it asks to learn just that.
    *Value = VARIANT_FALSE;
    TMVLiteAutomationTarget* t = AutomationTarget();
    if (!t) return S_OK;
    return Call([&](TMVLiteAutomationTarget& target) {
      *Value = target.Initialized() ? VARIANT_TRUE : VARIANT_FALSE;
    }, false);
  }
  HRESULT STDMETHODCALLTYPE BringToFront() override {
    return Call([&](TMVLiteAutomationTarget& t) { t.BringToFront(); });
  }
  HRESULT STDMETHODCALLTYPE get_StyleText(BSTR* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) { *Value = ToBstr(t.StyleText()); });
  }
  HRESULT STDMETHODCALLTYPE put_StyleText(BSTR Value) override {
    return Call([&](TMVLiteAutomationTarget& t) { t.SetStyleText(FromBstr(Value)); });
  }
  HRESULT STDMETHODCALLTYPE OpenFile(BSTR* wsFileName, VARIANT_BOOL* Value) override {
    if (!wsFileName || !Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      std::string name = FromBstr(*wsFileName);
      bool opened = t.OpenFile(name);
      if (opened) {
        BSTR replaced = ToBstr(name);
        SysFreeString(*wsFileName);
        *wsFileName = replaced;
      }
      *Value = opened ? VARIANT_TRUE : VARIANT_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyle(BSTR* wsStyleText, MVStyleEditType enStyleType, long hWndOwner,
                                      BSTR wsHostName, VARIANT_BOOL* Value) override {
    if (!wsStyleText || !Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      std::string text = FromBstr(*wsStyleText);
      HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hWndOwner));
      bool done = t.EditStyle(text, enStyleType, owner, FromBstr(wsHostName));
      *Value = done ? VARIANT_TRUE : VARIANT_FALSE;
      if (done) {
        BSTR replaced = ToBstr(text);
        SysFreeString(*wsStyleText);
        *wsStyleText = replaced;
      }
    });
  }
  HRESULT STDMETHODCALLTYPE EditStyleSheet(BSTR wsFileName, VARIANT_BOOL* Value) override {
    if (!Value) return E_POINTER;
    return Call([&](TMVLiteAutomationTarget& t) {
      *Value = t.EditStyleSheet(FromBstr(wsFileName)) ? VARIANT_TRUE : VARIANT_FALSE;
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

