// The settings store's registry side: values below HKEY_CURRENT_USER, secrets protected for the
// current user, and the machine facts that defaults rest on.
#include <windows.h>
#include <wincrypt.h>

#include "classlib/Exception.h"
#include "classlib/Registry.h"
#include "core/FileUtils.h"
#include "core/SettingsBackend.h"

namespace {

// Both plain and expandable registry strings count as setting strings; any other type makes a read
// report false.
bool IsSettingStringType(TRegDataType t) { return t == TRegDataType::rdString || t == TRegDataType::rdExpandString; }

// A string value, or false when the key, the value or the right type is missing.
bool ReadStringValue(TRegistry& reg, const std::string& key, const std::string& name, std::string& value) {
  bool ok = false;
  // The key is opened read-only below whatever root the caller set on reg, and CloseKey runs
  // whether the read succeeded, met the wrong type or threw.
  if (reg.OpenKeyReadOnly("\\" + key)) {
    try {
      if (IsSettingStringType(reg.GetDataType(name))) {
        value = reg.ReadString(name);
        ok = true;
      }
    } catch (const ERegistryException&) {
      ok = false;
    }
    reg.CloseKey();
  }
  return ok;
}

// Writes two upper-case hex digits per byte, high nibble first, so byte 0x3C becomes "3C" and the
// text is exactly twice the data's length.
std::string ToHex(const BYTE* data, DWORD size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(size * 2);
  for (DWORD i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reverses ToHex and accepts either letter case. An empty or odd-length text, or any non-hex
// character, fails, and bytes may then hold the part decoded so far.
bool FromHex(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

class TRegistrySettingsBackend : public TSettingsBackend {
public:
  // Reads and writes use separate registry objects opened with read and write access. Because both
  // objects are reused between calls, every method sets the root to HKEY_CURRENT_USER again before
  // opening its key.
  TRegistrySettingsBackend() : read_(KEY_READ), write_(KEY_WRITE) {}

  bool ReadString(const std::string& key, const std::string& name, std::string& value) override {
    read_.SetRootKey(HKEY_CURRENT_USER);
    return ReadStringValue(read_, key, name, value);
  }

  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    write_.SetRootKey(HKEY_CURRENT_USER);
    // Failing to open the key, or an exception from the write, yields false; the key is closed in
    // both the success and the exception case.
    if (!write_.OpenKey("\\" + key, true)) return false;
    bool ok = true;
    try {
      write_.WriteString(name, value);
    } catch (const ERegistryException&) {
      ok = false;
    }
    write_.CloseKey();
    return ok;
  }

  void DeleteValue(const std::string& key, const std::string& name) override {
    write_.SetRootKey(HKEY_CURRENT_USER);
    // A key that cannot be opened ends the call quietly: nothing is deleted and nothing is
    // reported.
    if (!write_.OpenKey("\\" + key, false)) return;
    write_.DeleteValue(name);
    write_.CloseKey();
  }

  bool Protect(const std::string& plain, std::string& stored) override {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    // No description, entropy or prompt structure is passed and UI is forbidden, so the data is
    // protected for the current user without a dialog; on failure stored is left unchanged.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return false;
    // The encrypted blob is kept as hex text so it fits a string value; the system-allocated
    // output is then wiped and released with LocalFree.
    stored = ToHex(out.pbData, out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
  }

  bool Unprotect(const std::string& stored, std::string& plain) override {
    std::string bytes;
    // Text that is not even-length hex fails before any decryption is attempted.
    if (!FromHex(stored, bytes)) return false;
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return false;
    // The decrypted bytes are copied into plain before the system buffer is zeroed and freed.
    plain.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
  }

  std::string ApplicationFolder() override { return ApplicationDir(); }

  std::string MachineMediaPath() override {
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    std::string value;
    // An absent key or value, or one of the wrong type, gives an empty path rather than a failure.
    return ReadStringValue(reg, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "MediaPath", value) ? value
                                                                                                     : std::string();
  }

  bool WheelModulePresent() override { return FindWindowA("MouseZ", "Magellan MSWHEEL") != nullptr; }

  bool BrowserSyncMode(int& mode) override {
    TRegistry reg(KEY_READ);
    bool ok = false;
    if (reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings")) {
      try {
        // Only an integer-typed SyncMode5 value fills mode; a missing key, another type or a
        // registry exception returns false and leaves mode untouched.
        if (reg.GetDataType("SyncMode5") == TRegDataType::rdInteger) {
          mode = reg.ReadInteger("SyncMode5");
          ok = true;
        }
      } catch (const ERegistryException&) {
        ok = false;
      }
      reg.CloseKey();
    }
    return ok;
  }

private:
  TRegistry read_;
  TRegistry write_;
};

}  // namespace

TSettingsBackend& PlatformSettingsBackend() {
  // One backend is built on the first call and returned by every later one, so all callers share
  // its two registry objects.
  static TRegistrySettingsBackend backend;
  return backend;
}
