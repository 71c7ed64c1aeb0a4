// What the program hands to the system to show outside itself: web and mail addresses, documents,
// and the pages of its help. Every such request goes through the one shell installed here, so that
// a test (or a host session) puts its own in place and sees what would have been opened, and
// nothing outside the program starts.
#pragma once
#include <string>

enum class TShellShow { ssNormal, ssMaximized };

class TShell {
public:
  TShell() = default;
  TShell(const TShell&) = delete;
  TShell& operator=(const TShell&) = delete;
  virtual ~TShell() = default;

  // A web or mail address, or a document, opened with the shell's "open" verb; true when the
  // shell accepted it.
  virtual bool Open(const std::string& FileOrUrl, TShellShow Show = TShellShow::ssNormal);
  // A page of the program's help (a page of the help file, a file of the help folder or a web
  // address) in the named window of the help file.
  virtual void OpenHelpPage(const std::string& Page, const std::string& Window);
  // The page of a help topic in the named window of the help file.
  virtual void OpenHelpTopic(int Topic, const std::string& Window);
};

// The shell installed now; the plain one (opens through the system, shows no help) when none is.
TShell& CurrentShell();
// Installs a shell (nullptr: none) that the caller keeps alive; returns the one it replaces.
TShell* SetShell(TShell* shell);

// Puts a shell in place for a scope and the previous one back at its end.
class TShellScope {
public:
  explicit TShellScope(TShell& shell) : previous_(SetShell(&shell)) {}
  ~TShellScope() { SetShell(previous_); }
  TShellScope(const TShellScope&) = delete;
  TShellScope& operator=(const TShellScope&) = delete;

private:
  TShell* previous_;
};
