// How mvlite2 reads its command line: the start mode its switches select, the "/r" argument that
// only registers, the file named on it, and the texts of a failed server registration. Windowless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Start modes.
constexpr uint8_t smNormal = 0;      // a user started the program
constexpr uint8_t smAutomation = 1;  // COM started it for a host ("-Embedding", "/Automation")
constexpr uint8_t smRegServer = 2;   // register the server and end
constexpr uint8_t smUnregServer = 3; // remove the registration and end

// The arguments of a command line as the program sees them: blanks separate them, double quotes
// group blanks into one argument and are dropped. The first one is the program itself.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The arguments (without the program) hold the switch, written "/" or "-" before it, in any case.
bool HasSwitch(const std::vector<std::string>& args, const std::string& name);
// AUTOMATION and EMBEDDING give 1, REGSERVER 2, UNREGSERVER 3, none of them 0; tested in this order.
uint8_t StartModeOf(const std::vector<std::string>& args);
// A first argument that contains "/r" anywhere (lower-cased) asks only for the registration.
bool RegisterOnlyStart(const std::vector<std::string>& args);
// The file a start names: the arguments joined again with blanks (a path the shell split at its
// blanks comes back whole), cut at the first "/" (the switches), trimmed.
std::string CommandLineFileName(const std::vector<std::string>& args);

// The message of a registry key that could not be written: access denied (status 5) names the key
// and asks for the administrator; any other status gives the general text, a blank line and the key.
std::string RegistrationErrorText(const std::string& key, long status);
