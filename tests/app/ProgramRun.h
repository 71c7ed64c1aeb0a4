// The built mvlite2 run from a test: its path, a run to its end, and the program's own settings
// set for the run and put back afterwards.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/Variant.h"

// The built program (a Windows path); empty when the build folder is not known.
std::string BuiltProgram();
// Runs a program with arguments and waits for it; its exit code, or -1.
DWORD RunProgramAndWait(const std::string& program, const std::string& args, DWORD timeoutMs = 60000);

class ProgramSettings {
public:
  // The definitions of the test data, no first run, no preview pane (its notice would wait for an
  // answer nobody gives).
  ProgramSettings();
  ~ProgramSettings();
  ProgramSettings(const ProgramSettings&) = delete;
  ProgramSettings& operator=(const ProgramSettings&) = delete;
  void Set(const std::string& sub, const std::string& name, const std::string& value);
  // A value the program may write (its layout, stored as the user's start ends) is put back as it is
  // now.
  void Keep(const std::string& sub, const std::string& name);

private:
  std::vector<std::pair<std::pair<std::string, std::string>, Variant>> saved_;
  // Kept values as they are stored (of any type), and whether they were there.
  struct TKeptValue {
    std::string Key, Name;
    bool Present = false;
    DWORD Type = 0;
    std::vector<BYTE> Data;
  };
  std::vector<TKeptValue> kept_;
};
