#include "uninstall/Uninstaller.h"

#include <shlobj.h>

#include <algorithm>
#include <cctype>

#include "MarvaneIds.h"
#include "uninstall/FileTools.h"
#include "uninstall/RegTools.h"

using filetools::DeleteFileIfExists;
using filetools::LowerCase;
using filetools::WithoutTrailingSlash;
using filetools::WithTrailingSlash;

const char* const UninstallCaption = "Marvane Lite Uninstall";
const char* const ProgramWindowClass = "TfMVLiteMain";
const char* const TUninstaller::RunningText =
    "Marvane Lite is running.  Please close it, then choose Try Again.\r\n\r\n"
    "Choose Continue to uninstall it while it runs: its program file will be removed when the computer "
    "restarts, and it keeps none of its settings when it is closed.";

namespace {

const char* const UninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Marvane Lite (Version 2)";
const char* const SharedDllsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char* const SettingsKey = "Software\\Kellamy\\Marvane\\2.0";
// The keys above the settings, made with them: they go when nothing else is kept in them.
const char* const SettingsParentKeys[] = {"Software\\Kellamy\\Marvane", "Software\\Kellamy"};
const char* const LiteSettingsKey = "Software\\Kellamy\\Marvane\\2.0\\MVLite";

const char* const WexlenExes[3] = {"wexlen5.exe", "wexlen45.exe", "wexlen4.exe"};
const char* const ZandorExes[3] = {"zdstudio5.exe", "zdstudio45.exe", "zdstudio4.exe"};
const char* const LaterFullEditions[] = {"marvane25.exe", "marvane3.exe", "marvane35.exe", "marvane4.exe"};

// What the installation puts into its folders. Anything else found there is the user's and stays.
const std::vector<std::string> BackupFiles = {"mvclean2.exe", "Marvane Lite.lnk", "litelic.txt"};
const std::vector<std::string> StyleDefinitionFiles = {
    "Opera 5.def", "Opera 4.def", "Opera 3.5.def", "Netscape 6.def", "Netscape 4.def",
    "Netscape 4 and IE4.def", "Internet Explorer 6.def", "Internet Explorer 5.5.def",
    "Internet Explorer 5.def", "Internet Explorer 4.def", "Internet Explorer 3.def", "CSS Level 2.def",
    "CSS Level 1.def", "CSS Mobile Profile 1.0.def", "WebTV Plus.def", "Safe List.def", "property.dat"};
// The help files the program reads: the Lite help, the property help and the reference's topic index.
const std::vector<std::string> HelpFiles = {"MVLite.chm", "MVPro.chm", "RefWDGCSS1.xml"};
// The pages the program's own help window shows, installed beside the help file.
const std::vector<std::string> HelpPages = {
#include "HelpPages.inc"
};
const std::vector<std::string> TemplateFiles = {"sample.css",   "sample2.css", "ocean.css",
                                                "charcoal.css", "headline.css", "bugs.css",
                                                "greenback.css", "scrollbars.css"};
const std::vector<std::string> UserDataFiles = {"elements.dat", "fontgrp.dat", "pseudocl.dat", "pseudoel.dat",
                                                "agents.dat"};

std::string ShellFolder(int csidl) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return {};
  char path[MAX_PATH] = "";
  BOOL ok = SHGetPathFromIDListA(pidl, path);
  CoTaskMemFree(pidl);
  if (!ok || !*path) return {};
  return WithTrailingSlash(path);
}

bool IsWindowsNT() {
  OSVERSIONINFOA vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
  if (!GetVersionExA(&vi)) return true;
  return vi.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace

TUninstallEnv SystemUninstallEnv() {
  TUninstallEnv env;
  env.RemoveAtRestart = [](const std::string& path) {
    return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  };
  env.DesktopDir = ShellFolder(CSIDL_DESKTOP);
  env.ProgramsDir = ShellFolder(IsWindowsNT() ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS);
  env.ProgramRunning = [] { return FindWindowA(ProgramWindowClass, nullptr) != nullptr; };
  return env;
}

int SystemUninstallAsk(const std::string& text, unsigned flags) {
  return MessageBoxA(nullptr, text.c_str(), UninstallCaption, flags);
}

TUninstaller::TUninstaller(TUninstallEnv env, TUninstallAsk ask) : env_(std::move(env)), ask_(std::move(ask)) {}

std::string TUninstaller::WarningText(bool wexlenInstalled, bool zandorInstalled) {
  std::string text = "IMPORTANT!  Marvane Lite is used when editing style sheets from within third-party editors";
  if (wexlenInstalled || zandorInstalled) text += std::string(" such as ") + (wexlenInstalled ? "Wexlen" : "Zandor Studio");
  text += ", even when Marvane Pro is installed.";
  text += "\r\n\r\n";
  text += "Removing Marvane Lite will disable this feature.  Are you sure you want to uninstall it?";
  return text;
}

std::string TUninstaller::FinishedText(const std::vector<std::string>& leftFolders, bool inUseLeft) {
  std::string text = "Marvane Lite has been uninstalled.";
  if (inUseLeft) text += "  Files that are still in use will be removed when the computer restarts.";
  if (leftFolders.empty()) return text;
  text += "  However, some files will need to be manually removed from ";
  for (size_t i = 0; i < leftFolders.size(); ++i) {
    if (i > 0) text += i + 1 == leftFolders.size() ? " and " : ", ";
    text += "\"" + leftFolders[i] + "\"";
  }
  return text;
}

TUninstallResult TUninstaller::Run(const std::vector<std::string>& args) {
  // An empty first argument would make the folder "\", the root of the current drive.
  if (args.empty() || args[0].empty()) {
    ask_("This program is used to uninstall Marvane Lite.  If Marvane Lite has already been uninstalled, "
         "then you can safely delete this file",
         MB_OK | MB_ICONINFORMATION);
    return TUninstallResult::Usage;
  }
  dir_ = WithTrailingSlash(args[0]);
  if (!filetools::FileExists(dir_ + "mvlite2.exe")) {
    ask_("Marvane Lite could not be found in the folder \"" + WithoutTrailingSlash(dir_) + ".\"",
         MB_OK | MB_ICONINFORMATION);
    return TUninstallResult::NotFound;
  }

  int answer;
  if (LaterFullEditionInstalled())
    answer = ask_("Do you wish to uninstall Marvane Lite?", MB_YESNO | MB_ICONQUESTION);
  else
    answer = ask_(WarningText(HostInstalled(WexlenExes), HostInstalled(ZandorExes)),
                  MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
  if (answer != IDYES) return TUninstallResult::Declined;

  // The developer's own tree must never be touched; checked before anything at all is deleted.
  if (LowerCase(dir_).find("d:\\projects") != std::string::npos) {
    ask_("CANT RUN IN PROJECT FOLDER.", MB_OK | MB_ICONINFORMATION);
    return TUninstallResult::ProjectFolder;
  }

  // A running program holds its file until the restart; the user closes it first, or goes on and
  // the program, finding its file gone or going when it ends, stores nothing back.
  while (env_.ProgramRunning && env_.ProgramRunning()) {
    const int choice = ask_(RunningText, MB_CANCELTRYCONTINUE | MB_ICONEXCLAMATION);
    if (choice == IDCONTINUE) break;
    if (choice != IDTRYAGAIN) return TUninstallResult::Declined;
  }

  startDir_ = env_.ProgramsDir.empty() ? std::string() : env_.ProgramsDir + "Marvane 2\\";
  // Decided before anything goes: the full edition's own files are what is looked at.
  const bool fullEdition = FullEditionPresent();

  regtools::DeleteTree(env_.LocalMachine, UninstallKey);
  regtools::DeleteTree(env_.LocalMachine, std::string(regtools::AppPathsKey) + "mvlite2.exe");

  RemoveOwnFiles();

  // The full edition still uses the hook library: its shared-library count stays as it is.
  if (!fullEdition) regtools::DeleteValue(env_.LocalMachine, SharedDllsKey, dir_ + "mvhook.dll");

  regtools::DeleteTree(env_.CurrentUser, LiteSettingsKey);

  // Only the installation folder is named: whatever else is left lies inside it. With a full edition
  // in it, the folder stays by design and is not mentioned.
  std::vector<std::string> left;
  if (!fullEdition) {
    RemoveSharedParts();
    if (!RemoveFolderOrSchedule(dir_)) left.push_back(WithoutTrailingSlash(dir_));
  }

  ask_(FinishedText(left, InUseLeftForRestart()), MB_OK | MB_ICONINFORMATION);
  return TUninstallResult::Uninstalled;
}

bool TUninstaller::FullEditionPresent() const {
  return filetools::FileExists(dir_ + "marvane2.exe") || regtools::AppPathNamesFile(env_.LocalMachine, "marvane2.exe");
}

bool TUninstaller::LaterFullEditionInstalled() const {
  return std::any_of(std::begin(LaterFullEditions), std::end(LaterFullEditions),
                     [&](const char* exe) { return regtools::AppPathNamesFile(env_.LocalMachine, exe); });
}

bool TUninstaller::HostInstalled(const char* const names[3]) const {
  for (int i = 0; i < 3; ++i)
    if (regtools::AppPathNamesFile(env_.LocalMachine, names[i])) return true;
  return false;
}

void TUninstaller::RemoveOwnFiles() {
  // The program may be running (or its help open): what it holds goes at the restart, with its folder.
  DeleteOrSchedule(dir_ + "mvlite2.exe");
  if (!env_.DesktopDir.empty()) DeleteFileIfExists(env_.DesktopDir + "Marvane Lite.lnk");
  DeleteOrSchedule(dir_ + "readmelite20.html");
  DeleteOrSchedule(dir_ + "Third Party Integration.url");
  if (!startDir_.empty()) {
    DeleteFileIfExists(startDir_ + "Marvane Lite.lnk");
    DeleteFileIfExists(startDir_ + "Third Party Integration.lnk");
  }
  DeleteOrSchedule(dir_ + "Help\\MVLite.chm");
  // The uninstaller runs from the backup folder: its own file goes at the restart.
  const std::string backup = dir_ + "backup\\";
  if (filetools::FolderExists(backup)) {
    for (const auto& f : BackupFiles) DeleteOrSchedule(backup + f);
    RemoveFolderOrSchedule(backup);
  }
}

void TUninstaller::RemoveSharedParts() {
  // Host editors load the hook library: while one runs it goes at the restart.
  DeleteOrSchedule(dir_ + "mvhook.dll");
  regtools::DeleteTree(env_.LocalMachine, std::string(regtools::AppPathsKey) + "mvhook.dll");

  DeleteOrSchedule(dir_ + "Purchase Marvane.url");
  // The group goes last, once the shortcuts in it are gone.
  if (!startDir_.empty()) ClearFolder(startDir_, {"Purchase Marvane.lnk"});

  ClearFolder(dir_ + "cssdefs\\", StyleDefinitionFiles);
  ClearHelpFolder();
  ClearFolder(dir_ + "user\\templates\\", TemplateFiles);
  ClearFolder(dir_ + "user\\", UserDataFiles);
  DeleteOrSchedule(dir_ + "IMG.gif");

  RemoveComRegistration();
  regtools::DeleteTree(env_.CurrentUser, SettingsKey);
  for (const char* parent : SettingsParentKeys) regtools::DeleteIfEmpty(env_.CurrentUser, parent);
  RemoveCssFileType();
}

void TUninstaller::RemoveComRegistration() {
  // Only our own class: whatever else the ProgID points at belongs to someone else.
  std::string clsid = regtools::ReadDefault(env_.ClassesRoot, std::string(mvids::ApplicationProgId) + "\\Clsid");
  if (LowerCase(clsid) == LowerCase(mvids::ApplicationClsid))
    regtools::DeleteTree(env_.ClassesRoot, std::string("CLSID\\") + mvids::ApplicationClsid);
  regtools::DeleteTree(env_.ClassesRoot, mvids::ApplicationProgId);
  RemoveTypeLibrary();
}

void TUninstaller::RemoveTypeLibrary() {
  // Every locale's entry of the library that names this program goes (the neutral one the start-up
  // writes, the one the system's registration writes for the library's own locale); then the version
  // and the library when nothing else is registered under them, and the interfaces they described.
  const std::string library = std::string("TypeLib\\") + mvids::MarvaneLiteLibid;
  const std::string version = library + "\\" + mvids::MarvaneLiteVersion;
  // Locales are hexadecimal numbers; FLAGS and HELPDIR stand beside them.
  const auto isLocale = [](const std::string& name) {
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  };
  for (const std::string& locale : regtools::SubkeyNames(env_.ClassesRoot, version)) {
    if (!isLocale(locale)) continue;
    for (const char* platform : {"\\win32", "\\win64"}) {
      const std::string server = regtools::ReadDefault(env_.ClassesRoot, version + "\\" + locale + platform);
      if (LowerCase(server).find("mvlite") != std::string::npos) {
        regtools::DeleteTree(env_.ClassesRoot, version + "\\" + locale);
        break;
      }
    }
  }
  const std::vector<std::string> rest = regtools::SubkeyNames(env_.ClassesRoot, version);
  if (regtools::KeyExists(env_.ClassesRoot, version) && std::none_of(rest.begin(), rest.end(), isLocale))
    regtools::DeleteTree(env_.ClassesRoot, version);
  if (regtools::KeyExists(env_.ClassesRoot, library) && regtools::SubkeyNames(env_.ClassesRoot, library).empty())
    regtools::DeleteTree(env_.ClassesRoot, library);
  if (regtools::KeyExists(env_.ClassesRoot, library)) return;
  for (const std::string& iid : regtools::SubkeyNames(env_.ClassesRoot, "Interface")) {
    const std::string key = "Interface\\" + iid;
    if (LowerCase(regtools::ReadDefault(env_.ClassesRoot, key + "\\TypeLib")) == LowerCase(mvids::MarvaneLiteLibid))
      regtools::DeleteTree(env_.ClassesRoot, key);
  }
}

void TUninstaller::ClearHelpFolder() {
  const std::string help = dir_ + "Help\\";
  if (!filetools::FolderExists(help)) return;
  for (const auto& f : HelpFiles) DeleteOrSchedule(help + f);
  // The pages, then their folders, deepest first, each only when nothing else is left in it.
  std::vector<std::string> folders;
  for (const auto& page : HelpPages) {
    DeleteOrSchedule(help + page);
    for (size_t slash = page.find('\\'); slash != std::string::npos; slash = page.find('\\', slash + 1))
      folders.push_back(page.substr(0, slash));
  }
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const auto& folder : folders) RemoveFolderOrSchedule(help + folder);
  RemoveFolderOrSchedule(help);
}

void TUninstaller::DeleteOrSchedule(const std::string& path) {
  if (Scheduled(path)) return;
  DeleteFileIfExists(path);
  if (!filetools::FileExists(path) || !env_.RemoveAtRestart) return;
  // In use. A running program's file can still be renamed: then the renamed file waits for the
  // restart and the name is free at once. A new installation before the restart keeps its file, which
  // the restart would delete were the name left to it (and the program, closed after this, finds its
  // file gone).
  const std::string renamed = filetools::UnusedName(path + ".delete");
  const bool moved = MoveFileA(path.c_str(), renamed.c_str()) != 0;
  const std::string& waiting = moved ? renamed : path;
  if (env_.RemoveAtRestart(waiting))
    scheduled_.push_back(LowerCase(WithoutTrailingSlash(waiting)));
  else if (moved)
    MoveFileA(renamed.c_str(), path.c_str());  // left as it was, for the user
}

bool TUninstaller::InUseLeftForRestart() const {
  // The uninstaller's own files (it runs from the backup folder) are always left; they say nothing.
  const std::string backup = LowerCase(dir_ + "backup");
  const std::string folder = LowerCase(WithoutTrailingSlash(dir_));
  return std::any_of(scheduled_.begin(), scheduled_.end(), [&](const std::string& path) {
    return path != folder && path != backup && path.rfind(backup + "\\", 0) != 0;
  });
}

bool TUninstaller::Scheduled(const std::string& path) const {
  return std::find(scheduled_.begin(), scheduled_.end(), LowerCase(WithoutTrailingSlash(path))) != scheduled_.end();
}

bool TUninstaller::OnlyScheduledIn(const std::string& folder) const {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((WithTrailingSlash(folder) + "*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool only = true;
  do {
    const std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    only = Scheduled(WithTrailingSlash(folder) + name);
  } while (only && FindNextFileA(find, &entry));
  FindClose(find);
  return only;
}

bool TUninstaller::RemoveFolderOrSchedule(const std::string& folder) {
  if (filetools::RemoveEmptyFolder(folder)) return true;
  // Left for the restart only when all it still holds goes then too; the files go before the folder.
  if (!OnlyScheduledIn(folder) || !env_.RemoveAtRestart || !env_.RemoveAtRestart(WithoutTrailingSlash(folder)))
    return false;
  scheduled_.push_back(LowerCase(WithoutTrailingSlash(folder)));
  return true;
}

void TUninstaller::RemoveCssFileType() {
  regtools::DeleteTree(env_.ClassesRoot, "CSSfile\\Shell\\Marvane Lite");
  // The open command and the icon go only while they still point at this program.
  for (const char* key : {"CSSfile\\Shell\\Open\\Command", "CSSfile\\DefaultIcon"})
    if (LowerCase(regtools::ReadDefault(env_.ClassesRoot, key)).find("mvlite") != std::string::npos)
      regtools::DeleteTree(env_.ClassesRoot, key);
}

void TUninstaller::ClearFolder(const std::string& folder, const std::vector<std::string>& files) {
  if (!filetools::FolderExists(folder)) return;
  for (const auto& f : files) DeleteOrSchedule(folder + f);
  RemoveFolderOrSchedule(folder);
}
