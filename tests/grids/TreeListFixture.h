// Trees that several tree-list test files build alike.
#pragma once
#include <initializer_list>
#include <string>

#include "grids/TreeListControl.h"

// Three columns 110 pixels wide: Name and Value in the band "Property", Note in the band "Remarks",
// with the bands and the grid shown. Called inside the caller's BeginUpdate/EndUpdate, so its rows
// come in the same update.
inline void AddThreeColumnsInTwoBands(TgxTreeList& tree) {
  tree.Bands().Add();
  tree.Bands().Items(0)->SetCaption("Property");
  tree.Bands().Items(1)->SetCaption("Remarks");
  const char* captions[] = {"Name", "Value", "Note"};
  for (int i = 0; i < 3; ++i) {
    TgxTreeListColumn* c = tree.CreateColumn();
    c->SetCaption(captions[i]);
    c->SetWidth(110);
    if (i == 2) c->SetBandIndex(1);
  }
  tree.SetShowBands(true);
  tree.SetShowGrid(true);
}

// A node under parent (none: at the top level) with the texts of its first columns.
inline TgxTreeListNode* AddNode(TgxTreeList& tree, TgxTreeListNode* parent, std::initializer_list<std::string> texts) {
  TgxTreeListNode* n = parent ? parent->AddChild() : tree.Add();
  int i = 0;
  for (const std::string& t : texts) n->SetStrings(i++, t);
  return n;
}
