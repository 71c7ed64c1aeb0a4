// Registration as the style editor of the host HTML editors the program knows: the Wexlen editor and
// its Zandor Studio sibling (version 4), the Pelmark web-design editor (3, 4 and the Ostrun
// editions) and FrontPage; and the host's windows, repainted after editing.
//
// Another program's settings are written only where the registration lives, and read strictly: a
// host value of an unexpected type or size is left as it is and reported, never overwritten.
#pragma once
#include <string>
#include <vector>

struct HKEY__;

// Where the hosts' keys are: the program uses the real roots; tests point them at private keys.
struct THostRegistryPlace {
  HKEY__* UserRoot = nullptr;     // HKEY_CURRENT_USER when null
  std::string UserPrefix;         // put in front of every user key ("" for the real place)
  HKEY__* MachineRoot = nullptr;  // HKEY_LOCAL_MACHINE when null
  std::string MachinePrefix;
};
void SetHostRegistryPlace(const THostRegistryPlace& place);
const THostRegistryPlace& HostRegistryPlace();

// What a registration could not do (a host key it left alone); empty when all went well.
struct THostReport {
  std::vector<std::string> Problems;
  bool Ok() const { return Problems.empty(); }
};

// ---- Wexlen and Zandor Studio ----
extern const char* const kWexlenRoot;  // "SOFTWARE\Gorvath\Wexlen4"
extern const char* const kStudioRoot;  // "SOFTWARE\Gorvath\Studio4"
// The host's program has an App Paths entry naming an existing file.
bool HostInstalled(const std::string& exeName);
bool HostEditorRunning();
// The host's main window caption, lower-cased and cut before its first "[", names version 4.0.
bool HostCaptionIsVersion4(const std::string& caption);
bool HostEditorIsVersion4();
void RefreshHostWindows();
// Writes (Register) or deletes the three values of one root.
void RegisterHostStyleEditor(const std::string& root, bool reg, THostReport& report);
void SetHostIntegration(bool enable, THostReport& report);

// ---- Pelmark ----
// The four roots, in the order they are served.
extern const char* const kPelmarkEditions[4];
std::string PelmarkRoot(const std::string& edition);
bool IsPelmarkEditor();
void SetPelmarkEditor(bool add, THostReport& report);
// One root (for tests): the same algorithm.
void SetPelmarkEditorAt(const std::string& root, bool add, THostReport& report);
bool IsPelmarkEditorAt(const std::string& root);

// ---- FrontPage ----
extern const char* const kFrontPageEditorsKey;
bool IsFrontPageEditor();
void SetFrontPageEditor(bool add, THostReport& report);

// The editor program registered with the hosts: the full edition when installed, else the Lite
// program's installed path, else (allowRunning) the running program. Empty when none.
std::string HostEditorProgram(bool allowRunning);
// Tests may name the editor program instead of looking it up.
void SetHostEditorProgramForTests(const std::string& path);
