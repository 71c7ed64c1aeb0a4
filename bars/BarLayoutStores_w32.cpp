// The registry and the INI file as layout stores, and the manager's loading and saving of its layout.
#include <memory>

#include "bars/BarLayoutStorage.h"
#include "bars/BarManagerWin.h"
#include "classlib/IniFile.h"
#include "classlib/Registry.h"
#include "classlib/StringList.h"

namespace {

// Registry keys under HKEY_CURRENT_USER; paths begin with "\".
class RegistryStore : public TgxLayoutStore {
public:
  bool KeyExists(const std::string& key) override { return reg_.KeyExists(key); }
  // Returns an empty list when the key cannot be opened. The key is closed again after its names
  // are read.
  std::vector<std::string> SubKeys(const std::string& key) override {
    std::vector<std::string> out;
    if (!reg_.OpenKeyReadOnly(key)) return out;
    TStringList names;
    reg_.GetKeyNames(names);
    reg_.CloseKey();
    return names.ToVector();
  }
  void DeleteKey(const std::string& key) override {
    // Works depth first: subkeys are removed before the key that holds them.
    for (const std::string& sub : SubKeys(key)) DeleteKey(key + "\\" + sub);
    reg_.DeleteKey(key);
  }
  std::optional<int> ReadInteger(const std::string& key, const std::string& name) override {
    // A value of another type counts as absent, so a string stored where an integer is expected
    // falls back to the caller's default.
    if (!Open(key, false) || !reg_.ValueExists(name) || reg_.GetDataType(name) != TRegDataType::rdInteger) return std::nullopt;
    try {
      return reg_.ReadInteger(name);
    } catch (...) {
      return std::nullopt;
    }
  }
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    if (!Open(key, false) || !reg_.ValueExists(name) || reg_.GetDataType(name) != TRegDataType::rdString) return std::nullopt;
    try {
      return reg_.ReadString(name);
    } catch (...) {
      return std::nullopt;
    }
  }
  std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) override {
    if (!Open(key, false) || !reg_.ValueExists(name) || reg_.GetDataType(name) != TRegDataType::rdBinary) return std::nullopt;
    // Binary values larger than the glyph bound are refused before any bytes are read.
    if (reg_.GetDataSize(name) > static_cast<int>(kMaxStoredGlyph)) return std::nullopt;
    try {
      auto bytes = reg_.ReadBinaryData(name);
      return std::string(bytes.begin(), bytes.end());
    } catch (...) {
      return std::nullopt;
    }
  }
  void WriteInteger(const std::string& key, const std::string& name, int value) override {
    if (Open(key, true)) reg_.WriteInteger(name, value);
  }
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    if (Open(key, true)) reg_.WriteString(name, value);
  }
  void WriteBinary(const std::string& key, const std::string& name, const std::string& value) override {
    if (Open(key, true)) reg_.WriteBinaryData(name, value.data(), value.size());
  }

private:
  // Keeps one key open and reuses it across calls on the same key. A write after a read-only open
  // reopens the key writable. A failed open leaves no key recorded as open.
  bool Open(const std::string& key, bool create) {
    if (key == open_ && (!create || writable_)) return true;
    reg_.CloseKey();
    open_.clear();
    bool ok = create ? reg_.OpenKey(key, true) : reg_.OpenKeyReadOnly(key);
    if (ok) {
      open_ = key;
      writable_ = create;
    }
    return ok;
  }
  TRegistry reg_;
  std::string open_;
  bool writable_ = false;
};

// Sections of an INI file; integers and Booleans as decimal text.
class IniStore : public TgxLayoutStore {
public:
  explicit IniStore(const std::string& fileName) : ini_(fileName) {}
  // Writes the buffered sections to the file. Any error raised while writing is swallowed.
  ~IniStore() override {
    try {
      ini_.UpdateFile();
    } catch (...) {
    }
  }
  bool KeyExists(const std::string& key) override { return ini_.SectionExists(key); }
  // Ignores key and returns every section name; SaveBarsToIniFile filters them by prefix.
  std::vector<std::string> SubKeys(const std::string&) override {
    TStringList sections;
    ini_.ReadSections(sections);
    return sections.ToVector();
  }
  void DeleteKey(const std::string& key) override { ini_.EraseSection(key); }
  // The whole text must be a decimal integer: "12" gives 12, but "12x" and out-of-range text such
  // as "99999999999" give nullopt.
  std::optional<int> ReadInteger(const std::string& key, const std::string& name) override {
    if (!ini_.ValueExists(key, name)) return std::nullopt;
    std::string text = ini_.ReadString(key, name, "");
    try {
      size_t used = 0;
      int v = std::stoi(text, &used, 10);
      if (used != text.size()) return std::nullopt;
      return v;
    } catch (...) {
      return std::nullopt;
    }
  }
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    if (!ini_.ValueExists(key, name)) return std::nullopt;
    return ini_.ReadString(key, name, "");
  }
  // INI stores keep no binary values: reads always return nullopt and writes are dropped.
  std::optional<std::string> ReadBinary(const std::string&, const std::string&) override { return std::nullopt; }
  void WriteInteger(const std::string& key, const std::string& name, int value) override {
    ini_.WriteInteger(key, name, value);
  }
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    ini_.WriteString(key, name, value);
  }
  void WriteBinary(const std::string&, const std::string&, const std::string&) override {}

private:
  TIniFile ini_;
};

// Searches the manager's owner component by name. A manager without an owner finds nothing.
TComponent* LookupDock(TgxCustomBarManager& manager, const std::string& name) {
  TComponent* form = manager.Owner();
  return form ? form->FindComponent(name) : nullptr;
}

// Form "MainForm" with manager "BarManager1" gives "MainForm.BarManager1.". Without an owner form
// the prefix is ".BarManager1.".
std::string IniPrefix(TgxBarManager& m) {
  std::string form = m.OwnerForm() ? m.OwnerForm()->Name() : std::string();
  return form + "." + m.Name() + ".";
}

}  // namespace

void TgxBarManager::LoadLayout() {
  // The bars being designed are the design: nothing stored is read over them or written from them.
  if (DesignMode()) return;
  // Installed before loading so that stored dock names can be found on the owner form.
  SetDockControlLookup(LookupDock);
  if (StoreInRegistry && !RegistryPath.empty()) {
    RegistryStore store;
    LoadBarsFromRegistry(*this, store, RegistryPath);
  }
  // Runs after the registry load, so when both stores are enabled, INI values that are present
  // win.
  if (StoreInIniFile && !IniFileName.empty()) {
    IniStore store(IniFileName);
    LoadBarsFromIniFile(*this, store, IniPrefix(*this));
  }
}

// Saving needs no dock lookup, because dock controls are written by name through DockName.
void TgxBarManager::SaveLayout() {
  if (DesignMode()) return;
  if (StoreInRegistry && !RegistryPath.empty()) {
    RegistryStore store;
    SaveBarsToRegistry(*this, store, RegistryPath);
  }
  if (StoreInIniFile && !IniFileName.empty()) {
    IniStore store(IniFileName);
    SaveBarsToIniFile(*this, store, IniPrefix(*this));
  }
}
