// Component classes registered and created by name.
#include <gtest/gtest.h>

#include <memory>

#include "classlib/ClassRegistry.h"

namespace {

class TWidgetA : public TComponent {
public:
  using TComponent::TComponent;
};
class TWidgetB : public TComponent {
public:
  using TComponent::TComponent;
};

TEST(ClassRegistry, CreatesByNameIgnoringCaseAndKnowsTheNameOfAClass) {
  RegisterComponentClass<TWidgetA>("TWidgetA");
  // A second registration of the same class under the same name is expected to pass without error,
  // and lookup ignores case, so "twidgeta" finds it.
  RegisterComponentClass<TWidgetA>("TWidgetA");  // again: nothing happens
  TComponent owner(nullptr);
  TComponent* made = CreateComponentByName("twidgeta", &owner);
  EXPECT_NE(dynamic_cast<TWidgetA*>(made), nullptr);
  EXPECT_EQ(made->Owner(), &owner);
  // RegisteredClassName maps an object back to its registered name, and gives an empty string for
  // a class never registered.
  EXPECT_EQ(RegisteredClassName(*made), "TWidgetA");
  TWidgetB other(nullptr);
  EXPECT_EQ(RegisteredClassName(other), "") << "not registered";
  EXPECT_EQ(FindComponentClass("TWidgetB"), nullptr);
  EXPECT_THROW(CreateComponentByName("TWidgetB", &owner), EClassNotFound);
  try {
    GetComponentClass("TNoSuch");
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(std::string(e.what()), "Class TNoSuch not found");
  }
  // A name taken by another class stays with the first.
  EXPECT_THROW(RegisterComponentClass<TWidgetB>("TWIDGETA"), EComponentError);
  EXPECT_EQ(FindComponentClass("TWidgetA"), &ComponentClassOf<TWidgetA>);
  // Unregistered at the end so the global registry is left as before for later tests in the same
  // run.
  UnregisterComponentClass("TWidgetA");
  EXPECT_EQ(FindComponentClass("TWidgetA"), nullptr);
}

}  // namespace
