#include "core/RegUtils.h"

#include <windows.h>

#include "classlib/Exception.h"
#include "classlib/Registry.h"
#include "classlib/StringList.h"
#include "core/StrUtils.h"

namespace {

const char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// The shared objects live as long as the program. Each call sets the root it needs, so a call on
// one root never leaks into the next caller's.
TRegistry& ReadReg(HKEY__* root) {
  static TRegistry reg(KEY_READ);
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  return reg;
}

TRegistry& WriteReg(HKEY__* root) {
  static TRegistry reg(KEY_WRITE);
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  return reg;
}

// Key paths are taken from the root.
std::string FromRoot(const std::string& key) { return key.empty() || key[0] != '\\' ? "\\" + key : key; }

bool IsStringType(TRegDataType t) { return t == TRegDataType::rdString || t == TRegDataType::rdExpandString; }

}  // namespace

Variant RegReadValue(const std::string& key, const std::string& valueName, const Variant& def, HKEY__* root) {
  Variant result = def;
  TRegistry& reg = ReadReg(root);
  if (reg.OpenKeyReadOnly(FromRoot(key))) {
    try {
      if (IsStringType(reg.GetDataType(valueName))) result = Variant(reg.ReadString(valueName));
    } catch (const ERegistryException&) {
      result = def;
    }
    reg.CloseKey();
  }
  return result;
}

void RegWriteValue(const std::string& key, const std::string& valueName, const Variant& value, HKEY__* root) {
  TRegistry& reg = WriteReg(root);
  if (!reg.OpenKey(FromRoot(key), true)) return;
  try {
    reg.WriteString(valueName, value.AsString());
  } catch (const ERegistryException&) {
    // Dropped like a key that can't be opened.
  }
  reg.CloseKey();
}

void RegRemoveValue(const std::string& key, const std::string& valueName, HKEY__* root) {
  if (key.empty()) return;
  TRegistry reg;
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  if (reg.OpenKey(FromRoot(key), false)) reg.DeleteValue(valueName);
}

void RegRemoveKey(const std::string& key, HKEY__* root) {
  if (key.empty() || key == "\\") return;
  TRegistry reg;
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  reg.DeleteKey(FromRoot(key));
}

void RegWriteList(const std::string& key, const TStrings& list, HKEY__* root) {
  if (key.empty()) return;
  RegRemoveKey(key, root);
  if (list.Count() == 0) return;
  TRegistry reg;
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  if (!reg.OpenKey(FromRoot(key), true)) return;
  try {
    for (int i = 0; i < list.Count(); ++i) reg.WriteString(list[i], "");
  } catch (const ERegistryException&) {
    // What could not be written is dropped, as for a key that can't be opened.
  }
}

bool RegReadList(const std::string& key, TStrings& list, HKEY__* root) {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(root ? root : HKEY_CURRENT_USER);
  if (key.empty() || !reg.OpenKeyReadOnly(FromRoot(key))) return false;
  reg.GetValueNames(list);
  return list.Count() > 0;
}

std::string GetAppPath(const std::string& exeName) {
  return RegReadValue(kAppPathsKey + exeName, "", Variant(std::string()), HKEY_LOCAL_MACHINE).AsString();
}

bool RegisterAppPath(const std::string& exeName, const std::string& folder) {
  std::string dir = AddTrailingSlash(folder);
  // Runs on every start, usually without the right to write the machine key: no error then.
  try {
    TRegistry reg(KEY_WRITE);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey(FromRoot(kAppPathsKey + exeName), true)) return false;
    reg.WriteString("", dir + exeName);
    reg.WriteString("Path", dir);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}
