// "Is it still there?" asked one way: a weak reference to a component that clears itself when the
// component is freed. It rides on the component's free notification, so it needs nothing of the
// component but to be one.
#pragma once
#include <memory>
#include <type_traits>

#include "classlib/Component.h"

// The component of no owner that a weak reference keeps to hear of its target's end.
class TFreeWatcher final : public TComponent {
public:
  explicit TFreeWatcher(TComponent* target) : TComponent(nullptr), target_(target) {
    if (target_) target_->FreeNotification(this);
  }
  // Leaves quietly: the target is not told of the watcher's end.
  ~TFreeWatcher() override {
    if (target_) target_->RemoveFreeNotification(this);
  }
  TComponent* Target() const { return target_; }

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove && component && component == target_) target_ = nullptr;
    TComponent::Notification(component, operation);
  }

private:
  TComponent* target_;
};

// Holds a component without owning it. Get() is the component while it lives and null from the
// moment it is freed (its destructors have run down to the component base). Copies watch the same
// component each for itself.
template <class T>
class TWeakRef {
  static_assert(std::is_base_of_v<TComponent, T>, "a weak reference holds a component");

public:
  TWeakRef() = default;
  TWeakRef(T* target) { Reset(target); }  // NOLINT: a plain pointer turns into a weak one
  TWeakRef(const TWeakRef& other) { Reset(other.Get()); }
  TWeakRef& operator=(const TWeakRef& other) {
    Reset(other.Get());
    return *this;
  }
  TWeakRef(TWeakRef&& other) noexcept = default;
  TWeakRef& operator=(TWeakRef&& other) noexcept = default;
  TWeakRef& operator=(T* target) {
    Reset(target);
    return *this;
  }

  // Watches another component (none: nullptr).
  void Reset(T* target = nullptr) {
    if (target && target == Get()) return;
    watcher_.reset();
    typed_ = nullptr;
    if (!target) return;
    watcher_ = std::make_unique<TFreeWatcher>(target);
    typed_ = target;
  }

  T* Get() const { return watcher_ && watcher_->Target() ? typed_ : nullptr; }
  bool Alive() const { return Get() != nullptr; }
  explicit operator bool() const { return Alive(); }
  T* operator->() const { return Get(); }

private:
  std::unique_ptr<TFreeWatcher> watcher_;
  T* typed_ = nullptr;
};
