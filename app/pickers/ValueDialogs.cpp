/*
 * Splits, checks and steps the number and unit texts that the length and percentage dialogs show;
 * the arrow steps rest on ParseWhole's whole-number reading.
 */
#include "app/pickers/ValueDialogs.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>

#include "classlib/SysUtils.h"

namespace valuedlg {
namespace {

bool IsNumberChar(char c) { return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'); }

// A whole number, or nothing: "12" yes, "1.5", "", "12a" and numbers past the int range no.
bool ParseWhole(const std::string& text, long long& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // end must reach the terminator, so "12a" fails; errno catches values past long long, and the
  // bounds catch those past int. Leading blanks pass strtoll and trailing ones fail, and
  // StepNumber trims before calling.
  if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX) return false;
  value = v;
  return true;
}

}  // namespace

bool SplitLength(const std::string& text, std::string& number, std::string& unit) {
  std::string t = Trim(text);
  if (t.empty() || !IsNumberChar(t[0])) return false;
  size_t i = 0;
  while (i < t.size() && IsNumberChar(t[i])) ++i;
  number = t.substr(0, i);
  unit = Trim(t.substr(i));
  return true;
}

std::string JoinLength(const std::string& number, const std::string& unit) {
  std::string n = Trim(number);
  if (n.empty()) return {};
  return n + Trim(unit);
}

std::string PercentageForEdit(const std::string& value) {
  std::string t = Trim(value);
  if (t.empty()) return {};
  // "%" is added before the check, so "50" gives "50%"; "50 %" gives empty because of the blank.
  if (t.back() != '%') t += '%';
  for (char c : t)
    if (c != '%' && !IsNumberChar(c)) return {};
  return t;
}

std::string PercentageValue(const std::string& edit) {
  std::string t = Trim(edit);
  if (!t.empty() && t.back() != '%') t += '%';
  return t;
}

bool LengthKeyAllowed(char key) { return key == '\b' || IsNumberChar(key); }
bool PercentageKeyAllowed(char key) { return key == '%' || LengthKeyAllowed(key); }

std::string StepNumber(const std::string& text, int delta) {
  long long v = 0;
  if (!ParseWhole(Trim(text), v)) v = 0;
  // The arrows' range; they do not wrap.
  v = std::max(-10000LL, std::min(10000LL, v + delta));
  return std::to_string(v);
}

std::string StepPercentage(const std::string& text, int delta) {
  std::string t = Trim(text);
  if (!t.empty() && t.back() == '%') t.pop_back();
  // "50%" with 1 gives "51%"; "abc%" steps from 0 and gives "1%".
  return StepNumber(t, delta) + "%";
}

}  // namespace valuedlg
