// The uninstaller's logic: removes an installation of mvlite2 (files, shortcuts, registry keys, COM
// and shell registrations) and keeps what a full edition in the same folder still needs.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Where the uninstaller works: registry roots and shell folders. The program uses the system's; tests
// point them at a private corner of the registry and at temporary folders.
struct TUninstallEnv {
  HKEY LocalMachine = HKEY_LOCAL_MACHINE;
  HKEY CurrentUser = HKEY_CURRENT_USER;
  HKEY ClassesRoot = HKEY_CLASSES_ROOT;
  // The desktop and the Start-menu programs folder, each with a trailing backslash; empty when the
  // shell does not know them, and then nothing is deleted there.
  std::string DesktopDir;
  std::string ProgramsDir;
  // Has a file or an empty folder removed when the system restarts (the running uninstaller cannot
  // delete itself); true when it is scheduled. Empty: nothing can be scheduled.
  std::function<bool(const std::string& path)> RemoveAtRestart;
  // Whether Marvane Lite runs (its main window is there, shown or not). Empty: it is taken as not
  // running.
  std::function<bool()> ProgramRunning;
};

// The class of the program's main window, by which the uninstaller finds it running (host editors
// know it by that name too).
extern const char* const ProgramWindowClass;

// The system's registry roots and shell folders.
TUninstallEnv SystemUninstallEnv();

// Shows one message box with the uninstaller's caption and returns the answer (IDYES...).
using TUninstallAsk = std::function<int(const std::string& text, unsigned flags)>;
// The system's message box.
int SystemUninstallAsk(const std::string& text, unsigned flags);

extern const char* const UninstallCaption;

enum class TUninstallResult { Usage, NotFound, Declined, ProjectFolder, Uninstalled };

class TUninstaller {
public:
  TUninstaller(TUninstallEnv env, TUninstallAsk ask);

  // Args: the command-line arguments after the program name; the first is the installation folder.
  TUninstallResult Run(const std::vector<std::string>& args);

  // The question's text when no later full edition is installed.
  static std::string WarningText(bool wexlenInstalled, bool zandorInstalled);
  // The request to close the running program first.
  static const char* const RunningText;
  // The closing message; leftFolders (the installation folder when it could not be removed) are named,
  // without trailing backslash, as needing manual removal. inUseLeft: files of the installation that
  // were in use are left for the restart, which is said.
  static std::string FinishedText(const std::vector<std::string>& leftFolders, bool inUseLeft = false);

private:
  bool FullEditionPresent() const;
  bool LaterFullEditionInstalled() const;
  bool HostInstalled(const char* const names[3]) const;
  void RemoveOwnFiles();
  void RemoveSharedParts();
  void RemoveComRegistration();
  void RemoveTypeLibrary();
  void RemoveCssFileType();
  // Deletes the named files of a folder, then the folder when nothing else is left in it.
  void ClearFolder(const std::string& folder, const std::vector<std::string>& files);
  // The help file's folder with the pages installed beside it, in their own folders.
  void ClearHelpFolder();
  // A file that cannot go now (in use: the running uninstaller, the running program) is left to the
  // restart, renamed when it can be, so that its name is free at once.
  void DeleteOrSchedule(const std::string& path);
  // The folder goes now when empty, or at the restart when all that is left in it is scheduled too;
  // true when nothing of it needs the user.
  bool RemoveFolderOrSchedule(const std::string& folder);
  bool OnlyScheduledIn(const std::string& folder) const;
  // Whether anything but the uninstaller's own files waits for the restart.
  bool InUseLeftForRestart() const;
  bool Scheduled(const std::string& path) const;

  TUninstallEnv env_;
  TUninstallAsk ask_;
  std::string dir_;       // the installation folder, with trailing backslash
  std::string startDir_;  // the Start-menu group, with trailing backslash, or empty
  std::vector<std::string> scheduled_;  // removed at the restart, lower-cased, without trailing backslash
};
