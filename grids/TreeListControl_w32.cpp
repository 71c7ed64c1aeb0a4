#include "grids/TreeListControl.h"

#include <cctype>

int TCustomgxTreeListControl::GetImageIndex(TgxTreeListNode* Node) {
  int index = Text(Node)->FImageIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, Node, index);
  return index;
}

int TCustomgxTreeListControl::GetSelectedIndex(TgxTreeListNode* Node) {
  int index = Text(Node)->FSelectedIndex;
  if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node, index);
  return index;
}

int TCustomgxTreeListControl::GetStateIndex(TgxTreeListNode* Node) {
  int index = Text(Node)->FStateIndex;
  if (OnGetStateIndex) OnGetStateIndex(this, Node, index);
  return index;
}

std::string TCustomgxTreeListControl::GetNodeString(TgxTreeListNode* Node, int Column) {
  return Text(Node)->Text(Column);
}

void TCustomgxTreeListControl::SetImageIndex(TgxTreeListNode* Node, int Value) {
  if (Text(Node)->FImageIndex == Value) return;
  Text(Node)->FImageIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetSelectedIndex(TgxTreeListNode* Node, int Value) {
  if (Text(Node)->FSelectedIndex == Value) return;
  Text(Node)->FSelectedIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetStateIndex(TgxTreeListNode* Node, int Value) {
  if (Text(Node)->FStateIndex == Value) return;
  Text(Node)->FStateIndex = Value;
  NodeChanged(Node, false);
}

void TCustomgxTreeListControl::SetNodeString(TgxTreeListNode* Node, int Column, const std::string& Value) {
  Text(Node)->SetText(Column, Value);
}

void TCustomgxTreeListControl::SetNodeValue(TgxTreeListNode* Node, int Column, const Variant& Value) {
  Node->SetStrings(Column, Value.AsString());
  if (UpdateLock() == 0) NodeChanged(Node, false);
}

Variant TgxTreeList::GetSortValue(TgxTreeListNode* Node, int Column) {
  std::string text = GetNodeString(Node, Column);
  if (IsCaseInsensitive())
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Variant(text);
}
