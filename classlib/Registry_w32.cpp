/*
 * Keeps at most one open key under a root key and resolves every key name through BaseFor. A
 * relative name goes below the open key; a name starting with a backslash, or any name when
 * nothing is open, goes below the root. OpenKey replaces the open key and tracks its path, while
 * CreateKey, KeyExists and DeleteKey work beside it without changing it. Value reads and writes go
 * to the open key, or to the root when none is open. They raise ERegistryException with a
 * string-table message when the call fails or the value's type does not match.
 */
#include "classlib/Registry.h"

#include <windows.h>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/StringList.h"
#include "classlib/WinGuards.h"

namespace {
constexpr int kSetDataFailed = 60008;
constexpr int kGetDataFailed = 60009;
constexpr int kInvalidType = 60010;

bool IsRelative(const std::string& key) { return key.empty() || key[0] != '\\'; }

// RegDeleteKey removes only empty keys: delete the subkeys first.
bool DeleteTree(HKEY parent, const std::string& sub) {
  HKEY opened;
  if (RegOpenKeyExA(parent, sub.c_str(), 0, KEY_READ | KEY_WRITE, &opened) == ERROR_SUCCESS) {
    TRegKey key(opened);
    char name[256];
    // Each pass enumerates index 0, because deleting a subkey moves the next one into that place.
    // The loop ends when none is left or one cannot be deleted; in the second case the final
    // RegDeleteKeyA fails on the key that is still not empty.
    for (;;) {
      DWORD len = sizeof name;
      if (RegEnumKeyExA(key.Get(), 0, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (!DeleteTree(key.Get(), name)) break;
    }
  }
  return RegDeleteKeyA(parent, sub.c_str()) == ERROR_SUCCESS;
}
}  // namespace

TRegistry::TRegistry(unsigned access) : Access(access), root_(HKEY_CURRENT_USER) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY__* root) {
  // Changing the root closes the open key, since its path was relative to the old root.
  if (root == root_) return;
  CloseKey();
  root_ = root;
}

void TRegistry::CloseKey() {
  if (current_) RegCloseKey(current_);
  current_ = nullptr;
  currentPath_.clear();
}

HKEY__* TRegistry::BaseFor(const std::string& key, std::string& relative) const {
  if (IsRelative(key) && current_) {
    relative = key;
    return current_;
  }
  // Example: with nothing open, "\Software\X" and "Software\X" both give the relative name
  // "Software\X" below the root.
  relative = IsRelative(key) ? key : key.substr(1);
  return root_;
}

void TRegistry::ChangeKey(HKEY__* key, const std::string& path) {
  CloseKey();
  current_ = key;
  currentPath_ = path;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string rel;
  HKEY base = BaseFor(key, rel);
  HKEY result = nullptr;
  LONG rc;
  if (canCreate)
    rc = RegCreateKeyExA(base, rel.c_str(), 0, nullptr, 0, Access, nullptr, &result, nullptr);
  else
    rc = RegOpenKeyExA(base, rel.c_str(), 0, Access, &result);
  // The open key is replaced only after the new one has opened, so a failed OpenKey leaves the
  // previous key and path in place.
  if (rc != ERROR_SUCCESS) return false;
  // Example: with open path "Software\A", key "B" gives "Software\A\B". Key "\X" gives "X". With
  // nothing open, key "B" gives "B".
  std::string path = (IsRelative(key) && current_) ? (currentPath_.empty() ? rel : currentPath_ + "\\" + rel) : rel;
  ChangeKey(result, path);
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  // OpenKey takes its rights from Access, so the read rights must be in Access during the call.
  TValueRestorer access(Access, static_cast<unsigned>(KEY_READ));
  return OpenKey(key, false);
}

bool TRegistry::CreateKey(const std::string& key) {
  std::string rel;
  HKEY base = BaseFor(key, rel);
  HKEY result;
  // The key is opened with full rights whatever Access holds and is closed at once: only its
  // existence matters.
  if (RegCreateKeyExA(base, rel.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &result, nullptr) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(result);
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string rel;
  HKEY base = BaseFor(key, rel);
  if (rel.empty()) return false;  // never the base key itself
  return DeleteTree(base, rel);
}

bool TRegistry::KeyExists(const std::string& key) {
  std::string rel;
  HKEY base = BaseFor(key, rel);
  HKEY result;
  if (RegOpenKeyExA(base, rel.c_str(), 0, KEY_READ, &result) != ERROR_SUCCESS) return false;
  RegCloseKey(result);
  return true;
}

bool TRegistry::HasSubKeys() {
  DWORD count = 0;
  // With no key open, this call and the value calls below work on the root key itself.
  HKEY key = current_ ? current_ : root_;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  return count > 0;
}

// GetDataSize answers -1 for a missing value and 0 or more for any present one, empty values
// included.
bool TRegistry::ValueExists(const std::string& name) { return GetDataSize(name) >= 0; }

bool TRegistry::DeleteValue(const std::string& name) {
  return RegDeleteValueA(current_ ? current_ : root_, name.c_str()) == ERROR_SUCCESS;
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  DWORD type = 0;
  if (RegQueryValueExA(current_ ? current_ : root_, name.c_str(), nullptr, &type, nullptr, nullptr) !=
      ERROR_SUCCESS)
    return TRegDataType::rdUnknown;
  switch (type) {
    case REG_SZ: return TRegDataType::rdString;
    case REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case REG_DWORD: return TRegDataType::rdInteger;
    case REG_BINARY: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
  }
}

int TRegistry::GetDataSize(const std::string& name) {
  DWORD size = 0;
  if (RegQueryValueExA(current_ ? current_ : root_, name.c_str(), nullptr, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return -1;
  return static_cast<int>(size);
}

void TRegistry::GetKeyNames(TStrings& list) {
  list.Clear();
  HKEY key = current_ ? current_ : root_;
  char name[256];
  // Enumerates by index until a call fails, which ends the list. len comes back as the name's
  // length without its zero.
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    list.Add(std::string(name, len));
  }
}

void TRegistry::GetValueNames(TStrings& list) {
  list.Clear();
  HKEY key = current_ ? current_ : root_;
  std::string name(16384, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD len = static_cast<DWORD>(name.size());
    if (RegEnumValueA(key, i, name.data(), &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    list.Add(name.substr(0, len));
  }
}

std::string TRegistry::ReadString(const std::string& name) {
  HKEY key = current_ ? current_ : root_;
  DWORD type = 0, size = 0;
  // A missing value, or any failure of the size query, reads as an empty string rather than
  // raising.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ && type != REG_EXPAND_SZ) throw ERegistryException(FmtLoadStr(kInvalidType, {name}));
  // Example: "abc" written by WriteString has size 4. The read gives "abc\0", and the cut below
  // leaves "abc".
  std::string buf(size, '\0');
  if (size && RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()),
                               &size) != ERROR_SUCCESS)
    throw ERegistryException(FmtLoadStr(kGetDataFailed, {name}));
  // The second query reports the size it actually read, and the buffer is trimmed to it.
  buf.resize(size);
  // The stored size counts the terminating zero (when the writer put one).
  size_t end = buf.find('\0');
  if (end != std::string::npos) buf.resize(end);
  return buf;
}

void TRegistry::PutData(const std::string& name, const void* data, size_t size, unsigned long type) {
  if (RegSetValueExA(current_ ? current_ : root_, name.c_str(), 0, type, static_cast<const BYTE*>(data),
                     static_cast<DWORD>(size)) != ERROR_SUCCESS)
    throw ERegistryException(FmtLoadStr(kSetDataFailed, {name}));
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The size passed includes the terminating zero, which ReadString then finds and cuts.
  PutData(name, value.c_str(), value.size() + 1, REG_SZ);
}

void TRegistry::WriteExpandString(const std::string& name, const std::string& value) {
  PutData(name, value.c_str(), value.size() + 1, REG_EXPAND_SZ);
}

int TRegistry::ReadInteger(const std::string& name) {
  DWORD type = 0, value = 0, size = sizeof value;
  LONG rc = RegQueryValueExA(current_ ? current_ : root_, name.c_str(), nullptr, &type,
                             reinterpret_cast<BYTE*>(&value), &size);
  // A value too big for the buffer is of another type (a string, a QWORD) rather than unreadable.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
    throw ERegistryException(FmtLoadStr(kGetDataFailed, {name}));
  // Example: a REG_SZ "1234" holds 5 bytes, more than the 4 here, so the query answers
  // ERROR_MORE_DATA and this line raises the invalid-type message. A missing value fails the query
  // and raises the read-failure message above.
  if (type != REG_DWORD || rc != ERROR_SUCCESS) throw ERegistryException(FmtLoadStr(kInvalidType, {name}));
  return static_cast<int>(value);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  // Negative values survive the round trip: -1 is stored as 0xFFFFFFFF, and ReadInteger casts it
  // back to -1.
  DWORD v = static_cast<DWORD>(value);
  PutData(name, &v, sizeof v, REG_DWORD);
}

std::vector<uint8_t> TRegistry::ReadBinaryData(const std::string& name) {
  HKEY key = current_ ? current_ : root_;
  DWORD type = 0, size = 0;
  // Unlike ReadString, a missing binary value raises.
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
    throw ERegistryException(FmtLoadStr(kGetDataFailed, {name}));
  if (type != REG_BINARY) throw ERegistryException(FmtLoadStr(kInvalidType, {name}));
  std::vector<uint8_t> data(size);
  if (size && RegQueryValueExA(key, name.c_str(), nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
    throw ERegistryException(FmtLoadStr(kGetDataFailed, {name}));
  data.resize(size);
  return data;
}

void TRegistry::WriteBinaryData(const std::string& name, const void* data, size_t size) {
  PutData(name, data, size, REG_BINARY);
}
