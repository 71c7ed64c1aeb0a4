// Where the settings store keeps its values and learns the facts its defaults rest on. On Windows
// that is the registry of the current user (core/Settings_w32.cpp); the native build has no registry
// and keeps the values in memory for the run. Tests may install their own.
#pragma once
#include <map>
#include <string>
#include <utility>

class TSettingsBackend {
public:
  virtual ~TSettingsBackend() = default;

  // A string value of a key below HKEY_CURRENT_USER. False when the key or the value is missing,
  // and when the value is of another type: a bad value must read as absent, never stop the program.
  virtual bool ReadString(const std::string& key, const std::string& name, std::string& value) = 0;
  // Creates the key when missing. False when the key can't be opened or the value not written.
  virtual bool WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
  virtual void DeleteValue(const std::string& key, const std::string& name) = 0;

  // Secrets (the two passwords) are stored protected for the current user only. Protect gives the
  // text to store, or false when protection is not available; Unprotect is false for a text that
  // does not open (another user's, or damaged).
  virtual bool Protect(const std::string& plain, std::string& stored) = 0;
  virtual bool Unprotect(const std::string& stored, std::string& plain) = 0;

  // The program's folder with a trailing separator.
  virtual std::string ApplicationFolder() = 0;
  // The machine's media folder ("MediaPath" of the Windows version key), empty when absent.
  virtual std::string MachineMediaPath() = 0;
  // True when the old mouse-wheel support module runs.
  virtual bool WheelModulePresent() = 0;
  // The browser's "SyncMode5" cache mode; false when absent.
  virtual bool BrowserSyncMode(int& mode) = 0;
};

// Values in memory: the native build's store, and a fake for tests.
class TMemorySettingsBackend : public TSettingsBackend {
public:
  bool ReadString(const std::string& key, const std::string& name, std::string& value) override;
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override;
  void DeleteValue(const std::string& key, const std::string& name) override;
  // Only hex-encoded: for tests and the native build, which keep nothing on disk.
  bool Protect(const std::string& plain, std::string& stored) override;
  bool Unprotect(const std::string& stored, std::string& plain) override;
  std::string ApplicationFolder() override { return AppFolder; }
  std::string MachineMediaPath() override { return MediaPath; }
  bool WheelModulePresent() override { return WheelModule; }
  bool BrowserSyncMode(int& mode) override;

  // Stored values by key and name (both without regard to case, as in the registry).
  bool Has(const std::string& key, const std::string& name) const;
  std::string Get(const std::string& key, const std::string& name) const;
  size_t ValueCount() const { return values_.size(); }

  std::string AppFolder = "C:\\Program Files\\Marvane\\";
  std::string MediaPath;
  bool WheelModule = false;
  int SyncMode = -1;  // -1: no value
  bool Writable = true;
  int SyncModeReads = 0;

private:
  static std::pair<std::string, std::string> Slot(const std::string& key, const std::string& name);
  std::map<std::pair<std::string, std::string>, std::string> values_;
};

// The backend in use. SetSettingsBackend(nullptr) returns to the platform's own; both empty the
// settings cache. The store does not own the backend given.
TSettingsBackend& SettingsBackend();
void SetSettingsBackend(TSettingsBackend* backend);
// The platform's own backend (defined per build).
TSettingsBackend& PlatformSettingsBackend();
