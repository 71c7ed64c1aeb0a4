/*
 * Splits a raw command line into arguments and reads from them the start mode, a register-only
 * request and the file to open, and builds the message for a registry key that could not be
 * written.
 */
#include "app/window/StartUp.h"

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
constexpr int kRegistryEntryError = 62200;
constexpr int kRegistryAccessDenied = 62209;
}  // namespace

// Outside quotes any character at or below a blank ends an argument; a quote toggles grouping and
// is dropped, so `a "b c"d` gives "a" and "b cd".
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  size_t i = 0, n = commandLine.size();
  while (true) {
    while (i < n && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || static_cast<unsigned char>(commandLine[i]) > ' ')) {
      if (commandLine[i] == '"')
        quoted = !quoted;
      else
        arg += commandLine[i];
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool HasSwitch(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& a : args)
    if (a.size() > 1 && (a[0] == '/' || a[0] == '-') && SameText(std::string_view(a).substr(1), name)) return true;
  return false;
}

uint8_t StartModeOf(const std::vector<std::string>& args) {
  // Automation wins over the registration switches: "/Embedding /RegServer" gives smAutomation.
  if (HasSwitch(args, "AUTOMATION") || HasSwitch(args, "EMBEDDING")) return smAutomation;
  if (HasSwitch(args, "REGSERVER")) return smRegServer;
  if (HasSwitch(args, "UNREGSERVER")) return smUnregServer;
  return smNormal;
}

bool RegisterOnlyStart(const std::vector<std::string>& args) {
  return !args.empty() && LowerCase(args[0]).find("/r") != std::string::npos;
}

std::string CommandLineFileName(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& a : args) joined += a + " ";
  size_t slash = joined.find('/');
  // "doc one.txt /p" joins to "doc one.txt /p " and is cut to "doc one.txt " before trimming.
  if (slash != std::string::npos) joined.erase(slash);
  return Trim(joined);
}

std::string RegistrationErrorText(const std::string& key, long status) {
  // Status 5 gets the access-denied text with the key formatted in.
  if (status == 5) return FmtLoadStr(kRegistryAccessDenied, {key});
  return LoadResString(kRegistryEntryError) + "\r\n\r\n" + key;
}
