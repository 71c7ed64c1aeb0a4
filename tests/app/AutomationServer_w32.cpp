// The automation server: the type library bound into the program's resources, the automation object
// driven through IDispatch as a script host drives it, the registration keys, and the real program
// started by COM from this test process.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"
#include "app/host/AutomationServer.h"
#include "tests/app/ComErrorText.h"
#include "app/host/HostCall.h"
#include "app/host/HostStyleText.h"
#include "app/host/MainAutomation.h"
#include "app/host/OleProcs.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"
#include "MarvaneIds.h"

namespace {

// The enumeration MVStyleEditType's GUID, as hosts know it.
const GUID kStyleEditTypeGuid = {0x5A56E5A4, 0x39FC, 0x11D3, {0xBC, 0xE9, 0x00, 0xC0, 0x4F, 0x72, 0xDA, 0x55}};

struct ComScope {
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

// The main window as the automation object reaches it, recording what reached it. It is also the
// window's side of the host call it owns, as the main window is: a host's edit ends with Done at the
// first message the call waits for, and the editor then holds editedText.
class RecordingWindow : public TMainAutomationWindow, private THostCallWindow {
public:
  std::vector<std::string> calls;
  // The editor holds an inline style as a declaration block.
  std::string text = "{ color: red }";
  std::string editedText = "{ color: green }";
  std::string documentName = "C:\\chosen.css";
  std::string startupFailure;
  bool up = true;
  bool throwOnRead = false;
  bool throwOnPut = false;
  uint64_t lastWrite = 7;
  bool savedWhileEditing = false;

  // TMainAutomationWindow
  bool IsInitialized() const override { return up; }
  const std::string& StartupFailure() const override { return startupFailure; }
  void BringToFront() override { calls.push_back("BringToFront"); }
  std::string StyleText() override {
    calls.push_back("StyleText");
    if (throwOnRead) throw std::runtime_error("The editor is gone.");
    return text;
  }
  std::string InlineStyleText() override { return InlineStyleOf(StyleText()); }
  void SetStyleText(const std::string& t) override {
    calls.push_back("SetStyleText " + t);
    text = t;
  }
  bool OpenDocument(const std::string& name) override {
    calls.push_back("OpenDocument " + name);
    return true;
  }
  const std::string& DocumentFileName() const override { return documentName; }
  bool EditInlineText(const std::string& t) override {
    calls.push_back("EditInlineText " + t + Host());
    return true;
  }
  bool EditBlockText(const std::string& t) override {
    calls.push_back("EditBlockText " + t + Host());
    return true;
  }
  THostCall& HostCall() override { return hostCall_; }
  // The user keeps the edits of another host's text.
  bool busy = false;
  void ClaimEditor() override {
    if (busy) throw std::runtime_error("The editor is busy.");
  }
  // The user answers one of the program's dialogs.
  bool answering = false;
  bool AnsweringModalLoop() override { return answering; }

private:
  // The host the window was told of, as " owner host".
  std::string Host() const {
    return " " + std::to_string(reinterpret_cast<LONG_PTR>(hostCall_.Owner())) + " " + hostCall_.HostName();
  }
  // THostCallWindow
  bool TakeOwner(THostWindow) override { return true; }
  std::string IndentUnit() override { return "  "; }
  int TabWidth() override { return 4; }
  bool PutInlineText(const std::string& t) override {
    if (throwOnPut) throw std::runtime_error("The window is closing.");
    return EditInlineText(t);
  }
  bool PutBlockText(const std::string& t) override { return EditBlockText(t); }
  bool OpenSheet(const std::string& name) override {
    calls.push_back("OpenSheet " + name);
    return true;
  }
  std::string EditorText() override { return editedText; }
  uint64_t LastWriteOf(const std::string&) override { return lastWrite; }
  void HandleMessage() override {
    if (savedWhileEditing) ++lastWrite;
    hostCall_.MarkDone();
    hostCall_.SetRunning(false);
  }
  bool Terminated() override { return false; }

  THostCall hostCall_{*this};
};

class AutomationTest : public testing::Test {
protected:
  void SetUp() override {
    SetAutomationWindow(&window);
    ASSERT_EQ(CreateApplicationObject(&app), S_OK);
  }
  void TearDown() override {
    if (app) app->Release();
    SetAutomationWindow(nullptr);
  }
  DISPID Id(const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    EXPECT_EQ(app->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id), S_OK) << "no id for a name";
    return id;
  }
  // Calls a member by name with the arguments in their written order.
  HRESULT Call(const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* info = nullptr) {
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    EXCEPINFO local{};
    UINT argErr = 0;
    HRESULT hr = app->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, info ? info : &local, &argErr);
    if (!info) {
      SysFreeString(local.bstrDescription);
      SysFreeString(local.bstrSource);
      SysFreeString(local.bstrHelpFile);
    }
    return hr;
  }
  static VARIANT Str(const wchar_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }
  static VARIANT Int(long i) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = i;
    return v;
  }
  ComScope com;
  RecordingWindow window;
  IApplication* app = nullptr;
};

}  // namespace

// The registry's ids are read from the IDL by the build: they name the library and the class that
// widl compiled from the same file, and the interface hosts know.
TEST(TypeLibrary, TheRegistryIdsAreTheCompiledLibrarysOwn) {
  ComScope com;
  struct Case {
    const char* text;
    const GUID& compiled;
    const char* known;
  } cases[] = {
      {mvids::MarvaneLiteLibid, LIBID_MarvaneLite, "{5C21BCD5-F27A-11D2-BB98-00C04F72DA55}"},
      {mvids::ApplicationClsid, CLSID_Application, "{9A0EB8C5-3ADB-11D3-BCEE-00C04F72DA55}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(c.text), c.known);
    std::wstring wide(c.text, c.text + std::string(c.text).size());
    GUID parsed{};
    ASSERT_EQ(CLSIDFromString(wide.c_str(), &parsed), S_OK) << c.text;
    EXPECT_TRUE(IsEqualGUID(parsed, c.compiled)) << c.text;
  }
  EXPECT_EQ(std::string(mvids::ApplicationProgId), "MarvaneLite.Application");
  ITypeLib* lib = ProgramTypeLib();
  ASSERT_NE(lib, nullptr);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->wMajorVerNum, mvids::MarvaneLiteMajor);
  EXPECT_EQ(attr->wMinorVerNum, mvids::MarvaneLiteMinor);
  EXPECT_EQ(std::string(mvids::MarvaneLiteVersion),
            std::to_string(attr->wMajorVerNum) + "." + std::to_string(attr->wMinorVerNum));
  lib->ReleaseTLibAttr(attr);
}

TEST(TypeLibrary, TheResourceHoldsTheInterfaceAsHostsKnowIt) {
  ComScope com;
  ITypeLib* lib = ProgramTypeLib();
  ASSERT_NE(lib, nullptr) << "TYPELIB 1 is bound into the program's resources";
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
  EXPECT_TRUE(IsEqualGUID(libAttr->guid, LIBID_MarvaneLite));
  EXPECT_EQ(libAttr->wMajorVerNum, 2);
  EXPECT_EQ(libAttr->wMinorVerNum, 1);
  EXPECT_EQ(libAttr->lcid, 1033u);
  lib->ReleaseTLibAttr(libAttr);
  BSTR name = nullptr, doc = nullptr;
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(FromBstr(name), "MarvaneLite");
  EXPECT_EQ(FromBstr(doc), "Marvane Lite Library");
  SysFreeString(name);
  SysFreeString(doc);

  // The interface's members: dispatch id, kind, slot in the vtable and parameter count.
  ITypeInfo* dispInfo = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IApplication, &dispInfo), S_OK);
  HREFTYPE ref = 0;
  ITypeInfo* info = nullptr;
  ASSERT_EQ(dispInfo->GetRefTypeOfImplType(-1, &ref), S_OK) << "a dual interface";
  ASSERT_EQ(dispInfo->GetRefTypeInfo(ref, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  struct Member {
    const char* name;
    DISPID id;
    INVOKEKIND kind;
    int params;  // the return value counted
  } expected[] = {
      {"EditInlineStyle", 1, INVOKE_FUNC, 1},        {"EditStyleText", 2, INVOKE_FUNC, 1},
      {"GetStyleTextAsInlineStyle", 3, INVOKE_FUNC, 1}, {"Initialized", 4, INVOKE_PROPERTYGET, 1},
      {"BringToFront", 5, INVOKE_FUNC, 0},           {"StyleText", 7, INVOKE_PROPERTYGET, 1},
      {"StyleText", 7, INVOKE_PROPERTYPUT, 1},       {"OpenFile", 6, INVOKE_FUNC, 2},
      {"EditStyle", 8, INVOKE_FUNC, 5},              {"EditStyleSheet", 9, INVOKE_FUNC, 2},
      {"IsMarvaneLite", 10, INVOKE_FUNC, 1},         {"PreviewFile", 11, INVOKE_PROPERTYGET, 1},
      {"PreviewFile", 11, INVOKE_PROPERTYPUT, 1},
  };
  ASSERT_EQ(attr->cFuncs, std::size(expected));
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &f), S_OK);
    BSTR fname = nullptr;
    UINT got = 0;
    info->GetNames(f->memid, &fname, 1, &got);
    EXPECT_EQ(FromBstr(fname), expected[i].name) << i;
    EXPECT_EQ(f->memid, expected[i].id) << expected[i].name;
    EXPECT_EQ(f->invkind, expected[i].kind) << expected[i].name;
    EXPECT_EQ(f->cParams, expected[i].params) << expected[i].name;
    // The slots follow IDispatch's seven, in the order of the C++ interface.
    EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << expected[i].name;
    SysFreeString(fname);
    info->ReleaseFuncDesc(f);
  }
  info->ReleaseTypeAttr(attr);
  info->Release();
  dispInfo->Release();

  ITypeInfo* enumInfo = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(kStyleEditTypeGuid, &enumInfo), S_OK);
  std::map<std::string, long> values;
  ASSERT_EQ(enumInfo->GetTypeAttr(&attr), S_OK);
  for (UINT i = 0; i < attr->cVars; ++i) {
    VARDESC* v = nullptr;
    enumInfo->GetVarDesc(i, &v);
    BSTR vname = nullptr;
    UINT got = 0;
    enumInfo->GetNames(v->memid, &vname, 1, &got);
    values[FromBstr(vname)] = v->lpvarValue->lVal;
    SysFreeString(vname);
    enumInfo->ReleaseVarDesc(v);
  }
  enumInfo->ReleaseTypeAttr(attr);
  enumInfo->Release();
  EXPECT_EQ(values, (std::map<std::string, long>{{"stedInline", 0}, {"stedBlock", 1}}));

  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(CLSID_Application, &coclass), S_OK);
  ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FCANCREATE);
  coclass->ReleaseTypeAttr(attr);
  coclass->Release();
}

// Every member reached through IDispatch lands in its own C++ member and does its own work on the
// window: a slot out of order would call the wrong one.
TEST_F(AutomationTest, EveryMemberCalledByNameReachesItsOwnMember) {
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(L"IsMarvaneLite", DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);

  // The older members hand over text that is no waiting host's: the last host is forgotten.
  window.HostCall().SetHostName("wexlen");
  EXPECT_EQ(Call(L"EditInlineStyle", DISPATCH_METHOD, {Str(L"color: red")}, nullptr), S_OK);
  window.HostCall().SetHostName("wexlen");
  EXPECT_EQ(Call(L"EditStyleText", DISPATCH_METHOD, {Str(L"p {}")}, nullptr), S_OK);
  EXPECT_EQ(Call(L"GetStyleTextAsInlineStyle", DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(FromBstr(result.bstrVal), "color: red");
  VariantClear(&result);
  EXPECT_EQ(Call(L"Initialized", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Call(L"BringToFront", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(Call(L"StyleText", DISPATCH_PROPERTYPUT, {Str(L"h1 { margin: 0 }")}, nullptr), S_OK);
  EXPECT_EQ(Call(L"StyleText", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(FromBstr(result.bstrVal), "h1 { margin: 0 }");
  VariantClear(&result);
  EXPECT_EQ(Call(L"EditStyleSheet", DISPATCH_METHOD, {Str(L"a.css")}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_FALSE) << "the sheet was not written meanwhile";
  EXPECT_EQ(Call(L"PreviewFile", DISPATCH_PROPERTYPUT, {Str(L"x.htm")}, nullptr), S_OK);
  EXPECT_EQ(Call(L"PreviewFile", DISPATCH_PROPERTYGET, {}, &result), S_OK);
  EXPECT_EQ(FromBstr(result.bstrVal), "");
  VariantClear(&result);

  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"EditInlineText color: red 0 ", "EditBlockText p {} 0 ", "StyleText",
                                      "BringToFront", "SetStyleText h1 { margin: 0 }", "StyleText",
                                      "OpenSheet a.css"}));
  // A sheet saved while the user edited it is reported modified.
  window.savedWhileEditing = true;
  EXPECT_EQ(Call(L"EditStyleSheet", DISPATCH_METHOD, {Str(L"a.css")}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
}

TEST_F(AutomationTest, InOutArgumentsComeBackOnlyWhenTheCallSucceeded) {
  // EditStyle through the vtable, as a compiled host calls it: the window gets the host's text with
  // its owner and name, the host the edited text in its own shape.
  BSTR text = SysAllocString(L"color: red");
  BSTR host = SysAllocString(L"wexlen");
  VARIANT_BOOL done = VARIANT_FALSE;
  EXPECT_EQ(app->EditStyle(&text, stedInline, 0x1234, host, &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  EXPECT_EQ(FromBstr(text), "color: green");
  ASSERT_FALSE(window.calls.empty());
  EXPECT_EQ(window.calls.back(), "EditInlineText color: red 4660 wexlen");
  EXPECT_EQ(window.HostCall().HostName(), "") << "the host lasts one call";
  SysFreeString(text);
  text = SysAllocString(L"p { color: red }");
  EXPECT_EQ(app->EditStyle(&text, stedBlock, 0, nullptr, &done), S_OK);
  EXPECT_EQ(window.calls.back().rfind("EditBlockText p", 0), 0u) << window.calls.back();
  EXPECT_NE(FromBstr(text).find("color: green"), std::string::npos) << FromBstr(text);

  // OpenFile gives back the name opened: a file address as a path, the dialog's choice for none.
  struct OpenCase {
    const wchar_t* passed;
    const char* opened;
    const char* back;
  } opens[] = {
      {L"C:\\a.css", "C:\\a.css", "C:\\a.css"},
      {L"file:///C|/My%20Docs/a.css", "C:\\My Docs\\a.css", "C:\\My Docs\\a.css"},
      {L"", "", "C:\\chosen.css"},
  };
  for (const OpenCase& c : opens) {
    window.calls.clear();
    BSTR name = SysAllocString(c.passed);
    done = VARIANT_FALSE;
    EXPECT_EQ(app->OpenFile(&name, &done), S_OK);
    EXPECT_EQ(done, VARIANT_TRUE);
    EXPECT_EQ(FromBstr(name), c.back);
    EXPECT_EQ(window.calls, (std::vector<std::string>{std::string("OpenDocument ") + c.opened, "BringToFront"}));
    SysFreeString(name);
  }

  // A window that fails leaves the text as the host passed it, with the failure's text.
  window.throwOnPut = true;
  SysFreeString(text);
  text = SysAllocString(L"color: blue");
  done = VARIANT_FALSE;
  EXPECT_EQ(app->EditStyle(&text, stedInline, 0, nullptr, &done), DISP_E_EXCEPTION);
  EXPECT_EQ(FromBstr(text), "color: blue");
  EXPECT_EQ(done, VARIANT_FALSE);
  EXPECT_EQ(ComErrorText(), "The window is closing.");
  // A style type the enumeration does not hold reaches nothing.
  window.calls.clear();
  EXPECT_EQ(app->EditStyle(&text, static_cast<MVStyleEditType>(5), 0, nullptr, &done), DISP_E_EXCEPTION);
  EXPECT_EQ(ComErrorText(), "Unknown style type.");
  EXPECT_EQ(FromBstr(text), "color: blue");
  EXPECT_TRUE(window.calls.empty());
  SysFreeString(text);
  SysFreeString(host);
}

TEST_F(AutomationTest, AScriptsVariablesAndLeftOutArgumentsAreTakenAsAScriptPassesThem) {
  // A script passes its variable by reference as a VARIANT, and may leave out the optional owner
  // window and host name: the variable receives the edited text, the host name is empty.
  struct Case {
    VARTYPE held;
    int args;
  } cases[] = {{VT_BSTR, 2}, {VT_BSTR, 3}, {VT_BSTR, 4}, {VT_EMPTY, 2}};
  for (const Case& c : cases) {
    VARIANT variable;
    VariantInit(&variable);
    if (c.held == VT_BSTR) {
      variable.vt = VT_BSTR;
      variable.bstrVal = SysAllocString(L"color: red");
    }
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &variable;
    std::vector<VARIANT> args{byRef, Int(0), Int(0), Str(L"zdstudio")};
    args.resize(static_cast<size_t>(c.args));
    VARIANT result;
    VariantInit(&result);
    window.calls.clear();
    ASSERT_EQ(Call(L"EditStyle", DISPATCH_METHOD, args, &result), S_OK) << c.args;
    EXPECT_EQ(result.vt, VT_BOOL);
    ASSERT_EQ(variable.vt, VT_BSTR);
    EXPECT_EQ(FromBstr(variable.bstrVal), "color: green");
    ASSERT_EQ(window.calls.size(), 1u);
    std::string text = c.held == VT_BSTR ? "color: red" : "";
    EXPECT_EQ(window.calls[0], "EditInlineText " + text + " 0 " + (c.args == 4 ? "zdstudio" : "")) << c.args;
    VariantClear(&variable);
    if (c.args == 4) VariantClear(&args[3]);
  }
  // Without the style type, a required argument, nothing is filled in: the call fails and reaches
  // nothing.
  {
    VARIANT variable = Str(L"color: red");
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_VARIANT;
    byRef.pvarVal = &variable;
    VARIANT result;
    VariantInit(&result);
    window.calls.clear();
    EXPECT_TRUE(FAILED(Call(L"EditStyle", DISPATCH_METHOD, {byRef}, &result)));
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(FromBstr(variable.bstrVal), "color: red");
    VariantClear(&variable);
  }
  // OpenFile the same way: the variable receives the name chosen.
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(L"");
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &name;
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(L"OpenFile", DISPATCH_METHOD, {byRef}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  EXPECT_EQ(FromBstr(name.bstrVal), "C:\\chosen.css");
  VariantClear(&name);
}

TEST_F(AutomationTest, FailuresAreResultsNotCrashes) {
  BSTR text = SysAllocString(L"x");
  VARIANT_BOOL ready = VARIANT_TRUE;
  // A window that is not up yet: every member but Initialized is refused, and nothing reaches the
  // window. While it is still coming up the host is told to try again, as a busy server tells it;
  // a start-up that stopped gives its reason.
  window.up = false;
  struct NotUp {
    const char* failure;
    HRESULT result;
    const char* error;
  } notUp[] = {
      {"", RPC_E_SERVERCALL_RETRYLATER, "Marvane Lite has not finished starting up; try the call again."},
      {"No CSS definition files could be located.", DISP_E_EXCEPTION, "No CSS definition files could be located."},
  };
  for (const NotUp& c : notUp) {
    window.startupFailure = c.failure;
    EXPECT_EQ(app->EditStyleText(text), c.result);
    EXPECT_EQ(ComErrorText(), c.error);
    EXPECT_EQ(app->BringToFront(), c.result);
    EXPECT_EQ(app->get_Initialized(&ready), S_OK);
    EXPECT_EQ(ready, VARIANT_FALSE);
  }
  EXPECT_TRUE(window.calls.empty());
  window.up = true;
  window.startupFailure.clear();
  // The user's start, before its window is made: the same "try again".
  AutomationStarting();
  EXPECT_EQ(app->BringToFront(), RPC_E_SERVERCALL_RETRYLATER);
  EXPECT_EQ(ComErrorText(), "Marvane Lite has not finished starting up; try the call again.");
  EXPECT_EQ(app->get_Initialized(&ready), S_OK);
  EXPECT_EQ(ready, VARIANT_FALSE);
  SetAutomationWindow(&window);

  // A program whose start-up failed serves its client without a window: refused with the reason.
  RefuseAutomationCalls("No CSS definition files could be located.");
  ready = VARIANT_TRUE;
  EXPECT_EQ(app->get_Initialized(&ready), S_OK);
  EXPECT_EQ(ready, VARIANT_FALSE);
  VARIANT_BOOL done = VARIANT_TRUE;
  BSTR style = SysAllocString(L"color: red");
  EXPECT_EQ(app->EditStyle(&style, stedInline, 0, nullptr, &done), DISP_E_EXCEPTION);
  EXPECT_EQ(ComErrorText(), "No CSS definition files could be located.");
  EXPECT_EQ(FromBstr(style), "color: red");
  SysFreeString(style);
  VARIANT_BOOL lite = VARIANT_FALSE;
  EXPECT_EQ(app->IsMarvaneLite(&lite), S_OK);
  EXPECT_EQ(lite, VARIANT_TRUE);

  // An exception through IDispatch becomes an exception result with its text.
  SetAutomationWindow(&window);
  window.throwOnRead = true;
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO info{};
  EXPECT_EQ(Call(L"StyleText", DISPATCH_PROPERTYGET, {}, &result, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(FromBstr(info.bstrDescription), "The editor is gone.");
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  // Without a main window (and no reason given) no call reaches anything.
  SetAutomationWindow(nullptr);
  EXPECT_EQ(app->BringToFront(), E_UNEXPECTED);
  ready = VARIANT_TRUE;
  EXPECT_EQ(app->get_Initialized(&ready), S_OK);
  EXPECT_EQ(ready, VARIANT_FALSE);
  EXPECT_EQ(app->IsMarvaneLite(&lite), S_OK);
  EXPECT_EQ(lite, VARIANT_TRUE);
  EXPECT_EQ(app->GetStyleTextAsInlineStyle(nullptr), E_POINTER);
  SysFreeString(text);
}

TEST_F(AutomationTest, TheObjectIsAConnectionPointContainerWithoutPoints) {
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = reinterpret_cast<IConnectionPoint*>(1);
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point, nullptr);
  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* first = nullptr;
  ULONG fetched = 7;
  EXPECT_EQ(points->Next(1, &first, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(points->Reset(), S_OK);
  points->Release();
  // Back to the object it came from.
  IApplication* same = nullptr;
  ASSERT_EQ(container->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&same)), S_OK);
  EXPECT_EQ(same, app);
  same->Release();
  container->Release();
}

TEST_F(AutomationTest, TheServerCountsItsObjectsAndHearsOfTheLastRelease) {
  int lastReleases = 0;
  ComServer::OnLastRelease = [&] { ++lastReleases; };
  EXPECT_TRUE(HasActiveComObjects());
  IApplication* second = nullptr;
  ASSERT_EQ(CreateApplicationObject(&second), S_OK);
  EXPECT_EQ(ComServer::ObjectCount(), 2);
  second->Release();
  EXPECT_EQ(ComServer::ObjectCount(), 1);
  EXPECT_EQ(lastReleases, 0);
  app->Release();
  app = nullptr;
  EXPECT_FALSE(HasActiveComObjects());
  EXPECT_EQ(lastReleases, 1);
  ComServer::OnLastRelease = nullptr;
}

// ---- Registration -------------------------------------------------------------------------------

namespace {
std::string ClassesValue(const std::string& key, HKEY root = HKEY_CLASSES_ROOT) {
  char buffer[1024];
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegGetValueA(root, key.c_str(), nullptr, RRF_RT_REG_SZ, &type, buffer, &size) != ERROR_SUCCESS) return "<none>";
  return buffer;
}
bool ClassesKeyExists(const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}
const std::string kClsidKey = std::string("CLSID\\") + mvids::ApplicationClsid;
const std::string kTypeLibKey = std::string("TypeLib\\") + mvids::MarvaneLiteLibid;
}  // namespace

TEST(ServerRegistration, TheKeysAreWrittenAndRemovedAgain) {
  ComScope com;
  const std::string server = ProgramFileName();  // this test program carries the same resources
  RegisterComServer(server);
  EXPECT_EQ(ClassesValue(kClsidKey), kApplicationDescription);
  EXPECT_EQ(ClassesValue(kClsidKey + "\\LocalServer32"), LocalServerCommand(server));
  EXPECT_EQ(ClassesValue(kClsidKey + "\\ProgID"), "MarvaneLite.Application");
  EXPECT_EQ(ClassesValue(kClsidKey + "\\TypeLib"), "{5C21BCD5-F27A-11D2-BB98-00C04F72DA55}");
  EXPECT_EQ(ClassesValue(kClsidKey + "\\Version"), "2.1");
  EXPECT_EQ(ClassesValue("MarvaneLite.Application"), kApplicationDescription);
  EXPECT_EQ(ClassesValue("MarvaneLite.Application\\Clsid"), "{9A0EB8C5-3ADB-11D3-BCEE-00C04F72DA55}");
  EXPECT_TRUE(ClassesKeyExists(kTypeLibKey + "\\2.1"));
  // Found also for the neutral locale, as the interface marshaller may look it up.
  EXPECT_EQ(ClassesValue(kTypeLibKey + (sizeof(void*) == 8 ? "\\2.1\\0\\win64" : "\\2.1\\0\\win32")), server);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"MarvaneLite.Application", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Application));

  UnregisterComServer();
  EXPECT_FALSE(ClassesKeyExists(kClsidKey));
  EXPECT_FALSE(ClassesKeyExists("MarvaneLite.Application"));
  EXPECT_FALSE(ClassesKeyExists(kTypeLibKey + "\\2.1"));
  // Removing what is gone is no error.
  UnregisterComServer();
}

TEST(ServerRegistration, APathWithBlanksIsQuotedForCom) {
  EXPECT_EQ(LocalServerCommand("C:\\Marvane\\mvlite2.exe"), "C:\\Marvane\\mvlite2.exe");
  EXPECT_EQ(LocalServerCommand("C:\\Program Files\\Marvane\\mvlite2.exe"), "\"C:\\Program Files\\Marvane\\mvlite2.exe\"");
}

TEST(ServerRegistration, AKeyThatCannotBeWrittenRaisesTheRegistrationError) {
  // Below a scratch key; a key name longer than the registry allows fails to be created.
  HKEY scratch = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kellamy\\MarvaneTest\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &scratch, nullptr),
            ERROR_SUCCESS);
  SetClassesRootForTests(scratch);
  CreateRegKey("CLSID\\{X}", "", "value");
  EXPECT_EQ(ClassesValue("CLSID\\{X}", scratch), "value");
  const std::string tooLong(300, 'k');
  try {
    CreateRegKey(tooLong, "", "value");
    ADD_FAILURE() << "no error raised";
  } catch (const EOleError& e) {
    EXPECT_EQ(std::string(e.what()), "Error creating system registry entry\r\n\r\n" + tooLong);
  }
  SetClassesRootForTests(nullptr);
  RegCloseKey(scratch);
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kellamy\\MarvaneTest\\Classes");
}

// ---- The real program, started by COM ---------------------------------------------------------------


TEST(ComStart, RegserverWritesTheKeysAndAClientStartsTheServerThroughCom) {
  ComScope com;
  const std::string program = BuiltProgram();
  ASSERT_TRUE(FileExists(program)) << program;
  ProgramSettings settings;

  // /REGSERVER (any case, slash or hyphen) registers and ends without a window.
  ASSERT_EQ(RunProgramAndWait(program, "/RegServer"), 0u);
  EXPECT_EQ(ClassesValue(kClsidKey + "\\LocalServer32"), LocalServerCommand(program));
  EXPECT_EQ(ClassesValue("MarvaneLite.Application\\Clsid"), mvids::ApplicationClsid);

  // A client creates the object by its ProgID: COM starts the program with -Embedding.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"MarvaneLite.Application", &clsid), S_OK);
  IDispatch* disp = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&disp));
  ASSERT_EQ(hr, S_OK) << std::hex << hr;
  LPOLESTR name = const_cast<LPOLESTR>(L"IsMarvaneLite");
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 10);
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  // The main window came up in the server: its creation got past every check.
  name = const_cast<LPOLESTR>(L"Initialized");
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  // A property written and read back across the process boundary.
  name = const_cast<LPOLESTR>(L"StyleText");
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  VARIANT sheet;
  VariantInit(&sheet);
  sheet.vt = VT_BSTR;
  sheet.bstrVal = SysAllocString(L"h1 { color: navy }");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS one = {&sheet, &put, 1, 1};
  ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&sheet);
  ASSERT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(FromBstr(result.bstrVal), "h1 { color: navy }");
  VariantClear(&result);
  // The interface's own slots across the process boundary: the type library marshals them.
  IApplication* typed = nullptr;
  hr = disp->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&typed));
  ASSERT_EQ(hr, S_OK) << std::hex << hr;
  VARIANT_BOOL lite = VARIANT_FALSE;
  EXPECT_EQ(typed->IsMarvaneLite(&lite), S_OK);
  EXPECT_EQ(lite, VARIANT_TRUE);
  BSTR text = nullptr;
  EXPECT_EQ(typed->get_StyleText(&text), S_OK);
  EXPECT_EQ(FromBstr(text), "h1 { color: navy }");
  SysFreeString(text);
  typed->Release();
  // The last release ends the server; its window class was there while it ran.
  EXPECT_NE(FindWindowA("TfMVLiteMain", nullptr), nullptr);
  disp->Release();
  for (int i = 0; i < 100 && FindWindowA("TfMVLiteMain", nullptr); ++i) Sleep(100);
  EXPECT_EQ(FindWindowA("TfMVLiteMain", nullptr), nullptr) << "the server ended after its last object went";

  ASSERT_EQ(RunProgramAndWait(program, "-unregserver"), 0u);
  EXPECT_FALSE(ClassesKeyExists(kClsidKey));
  EXPECT_FALSE(ClassesKeyExists("MarvaneLite.Application"));
}

// While the user answers one of the program's dialogs, every member that would change the editor or
// the document is turned away with the busy error and the platform's "try again later" code, before
// it reaches the window; the members that only read or show are served.
TEST_F(AutomationTest, MembersThatChangeTheEditorAreTurnedAwayWhileTheUserAnswersADialog) {
  window.answering = true;
  const std::vector<std::pair<const char*, std::function<HRESULT()>>> changing = {
      {"EditStyle",
       [&] {
         BSTR text = SysAllocString(L"color: blue");
         BSTR host = SysAllocString(L"");
         VARIANT_BOOL edited = VARIANT_TRUE;
         const HRESULT hr = app->EditStyle(&text, stedBlock, 0, host, &edited);
         EXPECT_EQ(FromBstr(text), "color: blue");
         SysFreeString(text);
         SysFreeString(host);
         return hr;
       }},
      {"EditInlineStyle", [&] { return app->EditInlineStyle(ToBstr("color: blue")); }},
      {"EditStyleText", [&] { return app->EditStyleText(ToBstr("p { }")); }},
      {"StyleText", [&] { return app->put_StyleText(ToBstr("/* HOST TEXT */")); }},
      {"OpenFile",
       [&] {
         BSTR name = SysAllocString(L"a.css");
         VARIANT_BOOL opened = VARIANT_TRUE;
         const HRESULT hr = app->OpenFile(&name, &opened);
         EXPECT_EQ(FromBstr(name), "a.css");
         SysFreeString(name);
         return hr;
       }},
      {"EditStyleSheet",
       [&] {
         VARIANT_BOOL modified = VARIANT_TRUE;
         return app->EditStyleSheet(ToBstr("a.css"), &modified);
       }},
  };
  for (const auto& [name, call] : changing) {
    EXPECT_EQ(call(), RPC_E_SERVERCALL_RETRYLATER) << name;
    EXPECT_EQ(ComErrorText().rfind("Marvane Lite is busy: the user is answering one of its dialog boxes", 0), 0u)
        << name << ": " << ComErrorText();
  }
  EXPECT_TRUE(window.calls.empty()) << window.calls.front();
  // A script hears the same through IDispatch: the text and the code of the refusal.
  EXCEPINFO info{};
  EXPECT_EQ(Call(L"StyleText", DISPATCH_PROPERTYPUT, {Str(L"/* HOST TEXT */")}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, RPC_E_SERVERCALL_RETRYLATER);
  EXPECT_EQ(FromBstr(info.bstrDescription).rfind("Marvane Lite is busy", 0), 0u);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  // Reading and showing go on.
  BSTR shown = nullptr;
  EXPECT_EQ(app->get_StyleText(&shown), S_OK);
  SysFreeString(shown);
  EXPECT_EQ(app->BringToFront(), S_OK);
  EXPECT_EQ(window.calls, (std::vector<std::string>{"StyleText", "BringToFront"}));
  // The dialog closed: the same members reach the window again.
  window.answering = false;
  EXPECT_EQ(app->put_StyleText(ToBstr("/* HOST TEXT */")), S_OK);
  EXPECT_EQ(window.calls.back(), "SetStyleText /* HOST TEXT */");
}
