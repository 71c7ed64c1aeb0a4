// The inspector's row order as a byte stream (the form property "Data"), without windows: which row
// hangs under which, and which rows are expanded, by the rows' names.
//
// Layout (32-bit little-endian integers; names as bytes without terminator): the size of what
// follows; the number of top-level rows; each subtree depth first as {record size 8, child count,
// name length, name}; the number E of expanded entries; E times {record size 8, 0, name length, name}.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "classlib/Exception.h"

// A stored order names a row that does not exist, or the stream is broken: applying stops there.
MV_DECLARE_EXCEPTION(EFailureLoadOrderRows, Exception);

struct TgxRowOrderNode {
  std::string Name;
  bool Expanded = false;
  std::vector<TgxRowOrderNode> Children;
};

// The whole property value, size field included.
std::string WriteRowOrder(const std::vector<TgxRowOrderNode>& roots);

// What applying an order does to the grid, by row name. Place returns false when no row bears the
// name; parent is nullptr for a top-level row.
struct TgxRowOrderTarget {
  std::function<bool(const std::string& name, const std::string* parent)> Place;
  std::function<void()> CollapseAll;
  std::function<bool(const std::string& name)> Expand;
};

// Applies the body of a stored order (what follows the size field). Returns false when it stopped
// early: a name no row bears, or a broken stream; what was placed before stays.
bool ApplyRowOrder(const std::string& body, const TgxRowOrderTarget& target);

// Splits a property value into its body: the size field and that many bytes. Raises EReadError when
// the value is shorter than its size field says.
std::string ReadRowOrderBody(const std::string& data, size_t& pos);
