// A weak reference to a component: cleared the moment the component is freed, by whoever frees it,
// and harmless to the component when it goes first.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "classlib/WeakRef.h"

namespace {

// Logs the removal notifications it hears of.
class TWeakRefProbe : public TComponent {
public:
  explicit TWeakRefProbe(TComponent* owner, std::vector<std::string>* log = nullptr) : TComponent(owner), log_(log) {}

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (log_ && operation == TOperation::opRemove) log_->push_back("removed " + component->Name());
    TComponent::Notification(component, operation);
  }

private:
  std::vector<std::string>* log_;
};

TEST(WeakRef, ClearsWhenTheComponentIsFreedByWhoeverFreesIt) {
  // Freed directly, and freed by its owner.
  auto* direct = new TWeakRefProbe(nullptr);
  TWeakRef<TWeakRefProbe> toDirect(direct);
  EXPECT_EQ(toDirect.Get(), direct);
  EXPECT_TRUE(toDirect);
  delete direct;
  EXPECT_TRUE(toDirect.Get() == nullptr);  // (compared here: a freed pointer is never printed)
  EXPECT_FALSE(toDirect.Alive());

  TWeakRef<TComponent> toOwned;
  {
    TWeakRefProbe owner(nullptr);
    toOwned = new TWeakRefProbe(&owner);
    EXPECT_TRUE(toOwned);
  }
  EXPECT_FALSE(toOwned) << "the owner freed it";
}

TEST(WeakRef, CopiesWatchForThemselvesAndOutliveEachOther) {
  auto* target = new TWeakRefProbe(nullptr);
  TWeakRef<TWeakRefProbe> first(target);
  TWeakRef<TWeakRefProbe> copy(first);
  TWeakRef<TWeakRefProbe> moved(std::move(first));
  {
    TWeakRef<TWeakRefProbe> shortLived = copy;
    EXPECT_EQ(shortLived.Get(), target);
  }
  EXPECT_EQ(copy.Get(), target) << "a copy's end leaves the others watching";
  EXPECT_EQ(moved.Get(), target);
  delete target;
  EXPECT_FALSE(copy);
  EXPECT_FALSE(moved);
  // A copy of a cleared reference is cleared too.
  TWeakRef<TWeakRefProbe> late(copy);
  EXPECT_FALSE(late);
}

TEST(WeakRef, GoingFirstOrWatchingAnotherLeavesTheComponentUntold) {
  std::vector<std::string> log;
  auto* a = new TWeakRefProbe(nullptr, &log);
  auto* b = new TWeakRefProbe(nullptr, &log);
  {
    TWeakRef<TWeakRefProbe> ref(a);
    ref = b;  // a is no longer watched
    EXPECT_EQ(ref.Get(), b);
    delete a;
    EXPECT_EQ(ref.Get(), b);
  }
  EXPECT_TRUE(log.empty()) << "the watcher left quietly";
  delete b;  // must not call the gone watcher
  EXPECT_TRUE(log.empty());
}

TEST(WeakRef, ChangingOwnerIsNotAnEnd) {
  TWeakRefProbe first(nullptr), second(nullptr);
  auto* child = new TWeakRefProbe(&first);
  TWeakRef<TWeakRefProbe> ref(child);
  second.InsertComponent(child);
  EXPECT_EQ(ref.Get(), child);
  EXPECT_EQ(child->Owner(), &second);
}

}  // namespace
