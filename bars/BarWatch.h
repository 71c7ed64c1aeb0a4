// Dependants of a bar window or an item control: what holds a pointer to one across a call that may
// free it (a command, a menu loop, a posted request) is on the owner's list of dependants and is told
// when the owner goes, so that it never asks a list of live objects whether the pointer still stands.
// Windowless.
#pragma once
#include "classlib/ClientList.h"

// A dependant: told once, when what it depends on is destroyed.
class TgxGoneClient : public TModelClient {
public:
  virtual void OwnerGone() = 0;
};

// The dependants of one bar window or item control; the owner tells them when it goes.
class TgxDependants {
public:
  void Add(TgxGoneClient* client) { clients_.Add(client); }
  void Remove(TgxGoneClient* client) { clients_.Remove(client); }
  // Tells every dependant once and forgets them all.
  void TellGone() {
    clients_.Notify([](TgxGoneClient& c) { c.OwnerGone(); });
    clients_.Clear();
  }

private:
  TClientList<TgxGoneClient> clients_;
};

// A pointer to a bar window or item control that becomes nil when it goes (T has Dependants()).
template <class T>
class TgxWatch final : public TgxGoneClient {
public:
  TgxWatch() = default;
  explicit TgxWatch(T* target) { Reset(target); }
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
