// "Is it still there?" for objects that are not components (a bar window, an item control): what
// holds a pointer to one across a call that may free it (a command, a menu loop, a posted request) is
// on the object's list of dependants and is told when the object goes, so that it never asks a list
// of live objects whether the pointer still stands. For a component, TWeakRef (WeakRef.h) does this
// through the free notification. Windowless.
#pragma once
#include "classlib/ClientList.h"

// A dependant: told once, when what it depends on is destroyed.
class TGoneClient : public TModelClient {
public:
  virtual void OwnerGone() = 0;
};

// The dependants of one object; the object tells them when it goes.
class TDependants {
public:
  void Add(TGoneClient* client) { clients_.Add(client); }
  void Remove(TGoneClient* client) { clients_.Remove(client); }
  // Tells every dependant once and forgets them all.
  void TellGone() {
    clients_.Notify([](TGoneClient& c) { c.OwnerGone(); });
    clients_.Clear();
  }

private:
  TClientList<TGoneClient> clients_;
};

// A pointer to an object that becomes nil when it goes (T has Dependants(), a TDependants it tells
// from its destructor).
template <class T>
class TWatch final : public TGoneClient {
public:
  TWatch() = default;
  explicit TWatch(T* target) { Reset(target); }
  void Reset(T* target) {
    if (target == target_) return;
    if (target_) target_->Dependants().Remove(this);
    target_ = target;
    if (target_) target_->Dependants().Add(this);
  }
  T* Get() const { return target_; }
  T* operator->() const { return target_; }
  explicit operator bool() const { return target_ != nullptr; }
  void OwnerGone() override { target_ = nullptr; }

private:
  T* target_ = nullptr;
};
