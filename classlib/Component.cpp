#include "classlib/Component.h"

#include <algorithm>

#include "classlib/Exception.h"
#include "classlib/Filer.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
constexpr int kDuplicateName = 60011;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  destroying_ = true;
  // Peers that hold a pointer to this component forget it first.
  while (!freeNotifies_.empty()) {
    TComponent* peer = freeNotifies_.back();
    freeNotifies_.pop_back();
    peer->RemoveNotification(this);
    peer->Notification(this, TOperation::opRemove);
  }
  // Owned components go in reverse order of creation; each takes itself out of the list.
  while (!components_.empty()) delete components_.back();
  if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) {
  if (name == name_) return;
  if (!name.empty() && owner_) {
    TComponent* other = owner_->FindComponent(name);
    if (other && other != this) throw EComponentError(FmtLoadStr(kDuplicateName, {name}));
  }
  name_ = name;
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameText(c->name_, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
  Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  Notification(component, TOperation::opRemove);
  // Notification may have changed the list: look again.
  it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* peer) {
  if (!peer || peer == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), peer) == freeNotifies_.end())
    freeNotifies_.push_back(peer);
  // Notifications go both ways, so either side may go first.
  if (std::find(peer->freeNotifies_.begin(), peer->freeNotifies_.end(), this) == peer->freeNotifies_.end())
    peer->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* peer) {
  RemoveNotification(peer);
  if (peer) peer->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* peer) {
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), peer), freeNotifies_.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  // Both sides forget the link, or the other side would later call a component already gone.
  if (operation == TOperation::opRemove && component)
    RemoveFreeNotification(component);
  // Owned components hear of it too, as they may refer to their siblings.
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i] != component) components_[i]->Notification(component, operation);
}

void TComponent::EndLoading() {
  loading_ = false;
  Loaded();
}

void TComponent::PublishProperties(TFiler& Filer) {
  Filer.Integer("Tag", [this] { return Tag; }, [this](int v) { Tag = v; }, Tag != 0);
}

void TComponent::ReadState(TReader& Reader) {
  Reader.ReadProperties(*this);
  TParentScope parent(Reader, this);
  Reader.ReadChildren();
}
