// The tree list's customizing window: a small tool window beside the tree that lists the bands and
// columns the user took out of it. A header or band caption dragged from the tree onto it is
// hidden; one dragged from it into the tree's panels is shown where it is dropped.
#pragma once
#include <string>
#include <vector>

#include "classlib/Forms.h"

class TCustomgxTreeList;

// One entry of the list: a hidden band (absolute index) or a hidden column.
struct TgxCustomizingItem {
  bool Band = false;
  int Index = -1;
  std::string Caption;
  bool operator==(const TgxCustomizingItem&) const = default;
};

// The list inside the window: one header-like button per entry, scrolled vertically when there are
// more entries than rows. A press and a move past the drag distance hands the entry to the tree,
// which runs the drag; the list never takes the keyboard focus, so Escape still reaches the tree.
class TgxTreeListCustomizeList : public TCustomControl {
public:
  TgxTreeListCustomizeList(TComponent* AOwner, TCustomgxTreeList* Tree);
  // The entries as the tree shows them now: its hidden bands first (only while it shows bands),
  // then its hidden columns, each only when customizing is not disabled for it.
  std::vector<TgxCustomizingItem> Items();
  int ItemHeight();
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int Value);
  // The entry under a client point, -1 for none.
  int ItemAt(TPoint P);
  TRect ItemRect(int Index);
  // The tree's bands or columns changed: the entries and the scroll bar follow.
  void ItemsChanged();
  void Detach() { tree_ = nullptr; }

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  void UpdateScrollBar();
  TCustomgxTreeList* tree_;
  int topIndex_ = 0;
  int pressed_ = -1;
  TPoint downPoint_;
};

class TgxTreeListCustomizeForm : public TCustomForm {
public:
  explicit TgxTreeListCustomizeForm(TCustomgxTreeList* Tree);
  TgxTreeListCustomizeList& List() { return *list_; }
  // Sizes the window to the tree's CustomizingRowCount rows and places it at the tree's lower right
  // corner, inside the screen's work area.
  void PlaceBesideTree();
  // The tree forgets the window (closed, or the tree is going): nothing of the tree is used after.
  void Detach();

protected:
  void CreateParams(TCreateParams& Params) override;
  void DoClose(TCloseAction& Action) override;
  // Shown without taking the keyboard from the tree.
  void VisibleChanged() override;

private:
  TCustomgxTreeList* tree_;
  TgxTreeListCustomizeList* list_;
};
