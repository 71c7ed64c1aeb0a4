// The tree list's stored nodes (the form property "Data"): for every node its three image indexes,
// its 32-bit user value and its cell texts, children after their parent. Windowless.
//
// All integers are 32-bit little-endian: the top-level count, then per node the record size (24), a
// record of six integers (image, selected and state index, user value, child count, text count), the
// texts (a length byte and that many bytes each) and the children's subtrees.
#pragma once
#include <string>

#include "grids/TreeNodes.h"

// Texts of the stream errors.
constexpr int sgxTreeDataTruncated = 61301;
constexpr int sgxTreeDataCorrupt = 61302;

// The stream of the tree's nodes; empty when the tree has no node (the property is then not written).
// Texts longer than 255 characters are cut to their first 255.
std::string WriteTreeListData(TgxTreeListCore& Tree);
// Replaces the tree's nodes by those of the stream. A truncated or corrupt stream raises EReadError
// with its message and leaves the tree empty; it is never read past its end, and no stored count is
// trusted beyond what the remaining bytes can hold.
void ReadTreeListData(TgxTreeListCore& Tree, const std::string& Data);
