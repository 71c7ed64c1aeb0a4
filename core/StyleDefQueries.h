// Text helpers of the style-definition queries that need no definition.
#pragma once
#include <string>
#include <string_view>

#include "core/StrUtils.h"  // SameName, LowerName

class TStrings;

// True when Text ends in "..." (an action entry such as "Color...").
bool IsActionValue(const std::string& Text);
// Adds a missing leading "<" and trailing ">".
std::string EnsureAngleBrackets(const std::string& Text);
// Removes one leading "<" and one trailing ">".
std::string StripAngleBrackets(const std::string& Text);
bool IsTypeName(const std::string& Text);
// Text trimmed, without its leading "+", "-", "." and digits: the unit of a length.
void StripNumber(const std::string& Text, std::string& Unit);
std::string StripNumber(const std::string& Text);
// Splits a CSS value into its parts: function groups such as url(a b.gif) and quoted texts stay
// whole; blanks, "/" and commas separate (with SplitAtCommas or without: the parts between commas
// are cut at blanks too, so both give the same parts). True when Parts is not empty.
bool SplitValue(const std::string& Value, TStrings& Parts, bool SplitAtCommas);
// True when Text calls, at any depth, a function whose value is known only where the page is shown:
// var(), env(), calc(), min(), max(), clamp() and the other math functions (vendor prefixes too).
// No value pattern of a definition can tell what such a part stands for.
bool HoldsComputedFunction(const std::string& Text);
