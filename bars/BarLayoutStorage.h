// Keeping the user's arrangement of the bars between runs: which bars are visible, where they are
// docked or float, their links with the user's own captions, glyphs, paint styles and widths, and
// the menus' usage counts; in the registry (one key per bar and link) or in an INI file (one section
// each, named after the form and the manager). The stores are outside input: a missing value takes
// its default, an unknown item name drops its link, counts are bounded and a stored glyph must be a
// sound bitmap. Windowless: the registry and the INI file are reached through TgxLayoutStore.
#pragma once
#include <optional>
#include <string>
#include <vector>

class TgxCustomBarManager;
class TgxBarItemLinks;
class TComponent;

// Keys are registry paths ("\Software\...\Bar0\ItemLink2") or INI section names.
class TgxLayoutStore {
public:
  virtual ~TgxLayoutStore() = default;
  virtual bool KeyExists(const std::string& key) = 0;
  // The names of the subkeys (registry) or of every section (INI).
  virtual std::vector<std::string> SubKeys(const std::string& key) = 0;
  // Deletes a key with everything below it (an INI section).
  virtual void DeleteKey(const std::string& key) = 0;
  virtual std::optional<int> ReadInteger(const std::string& key, const std::string& name) = 0;
  virtual std::optional<std::string> ReadString(const std::string& key, const std::string& name) = 0;
  virtual std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) = 0;
  virtual void WriteInteger(const std::string& key, const std::string& name, int value) = 0;
  virtual void WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual void WriteBinary(const std::string& key, const std::string& name, const std::string& value) = 0;
};

// Bounds on what a stored layout may ask for.
constexpr int kMaxStoredBars = 256;
constexpr int kMaxStoredLinks = 4096;
constexpr size_t kMaxStoredGlyph = 1 << 20;

// A stored glyph is taken only when it is a bitmap file image whose sizes agree with its length.
bool IsSoundBitmapFile(const std::string& data);

// The registry form: path is normalised ("\" in front, none at the end); empty stores nothing.
void SaveBarsToRegistry(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& path);
void LoadBarsFromRegistry(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& path);
// The INI form: sections begin with prefix = owner form name + "." + manager name + ".".
void SaveBarsToIniFile(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& prefix);
void LoadBarsFromIniFile(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& prefix);
std::string NormalizeRegistryPath(const std::string& path);
// Where a dock control is looked up by its component name (the windowed layer installs it).
using TgxDockControlLookup = TComponent* (*)(TgxCustomBarManager& manager, const std::string& name);
void SetDockControlLookup(TgxDockControlLookup lookup);
// The dock control of that name (nil for none, an empty name or no lookup installed).
TComponent* FindDockControl(TgxCustomBarManager& manager, const std::string& name);
// The name a bar's dock control is stored by (a bar without one: empty).
std::string DockName(const TComponent* dock);
