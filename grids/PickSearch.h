// The pick editor's type-ahead: which item of its list a typed text completes to. Windowless.
#pragma once
#include <string>
#include <vector>

// The index (in items) of the item the typed text completes to, -1 for none or an empty text.
// Letter case never matters. Plain lists: the first item, in case-insensitive sorted order, that
// begins with the text. With skipDialogItems: the first item in list order that begins with the
// text and does not contain "..." (an item that opens a dialog is never typed into the cell).
int FindPickItem(const std::vector<std::string>& items, const std::string& text, bool skipDialogItems);
