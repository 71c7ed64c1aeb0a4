// The Win32 registry: one open key at a time below a root key.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Object.h"

struct HKEY__;  // HKEY, as windows.h declares it
class TStrings;

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegistry : public TObject {
public:
  // Access rights of the keys it opens; KEY_ALL_ACCESS by default. The root is HKEY_CURRENT_USER.
  explicit TRegistry(unsigned access = 0xF003F);
  ~TRegistry() override;

  HKEY__* RootKey() const { return root_; }
  void SetRootKey(HKEY__* root);
  HKEY__* CurrentKey() const { return current_; }
  const std::string& CurrentPath() const { return currentPath_; }
  unsigned Access = 0xF003F;

  // A key starting with "\" is taken from the root, any other one from the open key (or the root).
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool CreateKey(const std::string& key);
  // Deletes the key with everything below it.
  bool DeleteKey(const std::string& key);
  bool KeyExists(const std::string& key);
  bool HasSubKeys();

  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);
  TRegDataType GetDataType(const std::string& name);
  // Size in bytes; -1 when the value is absent.
  int GetDataSize(const std::string& name);
  void GetKeyNames(TStrings& list);
  void GetValueNames(TStrings& list);

  // Reads raise ERegistryException for a value of another type; a missing string reads as empty,
  // a missing integer raises.
  std::string ReadString(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  void WriteExpandString(const std::string& name, const std::string& value);
  int ReadInteger(const std::string& name);
  void WriteInteger(const std::string& name, int value);
  bool ReadBool(const std::string& name) { return ReadInteger(name) != 0; }
  void WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
  std::vector<uint8_t> ReadBinaryData(const std::string& name);
  void WriteBinaryData(const std::string& name, const void* data, size_t size);

private:
  HKEY__* BaseFor(const std::string& key, std::string& relative) const;
  void ChangeKey(HKEY__* key, const std::string& path);
  void PutData(const std::string& name, const void* data, size_t size, unsigned long type);
  HKEY__* root_;
  HKEY__* current_ = nullptr;
  std::string currentPath_;
};
