/*
 * Links each action to its clients and places actions in action lists. A link and an action point
 * at each other: RegisterChanges and UnRegisterChanges keep the action's links_ and the link's
 * action_ in step, and each side's destructor undoes the pairing. A contained action joins a
 * list's actions_ and its free notifications, and fires the list's OnChange when it joins or
 * leaves. The list's OnExecute and OnUpdate run before an action's own handlers unless the list is
 * suspended. Loops over actions or links walk a copy, because a handler can remove entries from
 * the vector.
 */
#include "classlib/ActnList.h"

#include <algorithm>

// ---- TActionLink ----

TActionLink::~TActionLink() { SetAction(nullptr); }

// SetAction does not set action_ itself: the new action's RegisterChanges sets it, and the old
// action's UnRegisterChanges clears it. With nullptr, the link only leaves its old action.
void TActionLink::SetAction(TBasicAction* action) {
  if (action == action_) return;
  if (action_) action_->UnRegisterChanges(this);
  if (action) action->RegisterChanges(this);
}

bool TActionLink::Execute(TComponent* target) {
  if (!action_) return false;
  action_->ActionComponent = target;
  // Reset's destructor clears ActionComponent on every exit, including an exception thrown from
  // Execute.
  struct Reset {
    TBasicAction* a;
    ~Reset() { a->ActionComponent = nullptr; }
  };
  // The action may free the client, and with it this link: hold the action, not the link.
  TBasicAction* action = action_;
  Reset reset{action};
  return action->Execute();
}

bool TActionLink::Update() { return action_ && action_->Update(); }

// ---- TBasicAction ----

TBasicAction::~TBasicAction() {
  while (!links_.empty()) UnRegisterChanges(links_.back());
}

// Returns true only when an OnExecute handler exists; the handler's own outcome is not looked at.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::RegisterChanges(TActionLink* link) {
  // A link registered twice is kept only once.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
  link->action_ = this;
}

void TBasicAction::UnRegisterChanges(TActionLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  // The link's pointer is cleared only if it still points at this action.
  if (link->action_ == this) link->action_ = nullptr;
}

// ---- TContainedAction ----

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

void TContainedAction::SetActionList(TActionList* list) {
  // Setting the same list again returns early, so the action is never added to a list twice.
  if (list == actionList_) return;
  // The action leaves its old list first: it is removed from actions_, drops the free notification
  // and fires that list's OnChange. Then it joins the new list in the same steps.
  if (actionList_) {
    auto& v = actionList_->actions_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    actionList_->RemoveFreeNotification(this);
    Fire(actionList_->OnChange, actionList_);
  }
  actionList_ = list;
  if (list) {
    list->actions_.push_back(this);
    list->FreeNotification(this);
    Fire(list->OnChange, list);
  }
}

int TContainedAction::Index() const {
  // -1 without a list; otherwise the action's position in the list's actions_.
  if (!actionList_) return -1;
  auto& v = actionList_->actions_;
  return static_cast<int>(std::find(v.begin(), v.end(), this) - v.begin());
}

bool TContainedAction::Execute() {
  bool handled = false;
  // A suspended list blocks the action completely: neither the list's handler nor the action's own
  // handler runs.
  if (actionList_ && actionList_->State == TActionListState::asSuspended) return false;
  if (actionList_ && actionList_->OnExecute) actionList_->OnExecute(this, handled);
  // If the list's handler set handled, the || skips the action's own OnExecute.
  return handled || TBasicAction::Execute();
}

bool TContainedAction::Update() {
  bool handled = false;
  if (actionList_ && actionList_->State == TActionListState::asSuspended) return false;
  if (actionList_ && actionList_->OnUpdate) actionList_->OnUpdate(this, handled);
  return handled || TBasicAction::Update();
}

// ---- TCustomAction ----

void TCustomAction::SetCaption(const std::string& v) {
  // A value equal to the current one notifies no one. Otherwise each link gets the new value while
  // Caption() still returns the old one, then the value is stored, then each link's Change runs.
  if (v == caption_) return;
  ForEachLink([&](TActionLink& l) { l.SetCaption(v); });
  caption_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetHint(const std::string& v) {
  if (v == hint_) return;
  ForEachLink([&](TActionLink& l) { l.SetHint(v); });
  hint_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetChecked(bool v) {
  if (v == checked_) return;
  // Only checking spreads to the group; the recursive SetChecked(false) calls go no further,
  // because false never takes this branch. Actions in other lists are left alone.
  if (v && GroupIndex > 0 && ActionList()) {
    for (int i = 0; i < ActionList()->ActionCount(); ++i) {
      auto* other = dynamic_cast<TCustomAction*>(ActionList()->Actions(i));
      if (other && other != this && other->GroupIndex == GroupIndex) other->SetChecked(false);
    }
  }
  ForEachLink([&](TActionLink& l) { l.SetChecked(v); });
  checked_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetEnabled(bool v) {
  if (v == enabled_) return;
  ForEachLink([&](TActionLink& l) { l.SetEnabled(v); });
  enabled_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetVisible(bool v) {
  if (v == visible_) return;
  ForEachLink([&](TActionLink& l) { l.SetVisible(v); });
  visible_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  ForEachLink([&](TActionLink& l) { l.SetImageIndex(v); });
  imageIndex_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}
void TCustomAction::SetShortCut(TShortCut v) {
  if (v == shortCut_) return;
  ForEachLink([&](TActionLink& l) { l.SetShortCut(v); });
  shortCut_ = v;
  ForEachLink([&](TActionLink& l) { l.Change(); });
}

// canShow starts true, so when there is no OnHint the hint shows.
bool TCustomAction::DoHint(std::string& hintStr) {
  bool canShow = true;
  if (OnHint) OnHint(hintStr, canShow);
  return canShow;
}

bool TCustomAction::Execute() {
  // Update runs first so that DisableIfNoHandler can disable the action before the enabled check.
  // AutoCheck toggles Checked before any handler runs.
  Update();
  if (!enabled_) return false;
  if (AutoCheck) SetChecked(!checked_);
  return TContainedAction::Execute();
}

bool TCustomAction::Update() {
  bool handled = TContainedAction::Update();
  // When nothing handled the update, the action is enabled exactly when it has its own OnExecute
  // or its list has one.
  if (!handled && DisableIfNoHandler) SetEnabled(static_cast<bool>(OnExecute) ||
                                                 (ActionList() && ActionList()->OnExecute));
  return handled;
}

// ---- TActionList ----

namespace {
// A function-local static registry: each list's constructor adds it, and its destructor removes
// it.
std::vector<TActionList*>& Lists() {
  static std::vector<TActionList*> lists;
  return lists;
}
}  // namespace

TActionList::TActionList(TComponent* owner) : TComponent(owner) { Lists().push_back(this); }

TActionList::~TActionList() {
  // Cleared first, so that the actions detaching themselves below do not call the OnChange handler
  // of a list that is being destroyed.
  OnChange = nullptr;
  Lists().erase(std::remove(Lists().begin(), Lists().end(), this), Lists().end());
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

const std::vector<TActionList*>& TActionList::AllLists() { return Lists(); }

void TActionList::SetImages(TComponent* images) {
  // Frees every node when the tree goes.
  if (images == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images) images->FreeNotification(this);
  Fire(OnChange, this);
}

void TActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // Only removals matter: a freed image list or action is forgotten so that no pointer to it stays
  // behind.
  if (operation != TOperation::opRemove) return;
  if (component == images_) images_ = nullptr;
  auto it = std::find(actions_.begin(), actions_.end(), component);
  if (it != actions_.end()) actions_.erase(it);
}

bool TActionList::IsShortCut(TShortCut shortCut) {
  // scNone never matches, and a suspended list runs nothing.
  if (shortCut == scNone || State == TActionListState::asSuspended) return false;
  // Walks a copy, because Execute may add actions to the list or remove them.
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions) {
    auto* action = dynamic_cast<TCustomAction*>(a);
    if (!action || action->ShortCut() != shortCut) continue;
    action->Update();
    if (!action->Enabled()) continue;  // another action may have the same shortcut
    action->Execute();
    return true;
  }
  return false;
}

void TActionList::UpdateActions() {
  if (State == TActionListState::asSuspended) return;
  // Walks a copy, and each action is checked again before its Update, because an earlier Update
  // may have removed it from the list.
  std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions)
    if (std::find(actions_.begin(), actions_.end(), a) != actions_.end()) a->Update();
}
