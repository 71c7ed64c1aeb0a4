// The automation server's side of start-up: the start mode of this run, whether automation objects
// are alive, the registry writer of the server's registration with its own errors, and writing and
// removing that registration (class, ProgID, type library).
#pragma once
#include <string>

#include "app/window/StartUp.h"
#include "classlib/Exception.h"

struct HKEY__;

// A registry key of the server's registration that could not be written.
MV_DECLARE_EXCEPTION(EOleError, Exception);

// The start mode of this run, from the process's command line.
uint8_t GetStartMode();
bool StartedForAutomation();
// The arguments of this run's command line, without the program.
std::vector<std::string> ProgramArguments();
// The full path of the running program.
std::string ProgramFileName();

// Creates or opens Key below HKEY_CLASSES_ROOT and stores Value as the string value ValueName (an
// empty name is the key's default value). Raises EOleError with the registration error text.
void CreateRegKey(const std::string& Key, const std::string& ValueName, const std::string& Value);
// Tests write the class keys below a scratch key instead of HKEY_CLASSES_ROOT (nullptr: the real one).
void SetClassesRootForTests(HKEY__* root);

// The description written as the default value of the class keys.
extern const char* const kApplicationDescription;  // "Marvane Lite Application"

// Writes the class keys (CLSID\{...} with LocalServer32, ProgID, TypeLib and Version, and the ProgID
// key with its Clsid) for the program at serverPath, and registers the type library carried in that
// program's resources. Raises EOleError (keys) or Exception (type library).
void RegisterComServer(const std::string& serverPath);
// Removes the same keys and the type library's registration; what is already gone is no error.
void UnregisterComServer();

// The value LocalServer32 holds for a program: the path, quoted when it holds a blank so that COM
// can never start a program named by the first part of it.
std::string LocalServerCommand(const std::string& serverPath);
