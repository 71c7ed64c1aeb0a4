// Actions: commands with a caption, hint, shortcut, image and checked, enabled and visible state,
// shared by the menu items, buttons and bar items linked to them. A client holds an action link; the
// action tells its links of every change and the links pass it on to their client. Windowless.
#pragma once
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Menus.h"

class TBasicAction;
class TActionList;

// The client side of an action: a client (control, menu item, bar item) derives from it and
// overrides the setters it can show. The link unregisters itself when it goes.
class TActionLink : public TObject {
public:
  TActionLink() = default;
  ~TActionLink() override;
  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* action);
  // Runs the action; false when there is none.
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();

  // Called by the action when its state changes, before the action takes the new value: a client
  // can still compare its own value with the action's old one.
  virtual void SetCaption(const std::string&) {}
  virtual void SetHint(const std::string&) {}
  virtual void SetChecked(bool) {}
  virtual void SetEnabled(bool) {}
  virtual void SetVisible(bool) {}
  virtual void SetImageIndex(int) {}
  virtual void SetShortCut(TShortCut) {}
  // Any change at all, after the setters above.
  virtual void Change() {}

private:
  friend class TBasicAction;
  TBasicAction* action_ = nullptr;
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TBasicAction : public TComponent {
public:
  explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
  ~TBasicAction() override;
  // Runs OnExecute; false when nothing handled it.
  virtual bool Execute();
  // Runs OnUpdate; false when nothing handled it.
  virtual bool Update();
  // The client that ran the action last, while it runs.
  TComponent* ActionComponent = nullptr;
  TNotifyEvent OnExecute, OnUpdate;

  void RegisterChanges(TActionLink* link);
  void UnRegisterChanges(TActionLink* link);

protected:
  template <class F>
  void ForEachLink(F f) {
    std::vector<TActionLink*> links = links_;  // a link may go while it is told
    for (TActionLink* l : links)
      if (std::find(links_.begin(), links_.end(), l) != links_.end()) f(*l);
  }

private:
  std::vector<TActionLink*> links_;
};

// An action that belongs to an action list, which may handle its execution and update first.
class TContainedAction : public TBasicAction {
public:
  explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
  ~TContainedAction() override;
  TActionList* ActionList() const { return actionList_; }
  void SetActionList(TActionList* list);
  std::string Category;
  int Index() const;
  bool Execute() override;
  bool Update() override;

private:
  TActionList* actionList_ = nullptr;
};

class TCustomAction : public TContainedAction {
public:
  explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& v);
  bool Checked() const { return checked_; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others of its list in that group.
  void SetChecked(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  int GroupIndex = 0;
  int HelpContext = 0;
  // Execute toggles Checked first.
  bool AutoCheck = false;
  // An action that no one updates is enabled exactly when it has an OnExecute handler.
  bool DisableIfNoHandler = true;

  // Asked before the action's hint shows for a client: the handler may change the text, or refuse
  // it (CanShow false) to show no hint at all.
  std::function<void(std::string& HintStr, bool& CanShow)> OnHint;
  // False when OnHint refused the hint.
  bool DoHint(std::string& hintStr);

  // Runs only while enabled.
  bool Execute() override;
  bool Update() override;

private:
  std::string caption_, hint_;
  bool checked_ = false, enabled_ = true, visible_ = true;
  int imageIndex_ = -1;
  TShortCut shortCut_ = scNone;
};

class TAction : public TCustomAction {
public:
  explicit TAction(TComponent* owner) : TCustomAction(owner) {}
};

enum class TActionListState { asNormal, asSuspended };

class TActionList : public TComponent {
public:
  explicit TActionList(TComponent* owner);
  ~TActionList() override;
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TContainedAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }
  // An image list (not owned) for the clients that show images.
  TComponent* Images() const { return images_; }
  void SetImages(TComponent* images);
  TActionListState State = TActionListState::asNormal;

  // Runs the enabled action with this shortcut; false when there is none.
  bool IsShortCut(TShortCut shortCut);
  // Lets every action update its state (the application does this when it is idle).
  void UpdateActions();
  // Every live action list, for the application's idle update.
  static const std::vector<TActionList*>& AllLists();

  // Called before an action's own handlers; Handled stops them.
  TActionEvent OnExecute, OnUpdate;
  TNotifyEvent OnChange;

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  friend class TContainedAction;
  std::vector<TContainedAction*> actions_;
  TComponent* images_ = nullptr;
};
