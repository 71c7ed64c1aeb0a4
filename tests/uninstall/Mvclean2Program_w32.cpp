// The real mvclean2.exe, started as a separate process on a fixture installation, on the system's
// registry and shell folders, with its message boxes answered by pressing their buttons.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "UninstallFixture_w32.h"
#include "MarvaneIds.h"

namespace {

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) return {};
  return std::string(path) + "\\";
}

// A fixture installation in the folder "Marvane Lite" of tmp, on the system's registry and shell
// folders; none when the shell does not know its folders.
std::unique_ptr<FixtureInstallation> SystemFixture(const TempDir& tmp) {
  const std::string desktop = ShellFolder(CSIDL_DESKTOPDIRECTORY), programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  if (desktop.empty() || programs.empty()) return nullptr;
  auto inst = std::make_unique<FixtureInstallation>(tmp.File("Marvane Lite\\"), desktop, programs, HKEY_LOCAL_MACHINE,
                                                    HKEY_CURRENT_USER, HKEY_CLASSES_ROOT);
  inst->Create();
  return inst;
}

struct SeenBox {
  std::string caption, text;
  bool yesNo;
};

struct FindBox {
  DWORD pid;
  HWND box = nullptr;
};

BOOL CALLBACK FindBoxProc(HWND wnd, LPARAM lp) {
  auto* find = reinterpret_cast<FindBox*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == find->pid && IsWindowVisible(wnd) && std::string(cls) == "#32770") {
    find->box = wnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindTextProc(HWND wnd, LPARAM lp) {
  char cls[32] = "", text[2048] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  GetWindowTextA(wnd, text, sizeof text);
  if (lstrcmpiA(cls, "Static") == 0 && *text) *reinterpret_cast<std::string*>(lp) = text;
  return TRUE;
}

// The button a box is answered with; 0 for the usual one: Yes, or OK when it has no Yes button.
using BoxAnswer = std::function<int(const SeenBox&)>;

// Runs mvclean2 with the command line's arguments; every box is read and answered (with Yes or OK
// unless answer says otherwise). Gives the boxes and the exit code.
std::vector<SeenBox> RunProgram(const std::string& arguments, const std::string& workDir, DWORD& exitCode,
                                const BoxAnswer& answer = nullptr) {
  std::string cmd = "\"" + UninstallerProgramPath() + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::vector<SeenBox> boxes;
  exitCode = 0xFFFF;
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, workDir.c_str(), &si, &pi)) {
    ADD_FAILURE() << "cannot start " << cmd;
    return boxes;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  HWND answered = nullptr;
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "mvclean2 did not end";
      TerminateProcess(pi.hProcess, 99);
      break;
    }
    FindBox find{pi.dwProcessId};
    EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&find));
    if (!find.box || find.box == answered) continue;
    SeenBox seen;
    char caption[256] = "";
    GetWindowTextA(find.box, caption, sizeof caption);
    seen.caption = caption;
    EnumChildWindows(find.box, FindTextProc, reinterpret_cast<LPARAM>(&seen.text));
    seen.yesNo = GetDlgItem(find.box, IDYES) != nullptr;
    boxes.push_back(seen);
    answered = find.box;
    const int button = answer ? answer(seen) : 0;
    PostMessageA(find.box, WM_COMMAND, MAKEWPARAM(button ? button : seen.yesNo ? IDYES : IDOK, BN_CLICKED), 0);
  }
  GetExitCodeProcess(pi.hProcess, &exitCode);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return boxes;
}

TEST(Mvclean2Program, WithoutAFolderItExplainsAndEnds) {
  TempDir tmp;
  DWORD code;
  auto boxes = RunProgram("", tmp.Path(), code);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Marvane Lite Uninstall");
  EXPECT_EQ(boxes[0].text.rfind("This program is used to uninstall Marvane Lite.", 0), 0u) << boxes[0].text;
  EXPECT_FALSE(boxes[0].yesNo);
  EXPECT_EQ(code, 1u);
}

TEST(Mvclean2Program, RemovesAFixtureInstallation) {
  TempDir tmp;
  const auto inst = SystemFixture(tmp);
  ASSERT_NE(inst, nullptr) << "the shell's folders";
  WriteFileAt(inst->Dir() + "user\\templates\\mine.css", "p {}");

  DWORD code;
  auto boxes = RunProgram("\"" + tmp.File("Marvane Lite") + "\"", tmp.Path(), code);

  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Marvane Lite Uninstall");
  EXPECT_TRUE(boxes[0].yesNo);
  EXPECT_EQ(boxes[0].text.rfind("IMPORTANT!  Marvane Lite is used when editing style sheets", 0), 0u) << boxes[0].text;
  EXPECT_EQ(boxes[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                           "removed from \"" + tmp.File("Marvane Lite") + "\"");
  EXPECT_EQ(code, 0u);

  for (const auto& f : inst->LiteFiles()) EXPECT_FALSE(PathExists(f)) << f;
  for (const auto& f : inst->SharedFiles()) EXPECT_FALSE(PathExists(f)) << f;
  EXPECT_FALSE(PathExists(inst->StartGroup()));
  EXPECT_EQ(ReadWholeFile(inst->Dir() + "user\\templates\\mine.css"), "p {}");
  for (const auto& e : inst->LiteKeys()) EXPECT_FALSE(RegValuePresent(e.root, e.key, e.name)) << e.key;
  for (const auto& e : inst->SharedKeys()) EXPECT_FALSE(RegValuePresent(e.root, e.key, e.name)) << e.key;
  EXPECT_FALSE(RegKeyPresent(HKEY_CLASSES_ROOT, std::string("CLSID\\") + mvids::ApplicationClsid));
}

// Marvane Lite running (its main window's class is how the uninstaller knows it): the uninstaller asks
// to close it first. Cancel leaves everything; once it is closed, Try Again goes on.
TEST(Mvclean2Program, AsksToCloseTheRunningProgramFirst) {
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "TfMVLiteMain";
  ASSERT_NE(RegisterClassA(&cls), 0);
  // A hidden window, as that of a program started for a host.
  HWND program = CreateWindowA("TfMVLiteMain", "Marvane Lite", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(program, nullptr);
  TempDir tmp;
  const auto inst = SystemFixture(tmp);
  ASSERT_NE(inst, nullptr) << "the shell's folders";
  const std::string folder = "\"" + tmp.File("Marvane Lite") + "\"";
  const std::string running = "Marvane Lite is running.  Please close it, then choose Try Again.";
  for (const bool closeIt : {false, true}) {
    SCOPED_TRACE(closeIt ? "closed, then Try Again" : "Cancel");
    DWORD code;
    auto boxes = RunProgram(folder, tmp.Path(), code, [&](const SeenBox& box) {
      if (box.text.rfind(running, 0) != 0) return 0;
      if (!closeIt) return IDCANCEL;
      DestroyWindow(program);
      return IDTRYAGAIN;
    });
    ASSERT_GE(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text.rfind("IMPORTANT!", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[1].caption, "Marvane Lite Uninstall");
    EXPECT_EQ(boxes[1].text.rfind(running, 0), 0u) << boxes[1].text;
    EXPECT_FALSE(boxes[1].yesNo);
    if (closeIt) {
      ASSERT_EQ(boxes.size(), 3u);
      EXPECT_EQ(boxes[2].text.rfind("Marvane Lite has been uninstalled.", 0), 0u) << boxes[2].text;
      EXPECT_EQ(code, 0u);
      for (const auto& f : inst->LiteFiles()) EXPECT_FALSE(PathExists(f)) << f;
      for (const auto& e : inst->LiteKeys()) EXPECT_FALSE(RegValuePresent(e.root, e.key, e.name)) << e.key;
    } else {
      EXPECT_EQ(boxes.size(), 2u);
      EXPECT_EQ(code, 1u);
      for (const auto& f : inst->LiteFiles()) EXPECT_TRUE(PathExists(f)) << f;
      for (const auto& e : inst->LiteKeys()) EXPECT_TRUE(RegValuePresent(e.root, e.key, e.name)) << e.key;
    }
  }
  if (IsWindow(program)) DestroyWindow(program);
  UnregisterClassA("TfMVLiteMain", GetModuleHandleA(nullptr));
}

}  // namespace
