/*
 * Keeps the one installed shell in a function-local static and falls back to a plain shell. The
 * plain shell opens through ShellExecuteEx on Windows; elsewhere it only logs the request and
 * reports that nothing was opened.
 */
#include "classlib/Shell.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <cstdio>
#endif

namespace {
TShell*& InstalledShell() {
  static TShell* shell = nullptr;
  return shell;
}
}  // namespace

bool TShell::Open(const std::string& FileOrUrl, TShellShow Show) {
#ifdef _WIN32
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = FileOrUrl.c_str();
  info.nShow = Show == TShellShow::ssMaximized ? SW_SHOWMAXIMIZED : SW_SHOW;
  const BOOL ok = ShellExecuteExA(&info);
  // The process handle is returned only because of SEE_MASK_NOCLOSEPROCESS, and is closed at once;
  // it stays null when no process was started.
  if (info.hProcess) CloseHandle(info.hProcess);
  return ok != FALSE;
#else
  (void)Show;
  std::fprintf(stderr, "[shell] open %s\n", FileOrUrl.c_str());
  return false;
#endif
}

// The plain shell knows no help file: the program's shell shows help.
void TShell::OpenHelpPage(const std::string&, const std::string&) {}
void TShell::OpenHelpTopic(int, const std::string&) {}

TShell& CurrentShell() {
  static TShell plain;
  TShell* installed = InstalledShell();
  // With nothing installed, the plain shell serves every caller.
  return installed ? *installed : plain;
}

TShell* SetShell(TShell* shell) {
  TShell* previous = InstalledShell();
  InstalledShell() = shell;
  return previous;
}
