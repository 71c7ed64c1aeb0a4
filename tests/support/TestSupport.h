// Helpers shared by all test executables.
#pragma once
#include <string>
#include <vector>

#include "classlib/MsgBox.h"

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
