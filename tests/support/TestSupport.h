// Helpers shared by all test executables.
#pragma once
#include <string>
#include <vector>

#include "classlib/MsgBox.h"
#include "classlib/Shell.h"

// A file below tests/fixtures of the source tree, as a path the running program can open.
std::string FixturePath(const std::string& name);

// A fresh folder, removed with its contents at the end of the test.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // The folder, without a trailing separator.
  const std::string& Path() const { return path_; }
  // A name inside it.
  std::string File(const std::string& name) const;
  // Writes a file inside it and returns its path.
  std::string Write(const std::string& name, const std::string& content) const;

private:
  std::string path_;
};

std::string ReadWholeFile(const std::string& path);

// A symbolic link named `link` that leads to `target`, made as the system below makes one: under
// Wine a Unix link, made by the Unix `ln` (Wine follows such links and has no way of its own to make
// them). False when none could be made.
bool MakeSymbolicLink(const std::string& target, const std::string& link);

// Makes a folder take no new files (and let none of its names go) while the files in it stay
// writable, as the system below does it: the Linux immutable attribute, set by the Unix `chattr`
// (under Wine too, which has no way of its own). Tried by making a file there. False when it could not
// be done here (no `chattr`, not root, a file system without the attribute): the caller skips. With
// `on` false the folder takes files again.
bool SetFolderTakesNoNewFiles(const std::string& folder, bool on);

// Leaves the file for the system's restart to delete (as an uninstall leaves a file in use) while it
// lives; at its end every such entry of that path goes again. Left() is false when that is not allowed
// here, or outside Windows (the caller skips).
class RemovalAtRestart {
public:
  explicit RemovalAtRestart(std::string path);
  ~RemovalAtRestart();
  RemovalAtRestart(const RemovalAtRestart&) = delete;
  RemovalAtRestart& operator=(const RemovalAtRestart&) = delete;
  bool Left() const { return left_; }

private:
  std::string path_;
  bool left_ = false;
};

// Answers the message boxes shown while it lives, in order, and records them. When the answers run
// out, boxes get mb::IdCancel and the test fails.
class MsgBoxScript {
public:
  struct Box {
    std::string text, caption;
    unsigned flags;
  };
  explicit MsgBoxScript(std::vector<int> answers = {});
  ~MsgBoxScript();
  MsgBoxScript(const MsgBoxScript&) = delete;
  MsgBoxScript& operator=(const MsgBoxScript&) = delete;
  const std::vector<Box>& Boxes() const { return boxes_; }
  // Lets any number of boxes be answered with this answer instead of failing.
  void AnswerAllWith(int answer) { fallback_ = answer; }

private:
  std::vector<int> answers_;
  std::vector<Box> boxes_;
  int fallback_ = 0;
  TMsgBoxHandler previous_;
};

// Takes the shell's requests while it lives and records them; nothing is opened.
class ShellRecorder final : public TShell {
public:
  struct HelpPage {
    std::string Page, Window;
    bool operator==(const HelpPage&) const = default;
  };
  struct HelpTopic {
    int Topic;
    std::string Window;
    bool operator==(const HelpTopic&) const = default;
  };
  ShellRecorder() : previous_(SetShell(this)) {}
  ~ShellRecorder() override { SetShell(previous_); }

  bool Open(const std::string& FileOrUrl, TShellShow Show = TShellShow::ssNormal) override {
    Opened.push_back(FileOrUrl);
    Shows.push_back(Show);
    return true;
  }
  void OpenHelpPage(const std::string& Page, const std::string& Window) override { HelpPages.push_back({Page, Window}); }
  void OpenHelpTopic(int Topic, const std::string& Window) override { HelpTopics.push_back({Topic, Window}); }

  std::vector<std::string> Opened;
  std::vector<TShellShow> Shows;
  std::vector<HelpPage> HelpPages;
  std::vector<HelpTopic> HelpTopics;

private:
  TShell* previous_;
};
