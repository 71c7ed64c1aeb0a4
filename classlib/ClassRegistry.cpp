/*
 * A process-wide table maps component class names to a factory and a type. Every function takes
 * the table's single mutex. Names compare by SameText, so lookups ignore case and return the first
 * match. RegisteredClassName searches the same entries by the object's dynamic type instead.
 */
#include "classlib/ClassRegistry.h"

#include <mutex>

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {

constexpr int kClassNotFound = 61210, kClassNameTaken = 61211;

struct TEntry {
  std::string name;
  TComponentClass create;
  std::type_index type;
};

struct TClassTable {
  std::mutex lock;
  std::vector<TEntry> entries;
};

// The table is a function-local static built on the first call, so registration from other units'
// start-up code finds it whatever order that code runs in.
TClassTable& Registry() {
  static TClassTable registry;
  return registry;
}

}  // namespace

void RegisterComponentClass(const std::string& name, TComponentClass create, std::type_index type) {
  TClassTable& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const TEntry& e : r.entries)
    if (SameText(e.name, name)) {
      // A repeat registration with the same name and the same type is ignored. For example,
      // registering a class as "TButton" and again as "tbutton" keeps one entry.
      if (e.type == type) return;
      throw EComponentError(FmtLoadStr(kClassNameTaken, {name}));
    }
  r.entries.push_back({name, create, type});
}

void UnregisterComponentClass(const std::string& name) {
  TClassTable& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::erase_if(r.entries, [&](const TEntry& e) { return SameText(e.name, name); });
}

TComponentClass FindComponentClass(const std::string& name) {
  TClassTable& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const TEntry& e : r.entries)
    if (SameText(e.name, name)) return e.create;
  return nullptr;
}

TComponentClass GetComponentClass(const std::string& name) {
  TComponentClass create = FindComponentClass(name);
  if (!create) throw EClassNotFound(FmtLoadStr(kClassNotFound, {name}));
  return create;
}

// The factory runs after FindComponentClass has released the lock, so a constructor may itself use
// the registry without deadlocking on the non-recursive mutex.
TComponent* CreateComponentByName(const std::string& name, TComponent* owner) { return GetComponentClass(name)(owner); }

std::string RegisteredClassName(const TComponent& component) {
  const std::type_index type(typeid(component));
  TClassTable& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const TEntry& e : r.entries)
    if (e.type == type) return e.name;
  return {};
}

std::vector<std::string> RegisteredClassNames() {
  TClassTable& r = Registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::vector<std::string> names;
  for (const TEntry& e : r.entries) names.push_back(e.name);
  return names;
}
