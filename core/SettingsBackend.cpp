/*
 * Implements the in-memory settings backend. Values sit in a map keyed by the lowercased key and
 * value name, so lookups ignore case as the registry does. Writes and deletes do nothing while
 * Writable is false, but reads still work. Protect and Unprotect only hex-encode behind a "mem:"
 * mark. The native build's platform backend is one static instance.
 */
#include "core/SettingsBackend.h"

#include "classlib/SysUtils.h"

std::pair<std::string, std::string> TMemorySettingsBackend::Slot(const std::string& key,
                                                                 const std::string& name) {
  return {LowerCase(key), LowerCase(name)};
}

bool TMemorySettingsBackend::ReadString(const std::string& key, const std::string& name, std::string& value) {
  auto it = values_.find(Slot(key, name));
  if (it == values_.end()) return false;
  value = it->second;
  return true;
}

bool TMemorySettingsBackend::WriteString(const std::string& key, const std::string& name,
                                         const std::string& value) {
  if (!Writable) return false;
  values_[Slot(key, name)] = value;
  return true;
}

void TMemorySettingsBackend::DeleteValue(const std::string& key, const std::string& name) {
  if (Writable) values_.erase(Slot(key, name));
}

namespace {
const char kMemoryMark[] = "mem:";
}

bool TMemorySettingsBackend::Protect(const std::string& plain, std::string& stored) {
  stored = kMemoryMark;
  // Each byte becomes two hex digits, so "A" gives "mem:41".
  for (unsigned char c : plain) stored += IntToHex(c, 2);
  return true;
}

bool TMemorySettingsBackend::Unprotect(const std::string& stored, std::string& plain) {
  // The mark has four characters, so valid text always has even length.
  if (stored.rfind(kMemoryMark, 0) != 0 || stored.size() % 2) return false;
  std::string out;
  for (size_t i = sizeof kMemoryMark - 1; i + 1 < stored.size(); i += 2) {
    int byte = 0;
    if (!TryStrToInt("$" + stored.substr(i, 2), byte)) return false;
    out += static_cast<char>(byte);
  }
  // Plain is assigned only here, so text that doesn't decode leaves it unchanged.
  plain = out;
  return true;
}

bool TMemorySettingsBackend::BrowserSyncMode(int& mode) {
  ++SyncModeReads;
  // A negative SyncMode reads as absent, but the read has already been counted.
  if (SyncMode < 0) return false;
  mode = SyncMode;
  return true;
}

bool TMemorySettingsBackend::Has(const std::string& key, const std::string& name) const {
  return values_.count(Slot(key, name)) != 0;
}

std::string TMemorySettingsBackend::Get(const std::string& key, const std::string& name) const {
  auto it = values_.find(Slot(key, name));
  return it == values_.end() ? std::string() : it->second;
}

#ifdef MV_NATIVE
// No registry here: the values live for the run. Windows builds use the registry (Settings_w32.cpp).
TSettingsBackend& PlatformSettingsBackend() {
  static TMemorySettingsBackend backend;
  return backend;
}
#endif
