// Probes of the installed system: Internet Explorer's version and program file (the preview picks its
// engine by them), and where the program files of the product's two editions are.
#pragma once
#include <string>

// Major and minor version of the installed Internet Explorer; 0 when unknown.
int IEMajorVersion();
int IEMinorVersion();
// Full long path of "iexplore.exe" from App Paths; empty when not registered.
std::string IEExePath();

// The version numbers from the values of the browser's registry key ("Version", and on the oldest
// releases "IEVer" and "Build"), as IEMajorVersion and IEMinorVersion read them.
int IEMajorVersionFrom(const std::string& version, const std::string& ieVer, const std::string& build);
int IEMinorVersionFrom(const std::string& version);

// The running program's full path.
std::string RunningProgramPath();
// Where a program file of the product is: the running program itself, a file beside it, or the file
// its App Paths entry names. False when none of them exists.
bool LocateProgramFile(const std::string& fileName, std::string& path);

// The full edition ("marvane2.exe") and the Lite edition ("mvlite2.exe").
bool FullEditionInstalled();
bool FullEditionPath(std::string& path);
bool LiteEditionPath(std::string& path);
