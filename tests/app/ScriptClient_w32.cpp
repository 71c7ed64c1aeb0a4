// A real automation client: the system's script host (cscript) runs a VBScript and a JScript that
// create "MarvaneLite.Application" and call EditStyle, COM starts the built program, and this test
// presses Done or Cancel in the program's window as a user does, with the mouse.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "HostButtons.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "TestSettings.h"
#include "app/host/AutomationServer.h"
#include "classlib/AnsiText.h"
#include "app/window/MainForm.h"
#include "bars/BarLinks.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"
#include "bars/BarItems.h"
#include "classlib/Application.h"
#include "classlib/Controls.h"
#include "core/FileUtils.h"
#include "core/InstalledDefs.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"

namespace {

const std::string kScriptClientTestBase = "Software\\Kellamy\\MarvaneTest\\ScriptClient";

struct NoticeSearch {
  DWORD process;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectNotice(HWND w, LPARAM p) {
  auto* f = reinterpret_cast<NoticeSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (owner == f->process && IsWindowVisible(w) && std::string(cls) == "#32770") f->boxes.push_back(w);
  return TRUE;
}

// Answers the program's message boxes with OK: without Internet Explorer (as under Wine here) its
// first preview tells once which page engine it uses.
void AnswerNotices(HWND main) {
  DWORD process = 0;
  GetWindowThreadProcessId(main, &process);
  NoticeSearch find{process, {}};
  EnumWindows(CollectNotice, reinterpret_cast<LPARAM>(&find));
  for (HWND box : find.boxes) PostMessageA(box, WM_COMMAND, IDOK, 0);
}

// The program's main window once it shows (COM started it hidden), its notices answered.
HWND ShownProgramWindow(DWORD timeoutMs = 60000) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    HWND w = FindWindowA("TfMVLiteMain", nullptr);
    if (w) AnswerNotices(w);
    if (w && IsWindowVisible(w)) {
      for (int i = 0; i < 10; ++i) {
        Sleep(100);
        AnswerNotices(w);
      }
      return w;
    }
    Sleep(100);
  }
  return nullptr;
}

void ClickAt(HWND window, POINT client) {
  AnswerNotices(window);
  SetForegroundWindow(window);
  Sleep(300);
  POINT screen = client;
  ClientToScreen(window, &screen);
  gui::SendInputClick(TPoint{screen.x, screen.y});
}

// cscript running one script, its output going to a file.
class ScriptRun {
public:
  ScriptRun(const TempDir& dir, const std::string& name, const std::string& script) {
    const std::string file = dir.Write(name, script);
    output_ = dir.File(name + ".out");
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = "cscript.exe //nologo \"" + file + "\"";
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi_) != 0;
    CloseHandle(out);
  }
  ~ScriptRun() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }
  std::string Output() const { return FileExists(output_) ? ReadWholeFile(output_) : std::string(); }
  // Waits until the output holds text; false on timeout.
  bool WaitForOutput(const std::string& text, DWORD timeoutMs = 60000) const {
    for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
      if (Output().find(text) != std::string::npos) return true;
      Sleep(100);
    }
    return false;
  }
  bool Finished(DWORD timeoutMs = 60000) const { return WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0; }

private:
  std::string output_;
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// A second client of the running program, to change its text while a script's call waits.
void PutStyleText(const std::string& text) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(L"MarvaneLite.Application", &clsid), S_OK);
  IDispatch* disp = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&disp)), S_OK);
  LPOLESTR name = const_cast<LPOLESTR>(L"StyleText");
  DISPID id = 0;
  ASSERT_EQ(disp->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = ToBstr(text);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS one = {&v, &put, 1, 1};
  EXPECT_EQ(disp->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr), S_OK);
  VariantClear(&v);
  disp->Release();
}

class ScriptClientTest : public testing::Test {
protected:
  void SetUp() override {
    CoInitialize(nullptr);
    program = BuiltProgram();
    ASSERT_TRUE(FileExists(program)) << program;
    buttons = MeasureHostButtons(kScriptClientTestBase);
    ASSERT_NE(buttons.done.x, 0);
    ASSERT_GT(buttons.cancel.x, buttons.done.x);
    settings = std::make_unique<ProgramSettings>();
    ASSERT_EQ(RunProgramAndWait(program, "/RegServer"), 0u);
  }
  void TearDown() override {
    // The script's end releases the program's last object: it ends.
    for (int i = 0; i < 100 && FindWindowA("TfMVLiteMain", nullptr); ++i) Sleep(100);
    EXPECT_EQ(FindWindowA("TfMVLiteMain", nullptr), nullptr) << "the program ended after its client";
    settings.reset();
    CoUninitialize();
  }
  std::string program;
  HostButtons buttons;
  std::unique_ptr<ProgramSettings> settings;
  TempDir dir;
};

const char* const kVbScript =
    "Set app = CreateObject(\"MarvaneLite.Application\")\r\n"
    "s = \"color:red;;  margin :0 \"\r\n"
    "r = app.EditStyle(s, 0)\r\n"
    "WScript.Echo \"inline \" & r & \" [\" & s & \"]\"\r\n"
    "s = \"p { color: red }\" & vbCrLf & \"h1 { margin: 0 }\" & vbCrLf\r\n"
    "r = app.EditStyle(s, 1)\r\n"
    "WScript.Echo \"block \" & r & \" [\" & Replace(s, vbCrLf, \"|\") & \"]\"\r\n"
    "s = \"color: red\"\r\n"
    "r = app.EditStyle(s, 0, 0, \"wexlen\")\r\n"
    "WScript.Echo \"again \" & r & \" [\" & s & \"]\"\r\n";

}  // namespace

TEST_F(ScriptClientTest, AVbScriptGetsTheEditedTextOnDoneAndEveryCallWaitsForItsOwnDone) {
  ScriptRun run(dir, "done.vbs", kVbScript);
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr) << "the program showed its window with the host's style";
  gui::CaptureWindowToFile(w, "script-client-inline");
  // Another client changes the text while the script waits; the user presses Done.
  PutStyleText("{\r\n\tcolor: blue;\r\n}");
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("inline ")) << run.Output();
  EXPECT_NE(run.Output().find("inline True [color: blue;]"), std::string::npos) << run.Output();

  // The block: the script's second call waits until Done is pressed for it.
  Sleep(1500);
  EXPECT_EQ(run.Output().find("block "), std::string::npos) << "the second call waits for its own Done";
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("block ")) << run.Output();
  EXPECT_NE(run.Output().find("block True [p { color: red }|h1 { margin: 0 }|]"), std::string::npos) << run.Output();

  Sleep(1500);
  EXPECT_EQ(run.Output().find("again "), std::string::npos) << "the third call waits for its own Done";
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("again ")) << run.Output();
  EXPECT_NE(run.Output().find("again True [color: red]"), std::string::npos) << run.Output();
  EXPECT_TRUE(run.Finished());
}

TEST_F(ScriptClientTest, AVbScriptKeepsItsOwnTextOnCancel) {
  ScriptRun run(dir, "cancel.vbs", kVbScript);
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr);
  PutStyleText("{\r\n\tcolor: blue;\r\n}");
  ClickAt(w, buttons.cancel);
  ASSERT_TRUE(run.WaitForOutput("inline ")) << run.Output();
  EXPECT_NE(run.Output().find("inline False [color:red;;  margin :0 ]"), std::string::npos) << run.Output();
  Sleep(1000);
  ClickAt(w, buttons.cancel);
  ASSERT_TRUE(run.WaitForOutput("block ")) << run.Output();
  EXPECT_NE(run.Output().find("block False [p { color: red }|h1 { margin: 0 }|]"), std::string::npos) << run.Output();
  Sleep(1000);
  ClickAt(w, buttons.cancel);
  ASSERT_TRUE(run.WaitForOutput("again ")) << run.Output();
  EXPECT_NE(run.Output().find("again False [color: red]"), std::string::npos) << run.Output();
  EXPECT_TRUE(run.Finished());
}

TEST_F(ScriptClientTest, AJScriptGetsDoneAsTrueAndCancelAsFalse) {
  // JScript passes no variable by reference: it reads the result through the object.
  ScriptRun run(dir, "host.js",
                "var app = new ActiveXObject(\"MarvaneLite.Application\");\r\n"
                "var r = app.EditStyle(\"color: red\", 0);\r\n"
                "WScript.Echo(\"first \" + r + \" [\" + app.GetStyleTextAsInlineStyle() + \"]\");\r\n"
                "r = app.EditStyle(\"h1 { margin: 0 }\\r\\np { margin: 1px }\", 1);\r\n"
                "WScript.Echo(\"second \" + r);\r\n");
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr);
  PutStyleText("{ font-family: \"Bob's Font\" }");
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("first ")) << run.Output();
  EXPECT_NE(run.Output().find("first true [font-family: 'Bob\\'s Font']"), std::string::npos) << run.Output();
  Sleep(1000);
  ClickAt(w, buttons.cancel);
  ASSERT_TRUE(run.WaitForOutput("second ")) << run.Output();
  EXPECT_NE(run.Output().find("second false"), std::string::npos) << run.Output();
  EXPECT_TRUE(run.Finished());
}

// The program's stored window placement as raw bytes; empty when there is none.
std::string StoredPlacement() {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kellamy\\Marvane\\2.0\\WindowPos", 0, KEY_READ, &k) != ERROR_SUCCESS)
    return {};
  DWORD size = 0;
  std::string bytes;
  if (RegQueryValueExA(k, "FormData", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    bytes.resize(size);
    if (RegQueryValueExA(k, "FormData", nullptr, nullptr, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS)
      bytes.clear();
  }
  RegCloseKey(k);
  return bytes;
}

TEST_F(ScriptClientTest, ABlockComesBackAsItWentAndTheHostsSessionStoresNoLayout) {
  // The user's own layout: an inspector wider than a host's window allows.
  settings->Set("MVLite", "InspectorWidth", "1900");
  const std::string placement = StoredPlacement();
  ScriptRun run(dir, "block.vbs",
                "Set app = CreateObject(\"MarvaneLite.Application\")\r\n"
                "s = \"p { color: blue }\"\r\n"
                "r = app.EditStyle(s, 1)\r\n"
                "WScript.Echo \"one \" & r & \" [\" & Replace(Replace(s, vbCr, \"<CR>\"), vbLf, \"<LF>\") & \"]\"\r\n"
                "s = \"@media print {\" & vbLf & \"  p {\" & vbLf & \"    margin: 0;\" & vbLf & \"  }\" & vbLf & \"}\"\r\n"
                "r = app.EditStyle(s, 1)\r\n"
                "WScript.Echo \"two \" & r & \" [\" & Replace(Replace(s, vbCr, \"<CR>\"), vbLf, \"<LF>\") & \"]\"\r\n");
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr);
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("one ")) << run.Output();
  EXPECT_NE(run.Output().find("one True [p { color: blue }]"), std::string::npos) << run.Output();
  Sleep(1000);
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("two ")) << run.Output();
  EXPECT_NE(run.Output().find("two True [@media print {<LF>  p {<LF>    margin: 0;<LF>  }<LF>}]"), std::string::npos)
      << run.Output();
  EXPECT_TRUE(run.Finished());
  for (int i = 0; i < 100 && FindWindowA("TfMVLiteMain", nullptr); ++i) Sleep(100);
  EXPECT_EQ(RegReadValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "InspectorWidth", Variant()).AsString(), "1900");
  EXPECT_EQ(StoredPlacement(), placement);
}

TEST_F(ScriptClientTest, AHostsTextComesBackWithEveryCharacterAfterDone) {
  // The host's text holds characters of no ANSI code page (and one beyond 16 bits); the script
  // writes what comes back as the code of each UTF-16 unit, so the output file needs no encoding.
  // (JScript: the script host's VBScript here lacks ChrW.)
  ScriptRun run(dir, "unicode.js",
                "var app = new ActiveXObject(\"MarvaneLite.Application\");\r\n"
                "var s = \"font-family: 'Z\\u00FCrich Grotesk'; content: '\\u2192 \\u2605 \\u65E5\\u672C "
                "\\uD83D\\uDE00'\";\r\n"
                "var r = app.EditStyle(s, 0);\r\n"
                "var t = app.GetStyleTextAsInlineStyle();\r\n"
                "var codes = \"\";\r\n"
                "for (var i = 0; i < t.length; i++) codes += t.charCodeAt(i).toString(16) + \" \";\r\n"
                "WScript.Echo(\"unicode \" + r + \" [\" + codes + \"]\");\r\n");
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr);
  gui::CaptureWindowToFile(w, "script-client-unicode");
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("unicode ")) << run.Output();
  ASSERT_TRUE(run.Finished());
  const std::string out = run.Output();
  EXPECT_NE(out.find("unicode true ["), std::string::npos) << out;
  std::wstring back;
  const size_t open = out.find('['), close = out.find(']');
  ASSERT_NE(close, std::string::npos) << out;
  for (size_t i = open + 1; i < close;) {
    size_t end = out.find(' ', i);
    if (end == std::string::npos || end > close) break;
    back += static_cast<wchar_t>(std::stoul(out.substr(i, end - i), nullptr, 16));
    i = end + 1;
  }
  // Done without edits: the declarations as the program writes an inline style, every character kept.
  EXPECT_NE(back.find(L"font-family: 'Z\u00FCrich Grotesk'"), std::wstring::npos) << ToAnsi(back);
  EXPECT_NE(back.find(L"content: '\u2192 \u2605 \u65E5\u672C \U0001F600'"), std::wstring::npos) << ToAnsi(back);
  EXPECT_EQ(back.find(L'?'), std::wstring::npos) << ToAnsi(back);
}

// A VBScript's inline style comes back from Done as the script sent it while nobody changed it
// (a NUL at its end too), with single quotes; an edited one keeps what its strings and comments hold.
TEST_F(ScriptClientTest, AnInlineStyleComesBackFromDoneWithItsStringsAndCommentsAsSent) {
  ScriptRun run(dir, "kept.vbs",
                "Set app = CreateObject(\"MarvaneLite.Application\")\r\n"
                "s = \"content: \"\"Remarque : \"\"; /* keep : me */\" & Chr(0)\r\n"
                "r = app.EditStyle(s, 0)\r\n"
                "WScript.Echo \"kept \" & r & \" \" & Len(s) & \" [\" & Replace(s, Chr(0), \"\\0\") & \"]\"\r\n"
                "s = \"color: red\"\r\n"
                "r = app.EditStyle(s, 0)\r\n"
                "WScript.Echo \"edited \" & r & \" [\" & s & \"]\"\r\n");
  ASSERT_TRUE(run.Started());
  HWND w = ShownProgramWindow();
  ASSERT_NE(w, nullptr);
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("kept ")) << run.Output();
  EXPECT_NE(run.Output().find("kept True 40 [content: 'Remarque : '; /* keep : me */\\0]"), std::string::npos)
      << run.Output();
  Sleep(1500);
  PutStyleText("{\r\n\tcontent: \"a : b\";\r\n\t/* c : d */\r\n}");
  ClickAt(w, buttons.done);
  ASSERT_TRUE(run.WaitForOutput("edited ")) << run.Output();
  EXPECT_NE(run.Output().find("edited True [content: 'a : b'; /* c : d */]"), std::string::npos) << run.Output();
  ASSERT_TRUE(run.Finished());
}
