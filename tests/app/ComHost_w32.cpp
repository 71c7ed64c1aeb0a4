// A host's view of the built program started by COM: calls made as soon as the client has its object,
// a start-up that fails, the window a host's OpenFile and BringToFront bring up, and a style sheet
// edited for a host (EditStyleSheet) ended with the user's Exit.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "GuiHarness.h"
#include "HostButtons.h"
#include "ProgramRun.h"
#include "TestSupport.h"
#include "tests/app/CssStringReader.h"
#include "app/host/AutomationServer.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"

namespace {

struct ComHostComScope {
  ComHostComScope() { CoInitialize(nullptr); }
  ~ComHostComScope() { CoUninitialize(); }
};

// The running copies of the program (this test's Wine prefix has no others).
int RunningPrograms() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = Process32First(snap, &entry); more; more = Process32Next(snap, &entry))
    if (_stricmp(entry.szExeFile, "mvlite2.exe") == 0) ++n;
  CloseHandle(snap);
  return n;
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += 100) {
    if (done()) return true;
    Sleep(100);
  }
  return done();
}

// The program's message boxes that show now, with their texts.
struct ProgramBox {
  HWND window;
  std::string text;
};
struct BoxSearch {
  std::vector<ProgramBox> boxes;
};
BOOL CALLBACK CollectBox(HWND w, LPARAM p) {
  auto* find = reinterpret_cast<BoxSearch*>(p);
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process == GetCurrentProcessId() || !IsWindowVisible(w) || std::string(cls) != "#32770") return TRUE;
  char text[1024] = {};
  GetDlgItemTextA(w, 0xFFFF, text, sizeof text);
  find->boxes.push_back({w, text});
  return TRUE;
}
std::vector<ProgramBox> ProgramBoxes() {
  BoxSearch find;
  EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&find));
  return find.boxes;
}

// Answers a box of the program and waits until it has gone.
void AnswerBox(const ProgramBox& box, int answer) {
  PostMessageA(box.window, WM_COMMAND, answer, 0);
  WaitUntil([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); }, 10000);
}

// The program's object, made as a host makes it: COM starts the program.
IApplication* Connect() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(L"MarvaneLite.Application", &clsid))) return nullptr;
  IApplication* app = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IApplication, reinterpret_cast<void**>(&app));
  EXPECT_EQ(hr, S_OK) << std::hex << hr;
  return SUCCEEDED(hr) ? app : nullptr;
}

HWND MainWindow() { return FindWindowA("TfMVLiteMain", nullptr); }

// A host's EditStyleSheet of a sheet, waiting as the host's call does: 1 when it answers that the
// sheet was written, 0 when not, -1 when the call failed or left its answer unwritten.
int EditSheetAsHost(IApplication* app, const std::string& sheet) {
  BSTR name = ToBstr(sheet);
  VARIANT_BOOL modified = 1;  // neither True nor False
  const HRESULT hr = app->EditStyleSheet(name, &modified);
  SysFreeString(name);
  if (hr != S_OK || (modified != VARIANT_TRUE && modified != VARIANT_FALSE)) return -1;
  return modified == VARIANT_TRUE ? 1 : 0;
}

// A program of its own process, started from a command line; ended at the end of the test when it
// still runs.
class ChildProcess {
public:
  explicit ChildProcess(std::string commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    started_ = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_) != 0;
  }
  ~ChildProcess() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(pi_.hProcess, 1);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  bool Started() const { return started_; }
  // The program dies where it stands: nothing of it tells COM.
  void Kill() {
    TerminateProcess(pi_.hProcess, 9);
    WaitForSingleObject(pi_.hProcess, 10000);
  }
  bool Finished(DWORD timeoutMs = 30000) const { return WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0; }

private:
  PROCESS_INFORMATION pi_{};
  bool started_ = false;
};

// A host of its own process (tests/app/hostclient): it calls the program through COM as the
// arguments ask and writes what each call gave into its output file.
class HostClientRun {
public:
  HostClientRun(const TempDir& dir, const std::string& name, const std::string& args)
      : output_(dir.File(name + ".out")), process_(CommandLine(output_, args)) {}
  bool Started() const { return process_.Started(); }
  std::string Output() const { return FileExists(output_) ? ReadWholeFile(output_) : std::string(); }
  bool WaitForOutput(const std::string& text, DWORD timeoutMs = 60000) const {
    return WaitUntil([&] { return Output().find(text) != std::string::npos; }, timeoutMs);
  }
  // The host dies in the middle of its call.
  void Kill() { process_.Kill(); }
  bool Finished(DWORD timeoutMs = 30000) const { return process_.Finished(timeoutMs); }

private:
  static std::string CommandLine(const std::string& output, const std::string& args) {
    const char* bin = std::getenv("MV_BINARY_DIR");
    std::string program = std::string(bin ? bin : "") + "/tests/app/hostclient/mvhostclient.exe";
    if (program[0] == '/') program = "Z:" + program;
    for (char& c : program)
      if (c == '/') c = '\\';
    return "\"" + program + "\" \"" + output + "\" " + args;
  }
  std::string output_;
  ChildProcess process_;
};

std::string Caption(HWND window) {
  char text[1024] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The user types into the program's editor (at the window's left middle, where the editor is).
void TypeIntoEditor(HWND main, WORD key) {
  SetForegroundWindow(main);
  Sleep(300);
  RECT client{};
  GetClientRect(main, &client);
  POINT inEditor{client.right / 5, client.bottom / 3};
  ClientToScreen(main, &inEditor);
  gui::SendInputClick(TPoint{inEditor.x, inEditor.y});
  Sleep(200);
  gui::SendInputKey(key);
  Sleep(300);
}

// Done, as the user presses it: Ctrl+D.
void PressDone(HWND main) {
  SetForegroundWindow(main);
  Sleep(300);
  gui::SendInputKey('D', ssCtrl);
}

// Cancel, as the user presses it: a click on its button (it has no key).
void ClickCancel(HWND main, const HostButtons& buttons) {
  SetForegroundWindow(main);
  Sleep(300);
  POINT at = buttons.cancel;
  ClientToScreen(main, &at);
  gui::SendInputClick(TPoint{at.x, at.y});
}

// Another host reads the editor's text: the style "color: red" with what the user typed ('X').
void ExpectTheTypedTextInTheEditor(const TempDir& dir) {
  HostClientRun reader(dir, "reader", "get x");
  ASSERT_TRUE(reader.WaitForOutput("released", 30000)) << reader.Output();
  EXPECT_NE(reader.Output().find("color: red"), std::string::npos) << reader.Output();
  EXPECT_NE(reader.Output().find_first_of("xX", reader.Output().find("get")), std::string::npos) << reader.Output();
}

// Whether the program ends in time, every box it shows meanwhile answered No; asked: a box came up.
bool EndsAnsweringNo(bool& asked) {
  return WaitUntil([&] {
    for (const ProgramBox& box : ProgramBoxes()) {
      asked = true;
      PostMessageA(box.window, WM_COMMAND, IDNO, 0);
    }
    return RunningPrograms() == 0;
  }, 20000);
}

const std::string kComHostTestBase = "Software\\Kellamy\\MarvaneTest\\ComHost";

class ComHostTest : public testing::Test {
protected:
  void SetUp() override {
    program = BuiltProgram();
    ASSERT_TRUE(FileExists(program)) << program;
    ASSERT_EQ(RunProgramAndWait(program, "/RegServer"), 0u);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000)) << "the program ended after its hosts";
  }
  ComHostComScope com;
  std::string program;
  ProgramSettings settings;
  TempDir dir;
};

}  // namespace

TEST_F(ComHostTest, ACallDuringAFailedStartUpGetsTheReasonAsAnAutomationError) {
  // No style definitions: the start-up stops before the editor exists. The host's calls are answered
  // with the reason; no box waits for a user who cannot see it, nothing crashes.
  CreateDirectoryA(dir.File("nodefs").c_str(), nullptr);
  settings.Set("FileLocations", "CSSDefDir", dir.File("nodefs") + "\\");
  IApplication* app = Connect();
  ASSERT_NE(app, nullptr);
  VARIANT_BOOL initialized = VARIANT_TRUE;
  EXPECT_EQ(app->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_FALSE);
  BSTR text = SysAllocString(L"color: red");
  BSTR host = SysAllocString(L"");
  VARIANT_BOOL done = VARIANT_TRUE;
  EXPECT_EQ(app->EditStyle(&text, stedInline, 0, host, &done), DISP_E_EXCEPTION);
  EXPECT_EQ(FromBstr(text), "color: red");
  // Through IDispatch, as a script calls: the reason comes back as the exception's text.
  LPOLESTR member = const_cast<LPOLESTR>(L"EditStyleText");
  DISPID id = 0;
  ASSERT_EQ(app->GetIDsOfNames(IID_NULL, &member, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(L"p { }");
  DISPPARAMS one = {&arg, nullptr, 1, 0};
  EXCEPINFO info{};
  EXPECT_EQ(app->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &one, nullptr, &info, nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(FromBstr(info.bstrDescription).rfind("No CSS definition files could be located", 0), 0u)
      << FromBstr(info.bstrDescription);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrHelpFile);
  VariantClear(&arg);
  EXPECT_EQ(app->EditStyleText(text), DISP_E_EXCEPTION);
  EXPECT_EQ(app->BringToFront(), DISP_E_EXCEPTION);
  EXPECT_TRUE(ProgramBoxes().empty()) << "no box in a program started by COM";
  EXPECT_EQ(MainWindow(), nullptr);
  SysFreeString(text);
  SysFreeString(host);
  app->Release();
}

TEST_F(ComHostTest, TheFirstCallsComeAfterTheStartUpAndOpenFileAndBringToFrontShowTheWindow) {
  const std::string sheet = dir.Write("host.css", "p { color: red }\r\n");
  {
    // The object is there only once the program is up: the first call already finds it initialized.
    IApplication* app = Connect();
    ASSERT_NE(app, nullptr);
    VARIANT_BOOL initialized = VARIANT_FALSE;
    EXPECT_EQ(app->get_Initialized(&initialized), S_OK);
    EXPECT_EQ(initialized, VARIANT_TRUE);
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_FALSE(IsWindowVisible(MainWindow())) << "started by COM the window waits hidden";
    BSTR name = ToBstr(sheet);
    VARIANT_BOOL opened = VARIANT_FALSE;
    ASSERT_EQ(app->OpenFile(&name, &opened), S_OK);
    EXPECT_EQ(opened, VARIANT_TRUE);
    EXPECT_EQ(FromBstr(name), sheet);
    EXPECT_TRUE(IsWindowVisible(MainWindow())) << "the user sees the file the host opened";
    BSTR shown = nullptr;
    EXPECT_EQ(app->get_StyleText(&shown), S_OK);
    EXPECT_EQ(FromBstr(shown), "p { color: red }\r\n");
    SysFreeString(shown);
    SysFreeString(name);
    app->Release();
  }
  ASSERT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000));
  IApplication* app = Connect();
  ASSERT_NE(app, nullptr);
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_FALSE(IsWindowVisible(MainWindow()));
  EXPECT_EQ(app->BringToFront(), S_OK);
  EXPECT_TRUE(IsWindowVisible(MainWindow()));
  app->Release();
}

TEST_F(ComHostTest, AStyleSheetEditForAHostEndsWithOneExitAndOneSaveQuestion) {
  struct Case {
    int answer;
    bool modified;
  };
  for (const Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
    SCOPED_TRACE(c.answer == IDYES ? "saved" : "not saved");
    const std::string sheet = dir.Write("edited.css", "p { color: red }\r\n");
    settings.Set("MVLite", "InspectorDockSite", "1");
    // The host's call waits in a thread of its own, as a host's would, until the user ends the edit.
    std::atomic<int> result{-1};
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread hostCall([&] {
      ComHostComScope threadCom;
      IApplication* app = Connect();
      if (!app) return;
      result = EditSheetAsHost(app, sheet);
      // The host holds its object a while after the call returned.
      WaitForSingleObject(release, 30000);
      app->Release();
    });
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 30000));
    HWND main = MainWindow();
    // The user types into the sheet and chooses Exit.
    SetForegroundWindow(main);
    Sleep(300);
    RECT client{};
    GetClientRect(main, &client);
    POINT inEditor{client.right / 5, client.bottom / 2};
    ClientToScreen(main, &inEditor);
    gui::SendInputClick(TPoint{inEditor.x, inEditor.y});
    Sleep(200);
    gui::SendInputKey('X');
    Sleep(300);
    PostMessageA(main, WM_CLOSE, 0, 0);
    std::vector<ProgramBox> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "the save question";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Save changes to", 0), 0u) << boxes[0].text;
    PostMessageA(boxes[0].window, WM_COMMAND, c.answer, 0);
    // One Exit ends the host's call; the window stays open while the host holds its object.
    EXPECT_TRUE(WaitUntil([&] { return result != -1; }, 10000));
    EXPECT_EQ(result, c.modified ? 1 : 0);
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(main)) << "the host holds the window";
    EXPECT_EQ(ReadWholeFile(sheet).find_first_of("xX") != std::string::npos, c.modified) << "what was typed";
    // The host lets go: the program ends without asking again.
    SetEvent(release);
    hostCall.join();
    CloseHandle(release);
    bool askedAgain = false;
    EXPECT_TRUE(EndsAnsweringNo(askedAgain));
    EXPECT_FALSE(askedAgain) << "the save question came a second time";
  }
}

TEST_F(ComHostTest, ASecondHostAsksBeforeTheUsersEditsOfTheFirstHostsStyleGoAndIsToldTheEditorIsBusy) {
  struct Case {
    int answer;
    const char* first;   // what the first host's call gives
    const char* second;  // what the second host's call gives
  } cases[] = {
      // Kept: the second host is turned away, the first one's edit goes on to its Done.
      {IDNO, "edit True [", "edit error Marvane Lite is busy"},
      // Dropped on the user's word: the first host's call ends without a text, the second one's
      // edit goes on to its Done.
      {IDYES, "edit False [color: red]", "edit True [margin: 0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer == IDNO ? "kept" : "dropped");
    HostClientRun first(dir, "first", "edit-inline \"color: red\"");
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
    HWND main = MainWindow();
    TypeIntoEditor(main, 'X');
    HostClientRun second(dir, "second", "edit-inline \"margin: 0\"");
    std::vector<ProgramBox> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 30000)) << "the question";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("A program asks Marvane Lite to edit another text", 0), 0u) << boxes[0].text;
    gui::CaptureWindowToFile(boxes[0].window, "host-edits-question");
    PostMessageA(boxes[0].window, WM_COMMAND, c.answer, 0);
    if (c.answer == IDNO) {
      ASSERT_TRUE(second.WaitForOutput("edit ")) << second.Output();
      EXPECT_NE(second.Output().find(c.second), std::string::npos) << second.Output();
      EXPECT_EQ(first.Output().find("edit "), std::string::npos) << "the first host's call goes on";
      PressDone(main);
      ASSERT_TRUE(first.WaitForOutput("edit ")) << first.Output();
      EXPECT_NE(first.Output().find(c.first), std::string::npos) << first.Output();
      EXPECT_NE(first.Output().find_first_of("xX"), std::string::npos) << "what the user typed: " << first.Output();
    } else {
      // The second call runs inside the first one's wait: the first returns once the second has.
      Sleep(1000);
      PressDone(main);
      ASSERT_TRUE(second.WaitForOutput("edit ")) << second.Output();
      EXPECT_NE(second.Output().find(c.second), std::string::npos) << second.Output();
      ASSERT_TRUE(first.WaitForOutput("edit ")) << first.Output();
      EXPECT_NE(first.Output().find(c.first), std::string::npos) << first.Output();
    }
    EXPECT_TRUE(first.Finished());
    EXPECT_TRUE(second.Finished());
    ASSERT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000)) << "the program ended after its hosts";
  }
}

// A host that names no owner window is killed while its edit waits, and the user types on. Under Wine
// the program cannot learn from the call which program made it, and COM never tells it that the
// host's references died with it: Done only ends the host's edit. No close then ends the program over
// the typed text without the save question: it asks about it as a new sheet of the user's, Cancel
// keeps it open as one, and the dead host's hold never keeps the program once the user has answered.
// Cancel, and the close box, which is the edit's Cancel, drop the edits on the user's word, and the
// next close ends the program.
TEST_F(ComHostTest, AHostKilledWithoutAnOwnerWindowNeverTakesTheTypedTextWithIt) {
  const HostButtons buttons = MeasureHostButtons(kComHostTestBase);
  ASSERT_NE(buttons.cancel.x, 0);
  struct Case {
    const char* name;
    std::function<void(HWND)> endEdit;
    bool asked;  // the close after it asks about the typed text
  } cases[] = {
      {"Done", [](HWND main) { PressDone(main); }, true},
      {"the title bar's close", [](HWND main) { PostMessageA(main, WM_CLOSE, 0, 0); }, false},
      {"Cancel", [&](HWND main) { ClickCancel(main, buttons); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostClientRun host(dir, "killed", "edit-inline \"color: red\"");
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
    HWND main = MainWindow();
    TypeIntoEditor(main, 'X');
    host.Kill();
    c.endEdit(main);
    Sleep(1000);
    // Where the call tells its program (not under Wine), Done says that the host has ended.
    for (const ProgramBox& box : ProgramBoxes()) {
      EXPECT_EQ(box.text.rfind("The program that asked Marvane Lite to edit this style has ended", 0), 0u) << box.text;
      AnswerBox(box, IDOK);
    }
    EXPECT_TRUE(IsWindowVisible(main));
    std::vector<ProgramBox> boxes;
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (c.asked) {
      ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "the save question";
      EXPECT_EQ(boxes[0].text, "Save changes to this new document?");
      // Cancel: the text stays, the user's new sheet, as another host finds it.
      AnswerBox(boxes[0], IDCANCEL);
      Sleep(500);
      EXPECT_TRUE(IsWindowVisible(main));
      ExpectTheTypedTextInTheEditor(dir);
      // The next close asks again; No ends the program.
      PostMessageA(main, WM_CLOSE, 0, 0);
      ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "asked again";
      EXPECT_EQ(boxes[0].text, "Save changes to this new document?");
      AnswerBox(boxes[0], IDNO);
    }
    bool askedAgain = false;
    EXPECT_TRUE(EndsAnsweringNo(askedAgain)) << "no dead host keeps the program";
    EXPECT_FALSE(askedAgain) << "a question came after the answer";
  }
}

namespace {
// The window of the program's process that is up and enabled now, other than its main window (a
// modal dialog of the program); nullptr when none is.
struct DialogSearch {
  DWORD process;
  HWND main;
  HWND found = nullptr;
};
BOOL CALLBACK FindProgramDialog(HWND w, LPARAM p) {
  auto* find = reinterpret_cast<DialogSearch*>(p);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process != find->process || w == find->main || !IsWindowVisible(w) || !IsWindowEnabled(w)) return TRUE;
  find->found = w;
  return FALSE;
}
HWND ProgramDialog(HWND main) {
  DialogSearch find{0, main};
  GetWindowThreadProcessId(main, &find.process);
  EnumWindows(FindProgramDialog, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// A path as the host's command line takes it (a backslash there escapes the character after it).
std::string HostArg(const std::string& path) {
  std::string arg;
  for (char c : path) arg += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return arg;
}

// The lines of a host's output, one a call.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
}  // namespace

// A file is open in the program and edited; while the user has a dialog of the program open (the
// options, the save question of their close) another host's calls are turned away as busy and
// change nothing, and the user's Yes then saves the user's own text into the file, byte for byte.
TEST_F(ComHostTest, AHostsCallsWhileTheUserAnswersADialogAreTurnedAwayAndYesSavesTheUsersText) {
  const std::string original = "p { color: red }\r\n";
  const std::string doc = dir.Write("doc.css", original);
  const std::string other = dir.Write("other.css", "body { margin: 0 }\r\n");
  // The first host opens the file for the user and holds its object.
  HostClientRun opener(dir, "opener", "open \"" + HostArg(doc) + "\" hold 120000");
  ASSERT_TRUE(opener.WaitForOutput("open True")) << opener.Output();
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 30000));
  HWND main = MainWindow();
  TypeIntoEditor(main, 'X');
  const std::string calls = "put \"/* HOST TEXT */\" edit-inline \"color: blue\" edit-block \"p { color: blue }\" "
                            "inline-style \"color: blue\" style-text \"p { color: blue }\" edit-sheet \"" +
                            HostArg(other) + "\" open \"" + HostArg(other) + "\" preview x.htm";
  struct Dialog {
    const char* name;
    std::function<void()> open;
    std::function<bool(HWND)> shows;  // the dialog's window is the one up
    std::function<void(HWND)> answer;
  } dialogs[] = {
      {"the options",
       [&] {
         SetForegroundWindow(main);
         Sleep(300);
         gui::SendInputKey(VK_F8);
       },
       [](HWND) { return true; },
       [](HWND dialog) { PostMessageA(dialog, WM_CLOSE, 0, 0); }},
      {"the save question", [&] { PostMessageA(main, WM_CLOSE, 0, 0); },
       [](HWND dialog) {
         char text[1024] = {};
         GetDlgItemTextA(dialog, 0xFFFF, text, sizeof text);
         return std::string(text).rfind("Save changes to", 0) == 0;
       },
       [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDYES, 0); }},
  };
  int n = 0;
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    d.open();
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ProgramDialog(main)) != nullptr; }, 15000)) << "the dialog is up";
    EXPECT_TRUE(d.shows(dialog));
    EXPECT_FALSE(IsWindowEnabled(main));
    HostClientRun caller(dir, "caller" + std::to_string(++n), calls);
    ASSERT_TRUE(caller.WaitForOutput("released", 30000)) << caller.Output();
    const std::vector<std::string> lines = OutputLines(caller.Output());
    ASSERT_EQ(lines.size(), 10u) << caller.Output();
    for (size_t i = 1; i + 2 < lines.size(); ++i)
      EXPECT_NE(lines[i].find(" error Marvane Lite is busy: the user is answering one of its dialog boxes"),
                std::string::npos)
          << lines[i];
    EXPECT_EQ(lines[8], "preview ok");
    EXPECT_EQ(ProgramDialog(main), dialog) << "the dialog waits for the user still";
    d.answer(dialog);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000));
  }
  // Yes saved the user's text: the file as it was with the one key typed, nothing of the host's.
  ASSERT_TRUE(WaitUntil([&] { return ReadWholeFile(doc) != original; }, 10000));
  std::string saved = ReadWholeFile(doc);
  EXPECT_EQ(saved.find("HOST"), std::string::npos) << saved;
  const size_t typed = saved.find_first_of("xX");
  ASSERT_NE(typed, std::string::npos) << saved;
  EXPECT_EQ(saved.erase(typed, 1), original);
  // Nothing else came up meanwhile: no second question, no other file.
  EXPECT_TRUE(ProgramBoxes().empty());
  EXPECT_EQ(ReadWholeFile(other), "body { margin: 0 }\r\n");
}

// A host killed while its edit waits: Done tells the user that the text has nowhere to go and leaves
// it in the editor as a new, unsaved sheet; one close (with its save question) ends the program. A
// close without Done does the same for the edits; a close of an unedited text ends at once. Cancel
// drops the edits, as for a living host, and ends the session by itself: nobody is left to hold the
// window, and no box asks about a text the user chose to drop.
TEST_F(ComHostTest, AHostThatEndedDuringItsEditLeavesTheTextToTheUserAndOneCloseEndsTheSession) {
  const HostButtons buttons = MeasureHostButtons(kComHostTestBase);
  ASSERT_NE(buttons.cancel.x, 0);
  enum End { kDone, kClose, kCancel };
  struct Case {
    const char* name;
    End end;
    bool typed;  // the user typed into the host's text
  } cases[] = {
      {"Done", kDone, true},
      {"the title bar's close", kClose, true},
      {"the title bar's close of an unedited text", kClose, false},
      {"Cancel", kCancel, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostClientRun host(dir, "ended", "owned 1 edit-inline \"color: red\"");
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
    HWND main = MainWindow();
    if (c.typed) TypeIntoEditor(main, 'X');
    host.Kill();
    std::vector<ProgramBox> boxes;
    if (c.end == kCancel) {
      ClickCancel(main, buttons);
      bool asked = false;
      EXPECT_TRUE(EndsAnsweringNo(asked)) << "one Cancel ends the session";
      EXPECT_FALSE(asked) << "a box came up";
      continue;
    }
    if (c.end == kDone) {
      PressDone(main);
      ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "Done says so";
      EXPECT_EQ(boxes[0].text.rfind("The program that asked Marvane Lite to edit this style has ended", 0), 0u)
          << boxes[0].text;
      PostMessageA(boxes[0].window, WM_COMMAND, IDOK, 0);
      // The window stays with the text, the user's now: another host finds it there.
      Sleep(1000);
      EXPECT_TRUE(IsWindowVisible(main));
      ExpectTheTypedTextInTheEditor(dir);
      Sleep(1000);
      EXPECT_TRUE(IsWindowVisible(main)) << "the reader's going does not take the user's sheet away";
    }
    PostMessageA(main, WM_CLOSE, 0, 0);
    if (c.typed) {
      ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "the save question";
      EXPECT_EQ(boxes[0].text, "Save changes to this new document?");
      PostMessageA(boxes[0].window, WM_COMMAND, IDNO, 0);
    }
    EXPECT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000)) << "one close ends the session";
  }
}

// A host's text with NUL characters in it crosses into the program and back whole, as its length
// goes with it: put and read back, and a style block handed over.
TEST_F(ComHostTest, AHostsTextWithANulCharacterCrossesWhole) {
  HostClientRun host(dir, "zero", "put \"p { content: 'a\\0b' }\" get x style-text \"h1 { }\\0\" get x");
  ASSERT_TRUE(host.WaitForOutput("released", 60000)) << host.Output();
  EXPECT_NE(host.Output().find("get [p { content: 'a\\0b' }]"), std::string::npos) << host.Output();
  EXPECT_NE(host.Output().find("get [h1 { }\\0]"), std::string::npos) << host.Output();
  EXPECT_EQ(host.Output().find("error"), std::string::npos) << host.Output();
}

// A host lets go of its object and at once makes a new one, again and again: each time the server
// that is ending is no longer found, a new one starts, and the new object serves.
TEST_F(ComHostTest, AHostThatLetsGoAndAtOnceComesBackGetsAWorkingObjectEveryTime) {
  HostClientRun host(dir, "again", "again 4");
  ASSERT_TRUE(host.WaitForOutput("released", 90000)) << host.Output();
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(host.Output().find("again " + std::to_string(i) + " ok"), std::string::npos) << host.Output();
  EXPECT_EQ(host.Output().find("error"), std::string::npos) << host.Output();
}

// COM starts the program for a host that gives up before the program is up (its system stops waiting
// for a server slow to start; the host is killed): no object is ever taken. The program, its window
// never shown, ends by itself, and the next host gets a program of its own that serves.
TEST_F(ComHostTest, AProgramStartedForAHostThatGaveUpEndsByItself) {
  std::string commandLine = "\"" + program + "\" -Embedding";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_TRUE(WaitUntil([] { return MainWindow() != nullptr; }, 30000)) << "the program came up";
  bool shown = false;
  const bool ended = WaitUntil([&] {
    shown = shown || (MainWindow() && IsWindowVisible(MainWindow())) || !ProgramBoxes().empty();
    return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
  }, 60000);
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(ended) << "no client came, and the program waited on, hidden";
  EXPECT_FALSE(shown) << "a window or box of the program came up";
  IApplication* app = Connect();
  ASSERT_NE(app, nullptr);
  VARIANT_BOOL initialized = VARIANT_FALSE;
  EXPECT_EQ(app->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_TRUE);
  app->Release();
}

// The first start after the installation is a host's: the window comes up with the host's text and
// nothing in front of it (the welcome is for the user's own first start), and that start was the
// first one.
TEST_F(ComHostTest, AFirstStartForAHostShowsTheHostsTextWithoutTheWelcome) {
  settings.Set("MVLite", "MVLiteFirstRun", "1");
  HostClientRun host(dir, "first", "edit-inline \"color: red\"");
  ASSERT_TRUE(host.Started());
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
  HWND main = MainWindow();
  Sleep(1000);
  EXPECT_EQ(ProgramDialog(main), nullptr) << "a window in front of the host's text";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_FALSE(RegReadValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "MVLiteFirstRun", Variant(true)).AsBool());
  PressDone(main);
  ASSERT_TRUE(host.WaitForOutput("edit ")) << host.Output();
  EXPECT_NE(host.Output().find("edit True [color: red]"), std::string::npos) << host.Output();
}

// The user has a document open and edited; a host's EditStyle asks the save question over it. Once
// the host's call is answered (Done, Cancel, or no edit at all because the user kept the document)
// and the host has let go, the window shows the user's document again, in file mode: Done is gone,
// and what the user types then is asked about when they close, never dropped when the program ends.
TEST_F(ComHostTest, AfterAHostsAnsweredEditTheUserHasTheirDocumentBackAndItsTypingIsAskedAbout) {
  const HostButtons buttons = MeasureHostButtons(kComHostTestBase);
  ASSERT_NE(buttons.cancel.x, 0);
  enum Answer { kDone, kCancel, kSaveDialogCancelled };
  struct Case {
    const char* name;
    Answer answer;
    const char* hostGets;
  } cases[] = {
      {"Done", kDone, "edit True [color: blue]"},
      {"Cancel", kCancel, "edit False [color: blue]"},
      {"Yes, then Cancel in the save dialog", kSaveDialogCancelled, "edit False [color: blue]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file the user opened, or (for the save dialog) a new document.
    const bool named = c.answer != kSaveDialogCancelled;
    const std::string doc = dir.Write("doc.css", "p { color: red }\r\n");
    // The program as the user starts it (not by COM); it serves the hosts that come while it runs.
    ChildProcess user("\"" + program + "\" " + (named ? "\"" + doc + "\"" : std::string()));
    ASSERT_TRUE(user.Started());
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
    HWND main = MainWindow();
    const std::string usersCaption = Caption(main);
    if (named) {
      EXPECT_NE(usersCaption.find("doc.css]"), std::string::npos) << usersCaption;
    }
    TypeIntoEditor(main, 'X');

    HostClientRun host(dir, "host", "edit-inline \"color: blue\"");
    std::vector<ProgramBox> boxes;
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 30000)) << "the save question";
    EXPECT_EQ(boxes[0].text.rfind(named ? "Save changes to " : "Save changes to this new document?", 0), 0u)
        << boxes[0].text;
    const HWND question = boxes[0].window;
    PostMessageA(question, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question) || !IsWindowVisible(question); }, 10000));
    if (c.answer == kSaveDialogCancelled) {
      HWND dialog = nullptr;
      ASSERT_TRUE(WaitUntil([&] { return (dialog = ProgramDialog(main)) != nullptr; }, 15000)) << "the save dialog";
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
      ASSERT_TRUE(WaitUntil([&] { return Caption(main) != usersCaption; }, 15000)) << "the host's text went in";
      Sleep(500);
      if (c.answer == kDone)
        PressDone(main);
      else
        ClickCancel(main, buttons);
    }
    ASSERT_TRUE(host.WaitForOutput("released")) << host.Output();
    EXPECT_NE(host.Output().find(c.hostGets), std::string::npos) << host.Output();
    EXPECT_TRUE(WaitUntil([&] { return Caption(main) == usersCaption; }, 10000))
        << "the user's document is back: " << Caption(main);

    // The user types on and presses Done: it is no command of file mode.
    TypeIntoEditor(main, 'Y');
    PressDone(main);
    Sleep(1000);
    EXPECT_TRUE(ProgramBoxes().empty());
    EXPECT_TRUE(IsWindowVisible(main));
    // The close asks about what was typed.
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "the save question";
    EXPECT_EQ(boxes[0].text.rfind(named ? "Save changes to " : "Save changes to this new document?", 0), 0u)
        << boxes[0].text;
    AnswerBox(boxes[0], IDNO);
    ASSERT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000)) << "the close ended the program";
    EXPECT_TRUE(ProgramBoxes().empty());
    if (named) {
      EXPECT_EQ(ReadWholeFile(doc).find_first_of("yY"), std::string::npos) << "No wrote nothing";
    }
  }
}

// The user keeps the unsaved edits of their file when a host's StyleText would replace them: the host
// is told just that.
TEST_F(ComHostTest, AHostIsToldThatTheUserKeptTheirFile) {
  const std::string doc = dir.Write("doc.css", "p { color: red }\r\n");
  ChildProcess user("\"" + program + "\" \"" + doc + "\"");
  ASSERT_TRUE(user.Started());
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
  HWND main = MainWindow();
  TypeIntoEditor(main, 'X');
  HostClientRun host(dir, "host", "put \"p { margin: 0 }\"");
  std::vector<ProgramBox> boxes;
  ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 30000)) << "the save question";
  EXPECT_EQ(boxes[0].text.rfind("Save changes to ", 0), 0u) << boxes[0].text;
  PostMessageA(boxes[0].window, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(host.WaitForOutput("released")) << host.Output();
  EXPECT_NE(host.Output().find("put error Marvane Lite is busy: the user kept their own file open, with changes not "
                               "yet saved, so the text was not put in."),
            std::string::npos)
      << host.Output();
  PostMessageA(main, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !(boxes = ProgramBoxes()).empty(); }, 10000)) << "the save question";
  PostMessageA(boxes[0].window, WM_COMMAND, IDNO, 0);
  EXPECT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000));
}

namespace {

// The program held by the test at a point of its start or its end (ComServer::HoldForTests): the
// programs started while the hold is set up get the event's name in their environment.
class ProgramHold {
public:
  explicit ProgramHold(const char* point) : variable_(std::string("MV_HOLD_") + point) {
    const std::string name = "MvHold" + std::string(point) + std::to_string(GetCurrentProcessId());
    release_ = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    held_ = CreateEventA(nullptr, TRUE, FALSE, (name + "-held").c_str());
    SetEnvironmentVariableA(variable_.c_str(), name.c_str());
  }
  ~ProgramHold() {
    StopHoldingNewPrograms();
    Release();
    CloseHandle(held_);
    CloseHandle(release_);
  }
  ProgramHold(const ProgramHold&) = delete;
  ProgramHold& operator=(const ProgramHold&) = delete;
  // The programs started from now on are not held.
  void StopHoldingNewPrograms() { SetEnvironmentVariableA(variable_.c_str(), nullptr); }
  // The program got to the point and is held there (it handles its messages meanwhile).
  bool Held(DWORD timeoutMs = 60000) const { return WaitForSingleObject(held_, timeoutMs) == WAIT_OBJECT_0; }
  void Release() { SetEvent(release_); }

private:
  std::string variable_;
  HANDLE release_ = nullptr;
  HANDLE held_ = nullptr;
};

// The class object, as COM gives it to a host before the host asks it for an object.
IClassFactory* ClassObject() {
  CLSID clsid{};
  if (FAILED(CLSIDFromProgID(L"MarvaneLite.Application", &clsid))) return nullptr;
  IClassFactory* factory = nullptr;
  const HRESULT hr = CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
  EXPECT_EQ(hr, S_OK) << std::hex << hr;
  return SUCCEEDED(hr) ? factory : nullptr;
}

// The class object of a program started by COM, whose only object the host made and let go: the
// program begins to end and is held at the hold's point. nullptr when it does not get there.
IClassFactory* ClassObjectOfAnEndingProgram(ProgramHold& hold) {
  IClassFactory* factory = ClassObject();
  hold.StopHoldingNewPrograms();
  if (!factory) return nullptr;
  IApplication* first = nullptr;
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IApplication, reinterpret_cast<void**>(&first));
  EXPECT_EQ(hr, S_OK) << std::hex << hr;
  if (first) first->Release();
  if (SUCCEEDED(hr) && hold.Held()) return factory;
  ADD_FAILURE() << "the last object went, yet the program did not begin to end";
  factory->Release();
  return nullptr;
}

}  // namespace

// The user starts the program, and a host asks for it while the start is still under way (the test
// holds the start there, as a slow start under load is): the host gets the user's program, its calls
// are told to try again until the window is up, and no second program starts.
TEST_F(ComHostTest, AHostThatComesDuringTheUsersStartGetsTheUsersProgram) {
  // The user's start stores its layout as it ends: the next tests find the layout they had.
  for (const char* name : {"InspectorWidth", "InspectorDockSite", "ShowStyleTab", "PreviewHeight"})
    settings.Keep("MVLite", name);
  settings.Keep("WindowPos", "FormData");
  ProgramHold hold("START");
  ChildProcess user("\"" + program + "\"");
  ASSERT_TRUE(user.Started());
  hold.StopHoldingNewPrograms();
  ASSERT_TRUE(hold.Held()) << "the start got to where hosts find it";
  HostClientRun early(dir, "early", "get x");
  ASSERT_TRUE(early.WaitForOutput("released", 60000)) << early.Output();
  EXPECT_NE(early.Output().find("get error Marvane Lite has not finished starting up; try the call again."),
            std::string::npos)
      << early.Output();
  EXPECT_EQ(RunningPrograms(), 1) << "a second program started for the host";
  hold.Release();
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
  HostClientRun later(dir, "later", "get x");
  ASSERT_TRUE(later.WaitForOutput("released", 30000)) << later.Output();
  EXPECT_NE(later.Output().find("get []"), std::string::npos) << later.Output();
  EXPECT_EQ(RunningPrograms(), 1);
  PostMessageA(MainWindow(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(user.Finished());
}

// A host found the program started by COM and asks for an object only as the program begins to end
// (no host held it any more; the test holds the end there): the program is the host's, the end is
// called off, and the next host finds the same program again.
TEST_F(ComHostTest, AHostThatAsksAsTheProgramBeginsToEndKeepsIt) {
  ProgramHold hold("ENDING");
  IClassFactory* factory = ClassObjectOfAnEndingProgram(hold);
  ASSERT_NE(factory, nullptr);
  IApplication* late = nullptr;
  const HRESULT hr = factory->CreateInstance(nullptr, IID_IApplication, reinterpret_cast<void**>(&late));
  hold.Release();
  factory->Release();
  ASSERT_EQ(hr, S_OK) << std::hex << hr;
  BSTR text = ToBstr("p { color: teal }");
  EXPECT_EQ(late->put_StyleText(text), S_OK);
  SysFreeString(text);
  IApplication* next = Connect();
  ASSERT_NE(next, nullptr);
  BSTR shown = nullptr;
  EXPECT_EQ(next->get_StyleText(&shown), S_OK);
  EXPECT_EQ(FromBstr(shown), "p { color: teal }") << "the next host got another program";
  SysFreeString(shown);
  EXPECT_EQ(RunningPrograms(), 1);
  next->Release();
  late->Release();
}

// A host asks for an object once the end is under way (the test holds the program where it goes):
// it is told that the server is stopping, and the next host gets a new program that serves.
TEST_F(ComHostTest, AHostThatAsksOnceTheProgramIsEndingIsToldToTryANewOne) {
  ProgramHold hold("ENDED");
  IClassFactory* factory = ClassObjectOfAnEndingProgram(hold);
  ASSERT_NE(factory, nullptr);
  IApplication* late = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IApplication, reinterpret_cast<void**>(&late)), CO_E_SERVER_STOPPING);
  EXPECT_EQ(late, nullptr);
  factory->Release();
  IApplication* next = Connect();
  ASSERT_NE(next, nullptr);
  VARIANT_BOOL initialized = VARIANT_FALSE;
  EXPECT_EQ(next->get_Initialized(&initialized), S_OK);
  EXPECT_EQ(initialized, VARIANT_TRUE);
  EXPECT_EQ(RunningPrograms(), 2) << "a new program serves while the old one goes";
  next->Release();
  if (late) late->Release();
  hold.Release();
}

// A host's OpenFile that fails after its answered edit in the user's own window leaves the user's file
// alone: once the host has let go the window shows that file again, and Ctrl+S writes the user's own
// text, never the host's style block over it.
TEST_F(ComHostTest, AHostsOpenThatFailsAfterItsEditNeverPutsItsTextIntoTheUsersFile) {
  const std::string mine = "p { color: red }\r\n";
  const struct Case {
    const char* name;
    bool dialog;  // the open dialog comes up (no name given) and is cancelled
  } cases[] = {{"a file that is not there", false}, {"the open dialog cancelled", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doc = dir.Write("ws.css", mine);
    ChildProcess user("\"" + program + "\" \"" + doc + "\"");
    ASSERT_TRUE(user.Started());
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
    HWND main = MainWindow();
    const std::string usersCaption = Caption(main);
    EXPECT_NE(usersCaption.find("ws.css]"), std::string::npos) << usersCaption;
    const std::string name = c.dialog ? std::string() : HostArg(dir.File("gone.css"));
    HostClientRun host(dir, "host", "edit-block \"h1 { color: blue }\" open \"" + name + "\"");
    ASSERT_TRUE(WaitUntil([&] { return Caption(main) != usersCaption; }, 30000)) << "the host's text went in";
    Sleep(500);
    PressDone(main);
    if (c.dialog) {
      HWND dialog = nullptr;
      ASSERT_TRUE(WaitUntil([&] { return (dialog = ProgramDialog(main)) != nullptr; }, 15000)) << "the open dialog";
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    ASSERT_TRUE(host.WaitForOutput("released")) << host.Output();
    EXPECT_NE(host.Output().find("edit True"), std::string::npos) << host.Output();
    EXPECT_NE(host.Output().find("open False"), std::string::npos) << host.Output();
    EXPECT_TRUE(WaitUntil([&] { return Caption(main) == usersCaption; }, 10000)) << Caption(main);
    Sleep(500);
    SetForegroundWindow(main);
    Sleep(300);
    gui::SendInputKey('S', ssCtrl);
    Sleep(1000);
    EXPECT_TRUE(ProgramBoxes().empty());
    EXPECT_EQ(ReadWholeFile(doc), mine);
    PostMessageA(main, WM_CLOSE, 0, 0);
    bool asked = false;
    EXPECT_TRUE(EndsAnsweringNo(asked));
    EXPECT_FALSE(asked) << "nothing of the user's was left unsaved";
    EXPECT_EQ(ReadWholeFile(doc), mine);
  }
}

namespace {

// A text for mvhostclient's command line: its backslashes, double quotes and line breaks escaped.
std::string HostClientText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) out += c == '\\' ? "\\\\" : c == '"' ? "\\q" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out + "\"";
}

// What the host wrote of its calls' texts ("<command> [<text>]" lines), in order, line breaks back.
std::vector<std::string> HostClientTexts(const std::string& output, const std::string& command) {
  std::vector<std::string> texts;
  for (size_t line = 0; line < output.size();) {
    const size_t end = std::min(output.find('\n', line), output.size());
    std::string l = output.substr(line, end - line);
    line = end + 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind(command + " [", 0) != 0 || l.back() != ']') continue;
    std::string text;
    // Only line breaks, tabs and NULs are written escaped: any other backslash is the text's own.
    for (size_t i = command.size() + 2; i + 1 < l.size(); ++i) {
      const char next = i + 2 < l.size() ? l[i + 1] : ' ';
      if (l[i] == '\\' && (next == 'r' || next == 'n' || next == 't' || next == '0')) {
        text += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : '\0';
        ++i;
      } else {
        text += l[i];
      }
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace

// A host of its own process sends inline styles whose strings and comments hold quotes, escapes,
// ";", ":" and braces; the user presses Done having changed nothing, having typed and undone, or
// having typed. What Done gives back, the StyleText get and GetStyleTextAsInlineStyle then show the
// same characters in every string and the same comments (a comment's double quotes made single where
// the text goes back on one line, which holds no double quote).
TEST_F(ComHostTest, AnInlineStylesStringsAndCommentsComeBackShowingWhatTheyShowed) {
  const char* const hosts[] = {
      "quotes: '\"' '\"'; content: \"\\\"a\\\" b\"",
      "margin: 0 /* a ; b : c \"d\" { } */ ; padding :1px; content: 'it\\'s \\\\ /* x */ }'",
  };
  enum Way { wUntouched, wTypedAndUndone, wTyped };
  const Way ways[] = {wUntouched, wTypedAndUndone, wTyped};
  std::string calls;
  for (const char* host : hosts)
    for (size_t w = 0; w < std::size(ways); ++w) calls += "edit-inline " + HostClientText(host) + " get x inline-get x ";
  HostClientRun client(dir, "strings", calls);
  ASSERT_TRUE(client.Started());
  ASSERT_TRUE(WaitUntil([] { return MainWindow() && IsWindowVisible(MainWindow()); }, 60000));
  HWND main = MainWindow();
  size_t answered = 0;
  for (const char* host : hosts) {
    for (Way way : ways) {
      Sleep(1000);
      if (way != wUntouched) {
        TypeIntoEditor(main, VK_END);
        gui::SendInputKey(VK_END, ssCtrl);
        gui::SendInputKey('X', ssShift);
        Sleep(300);
        if (way == wTypedAndUndone) gui::SendInputKey('Z', ssCtrl);
        Sleep(300);
      }
      PressDone(main);
      ++answered;
      ASSERT_TRUE(WaitUntil([&] { return HostClientTexts(client.Output(), "inline-get").size() == answered; }, 30000))
          << client.Output();
      const std::string done = HostClientTexts(client.Output(), "edit True").back();
      const std::string got = HostClientTexts(client.Output(), "get").back();
      const std::string inlineStyle = HostClientTexts(client.Output(), "inline-get").back();
      SCOPED_TRACE(std::string(host) + (way == wUntouched ? " untouched" : way == wTyped ? " typed" : " undone") +
                   "\n" + client.Output());
      const css_reader::TReadCss sent = css_reader::ReadCss(host);
      std::vector<std::string> singleQuotedComments;
      for (std::string c : sent.Comments) {
        std::replace(c.begin(), c.end(), '"', '\'');
        singleQuotedComments.push_back(c);
      }
      EXPECT_EQ(css_reader::ReadCss(got).Strings, sent.Strings);
      EXPECT_EQ(css_reader::ReadCss(got).Comments, sent.Comments);
      for (const std::string& back : {done, inlineStyle}) {
        EXPECT_EQ(back.find('"'), std::string::npos) << back;
        EXPECT_EQ(css_reader::ReadCss(back).Code.find_first_of("{}\r\n"), std::string::npos) << back;
        EXPECT_EQ(css_reader::ReadCss(back).Strings, sent.Strings) << back;
        EXPECT_EQ(css_reader::ReadCss(back).Comments, singleQuotedComments) << back;
        EXPECT_EQ(back.find('X') != std::string::npos, way == wTyped) << back;
      }
    }
  }
  EXPECT_TRUE(client.WaitForOutput("released")) << client.Output();
}

// The user presses Alt+X twice in quick succession while a host waits in EditStyleSheet: the first
// ends the host's call, the second the program. Every time the host is answered at once, its next call
// is not turned away as busy, and the program ends once the host lets go.
TEST_F(ComHostTest, AltXTwiceInQuickSuccessionAnswersTheWaitingHostEveryTime) {
  const std::string sheet = dir.Write("quick.css", "p { color: red }\r\n");
  for (int i = 0; i < 20; ++i) {
    const DWORD gap = static_cast<DWORD>(i * 50 / 19);
    SCOPED_TRACE("Alt+X twice, " + std::to_string(gap) + " ms apart");
    std::atomic<int> result{-1};
    std::atomic<HRESULT> next{S_OK};
    HANDLE answered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread hostCall([&] {
      ComHostComScope threadCom;
      IApplication* app = Connect();
      if (!app) return;
      result = EditSheetAsHost(app, sheet);
      SetEvent(answered);
      WaitForSingleObject(release, 30000);
      // The host's next call: the program serves it or has gone, but it is not busy with a box.
      BSTR text = ToBstr("h1 { margin: 0 }");
      next = app->put_StyleText(text);
      SysFreeString(text);
      app->Release();
    });
    ASSERT_TRUE(WaitUntil([] { return MainWindow() && Caption(MainWindow()).find("quick.css") != std::string::npos; }, 30000));
    HWND main = MainWindow();
    SetForegroundWindow(main);
    Sleep(300);
    // Alt let go before X, as quick fingers do (and xdotool's key does).
    gui::SendInputKeys({{VK_MENU, false}, {'X', false}, {VK_MENU, true}, {'X', true}});
    Sleep(gap);
    gui::SendInputKeys({{VK_MENU, false}, {'X', false}, {VK_MENU, true}, {'X', true}});
    const bool inTime = WaitForSingleObject(answered, 5000) == WAIT_OBJECT_0;
    EXPECT_TRUE(inTime) << "the host's call got no answer";
    if (!inTime) {
      // Whatever holds the program up is let go, so that the next round starts afresh.
      gui::SendInputKey(VK_ESCAPE);
      gui::SendInputKey(VK_MENU);
      WaitForSingleObject(answered, 10000);
    }
    EXPECT_EQ(result, 0) << "the sheet was not written";
    SetEvent(release);
    hostCall.join();
    EXPECT_NE(next.load(), RPC_E_SERVERCALL_RETRYLATER) << "the next call was turned away as busy";
    EXPECT_TRUE(ProgramBoxes().empty());
    EXPECT_TRUE(WaitUntil([] { return RunningPrograms() == 0; }, 20000)) << "the program ended";
    CloseHandle(answered);
    CloseHandle(release);
    if (HasFailure()) break;
  }
}
