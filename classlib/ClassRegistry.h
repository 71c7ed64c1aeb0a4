// Component classes by name: a stored form names the class of each component, and the reader
// creates it from that name. Units register the classes that forms may hold when they start.
#pragma once
#include <string>
#include <typeindex>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Exception.h"

MV_DECLARE_EXCEPTION(EClassNotFound, Exception);

using TComponentClass = TComponent* (*)(TComponent* owner);
template <class T>
TComponent* ComponentClassOf(TComponent* owner) {
  return new T(owner);
}

// Registers a class under a name (names ignore case). Registering the same class again does
// nothing; another class under a name already taken raises EComponentError.
void RegisterComponentClass(const std::string& name, TComponentClass create, std::type_index type);
template <class T>
void RegisterComponentClass(const std::string& name) {
  RegisterComponentClass(name, &ComponentClassOf<T>, std::type_index(typeid(T)));
}
void UnregisterComponentClass(const std::string& name);

// nullptr when no class has the name.
TComponentClass FindComponentClass(const std::string& name);
// Raises EClassNotFound when no class has the name.
TComponentClass GetComponentClass(const std::string& name);
// A new component of the named class, owned by owner; raises EClassNotFound.
TComponent* CreateComponentByName(const std::string& name, TComponent* owner);
// The name a component's own class is registered under; empty when it is not registered.
std::string RegisteredClassName(const TComponent& component);
std::vector<std::string> RegisteredClassNames();
