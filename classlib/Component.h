// The component base: an owner that frees its components, a name, and removal notifications so that
// a pointer to a component one does not own never dangles.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "classlib/Object.h"

enum class TOperation { opInsert, opRemove };

class TComponent;
class TFiler;
class TReader;
class TWriter;
// Hands one child to the writer of a stored form.
using TGetChildProc = std::function<void(TComponent* Child)>;

class TComponent : public TObject {
public:
  // The owner, when given, takes the component into its list and frees it at its own end.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Raises EComponentError when the owner already has a component of that name. Descendants whose
  // parts are named after them may rename those too.
  virtual void SetName(const std::string& name);
  int Tag = 0;

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<size_t>(index)); }
  // By name, ignoring case; none when absent.
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  // Asks this component to call peer->Notification(this, opRemove) when it goes away.
  void FreeNotification(TComponent* peer);
  void RemoveFreeNotification(TComponent* peer);

  // Component state: being loaded from a stored layout, being destroyed.
  bool Loading() const { return loading_; }
  bool Destroying() const { return destroying_; }
  // Brackets the reading of initial values; Loaded runs at the end.
  void BeginLoading() { loading_ = true; }
  void EndLoading();

  // Stored forms (Filer.h). The children a stored form holds under this component: those that it
  // hands to Proc, Root being the component whose form is written (their owner, as a rule).
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root) { (void)Proc, (void)Root; }
  // The component a child is stored under, and whether it has one.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual bool HasParent() const { return GetParentComponent() != nullptr; }
  // A child read from a form gets the component it was stored under.
  virtual void SetParentComponent(TComponent* Value) { (void)Value; }

protected:
  // The published properties, in the order they are stored, and extra properties with their own
  // reading and writing. The base publishes Tag.
  virtual void PublishProperties(TFiler& Filer);
  virtual void DefineProperties(TFiler& Filer) { (void)Filer; }
  // Reads this component's properties, then its children with itself as their parent.
  virtual void ReadState(TReader& Reader);

  // Called for components inserted into or removed from the owner (and passed on to the owner's
  // components), and for free-notification peers. Descendants that keep a pointer to AComponent
  // clear it here on opRemove.
  virtual void Notification(TComponent* component, TOperation operation);
  virtual void Loaded() {}
  void MarkDestroying() { destroying_ = true; }

private:
  friend class TReader;
  friend class TWriter;
  void RemoveNotification(TComponent* peer);
  TComponent* owner_ = nullptr;
  std::string name_;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> freeNotifies_;
  bool loading_ = false;
  bool destroying_ = false;
};
