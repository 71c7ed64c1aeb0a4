/*
 * Windowless conversions and key checks for the grid editors: number parsing and formatting with a
 * decimal separator the caller gives, spin clamping, time-of-day text, currency key filtering,
 * check texts, date masks and formatting, and month arithmetic. Dates are doubles counting days
 * from 30 December 1899. EncodeDate and DecodeDate convert them through the civil day count of
 * DaysFromCivil and CivilFromDays, shifted by kEpochShift. Each parsing function leaves its output
 * untouched when it returns false. TextToFloat also serves as the number check behind the currency
 * functions.
 */
#include "grids/EditValues.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Only space and tab count as blanks; other whitespace is kept.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimmedValue(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Days from 1 March of year 0 of the proleptic Gregorian calendar (civil-from-days algorithm).
long long DaysFromCivil(long long y, int m, int d) {
  // Counts years from March so that February, with its leap day, ends the year; January and
  // February belong to the year before.
  y -= m <= 2;
  // Subtracting 399 makes the division round down for negative years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  // Day of the year from 1 March: 1 March gives (0+2)/5 + 0 = 0, and 1 January (m=1) gives
  // (153*10+2)/5 + 0 = 306.
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Subtracting 719468 makes 1 January 1970 day 0. Trace for (1970,1,1): y=1969, era=4, yoe=369,
  // doy=306, doe=134685+92-3+306=135080, and 4*146097+135080-719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Removes the 4-, 100- and 400-year leap days before dividing by 365, which yields the year of
  // the era.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// 30 December 1899 counted from 1 January 1970.
const long long kEpochShift = DaysFromCivil(1899, 12, 30);

}  // namespace

// The whole text must match the grammar before strtod runs, so "inf", "nan" and hex forms fail.
// ".5" and "5." pass because digits on either side of the separator count. Example: "1,5" with ','
// becomes "1.5" for strtod.
bool TextToFloat(const std::string& text, char decimalSeparator, double& value) {
  const std::string s = TrimmedValue(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == decimalSeparator) {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != s.size()) return false;
  std::string c = s;
  for (char& ch : c)
    if (ch == decimalSeparator) ch = '.';
  errno = 0;
  const double v = std::strtod(c.c_str(), nullptr);
  // An overflow such as "1e400" becomes infinity here and is refused.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

bool TextToInt(const std::string& text, int& value) {
  const std::string s = TrimmedValue(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // An empty or sign-only text is no number.
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    // The bound is INT_MAX+1, so "-2147483648" survives the loop while "2147483648" fails at the
    // range check below; it also keeps long digit strings from overflowing v.
    if (v > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return false;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min()) return false;
  value = static_cast<int>(v);
  return true;
}

std::string FloatToText(double value, char decimalSeparator) {
  // Infinity and NaN are written as "0".
  if (!std::isfinite(value)) return "0";
  return FormatGeneralFloat(value, 15, decimalSeparator);
}

std::string FormatGeneralFloat(double value, int digits, char decimalSeparator) {
  char buf[64];
  // %G uses exponent form only for very large or small values. The loop strips the '+' and leading
  // zeros but keeps at least one digit, so "2.5E-07" becomes "2.5E-7".
  std::snprintf(buf, sizeof(buf), "%.*G", digits, value);
  std::string s = buf;
  // "1.5E+020"-style exponents become "1.5E20".
  if (const size_t e = s.find('E'); e != std::string::npos) {
    std::string mantissa = s.substr(0, e), exponent = s.substr(e + 1);
    bool negative = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
      negative = exponent[0] == '-';
      exponent.erase(0, 1);
    }
    while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
    s = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  // Negative zero prints as "-0" under %G and is written as "0".
  if (s == "-0") s = "0";
  for (char& c : s)
    if (c == '.') c = decimalSeparator;
  return s;
}

double ClampSpinValue(double value, double minValue, double maxValue) {
  // Equal limits, such as 0 and 0, mean no limits.
  if (minValue == maxValue) return value;
  if (value < minValue) return minValue;
  if (value > maxValue) return maxValue;
  return value;
}

std::string SpinValueText(double value, TgxValueType type, double minValue, double maxValue, char decimalSeparator) {
  const double v = ClampSpinValue(value, minValue, maxValue);
  if (type == TgxValueType::vtInt) {
    // Rounds halves away from zero (2.5 gives "3") and limits the value to the int range before
    // the cast.
    const double r = std::round(v);
    if (r > std::numeric_limits<int>::max()) return std::to_string(std::numeric_limits<int>::max());
    if (r < std::numeric_limits<int>::min()) return std::to_string(std::numeric_limits<int>::min());
    return std::to_string(static_cast<int>(r));
  }
  return FloatToText(v, decimalSeparator);
}

bool SpinValidChar(char key, TgxValueType type, bool editorEnabled, char decimalSeparator) {
  const auto c = static_cast<unsigned char>(key);
  // With the editor disabled only control characters get through, and Backspace (8) does not.
  if (!editorEnabled) return c < 32 && key != 8;
  if (c < 32) return true;
  if (key == '+' || key == '-' || IsDigit(key)) return true;
  return type == TgxValueType::vtFloat && key == decimalSeparator;
}

std::string TimeToText(double time) {
  // floor drops the date part, so -0.25 gives 0.75 and "18:00:00". A value that rounds up to 86400
  // seconds just before midnight becomes 23:59:59 instead of wrapping.
  long long seconds = std::llround((time - std::floor(time)) * 86400.0);
  if (seconds >= 86400) seconds = 86399;
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  return buf;
}

bool TextToTime(const std::string& text, double& time) {
  int parts[3] = {0, 0, 0};
  int count = 0;
  std::string field;
  // Closes one field: a fourth field fails, a blank field counts as 0, and a signed field is
  // refused even though TextToInt would take it.
  auto take = [&]() -> bool {
    const std::string f = TrimmedValue(field);
    field.clear();
    if (count >= 3) return false;
    int v = 0;
    if (!f.empty() && !TextToInt(f, v)) return false;
    if (!f.empty() && (f[0] == '+' || f[0] == '-')) return false;
    parts[count++] = v;
    return true;
  };
  for (char c : text) {
    if (c == ':') {
      if (!take()) return false;
    } else {
      field += c;
    }
  }
  if (!take()) return false;
  // Without this, "::" would pass as midnight.
  if (text.find_first_of("0123456789") == std::string::npos) return false;
  if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  // Example: "1:30" gives (3600+1800)/86400 = 0.0625.
  time = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
  return true;
}

char TimeSection(int caret, int textLength) {
  static const char kSections[] = "HH:NN:SS";
  // caret+1 is the 1-based position right of the caret, capped by the text length and 8. Caret 2
  // gives position 3, a ':', so 'H'; empty text gives 0, which is raised to 1 and yields 'H'.
  int i = std::max(0, std::min(caret + 1, std::min(textLength, 8)));
  // Positions count from 1; a separator counts as the section before it.
  if (i < 1) i = 1;
  char s = kSections[i - 1];
  if (s == ':') s = kSections[i - 2];
  return s;
}

double TimeIncrement(char section) {
  switch (section) {
    case 'H': return kOneHour;
    case 'N': return kOneMinute;
    default: return kOneSecond;
  }
}

bool TimeValidChar(char key, int caret, const std::string& text) {
  switch (caret) {
    // In "hh:nn:ss", positions 0 and 1 are the hour digits, and 3 and 6 are the tens of minutes
    // and seconds; a '2' at position 0 limits the hour to 20-23.
    case 0: return key >= '0' && key <= '2';
    case 1:
      if (!text.empty() && text[0] == '2') return key >= '0' && key <= '3';
      return true;
    case 3:
    case 6: return key >= '0' && key <= '5';
    default: return true;
  }
}

int TimeSelectionStart(int caret) {
  // Carets 0-2 select hours, 3-5 minutes, and anything later seconds.
  if (caret < 3) return 0;
  if (caret <= 5) return 3;
  return 6;
}

bool CurrencyValidChar(const std::string& text, int selStart, int selLength, char key, int decimalPlaces,
                       char decimalSeparator) {
  // Keys outside signs, digits, E and the separator fail before any candidate is built.
  if (!(key == '+' || key == '-' || IsDigit(key) || key == 'E' || key == 'e' || key == decimalSeparator)) return false;
  const int size = static_cast<int>(text.size());
  // Clamping the selection into the text keeps the substr calls in range.
  selStart = std::max(0, std::min(selStart, size));
  selLength = std::max(0, std::min(selLength, size - selStart));
  // Example with 2 places: text "12.3", caret 4, key '4' gives "12.34", which passes; then key '5'
  // gives "12.345", whose 3 places fail.
  std::string candidate = text.substr(0, static_cast<size_t>(selStart)) + key +
                          text.substr(static_cast<size_t>(selStart + selLength));
  if (candidate == "-") return true;
  if (const size_t p = candidate.find(decimalSeparator); p != std::string::npos) {
    size_t end = candidate.find_first_of("eE", p);
    if (end == std::string::npos) end = candidate.size();
    if (static_cast<int>(end - p - 1) > decimalPlaces) return false;
  }
  double v = 0;
  // A number being typed may end in its separator or exponent sign.
  std::string probe = candidate;
  // A candidate that ends in the separator gets a 0 appended, so "12." parses as "12.0".
  if (!probe.empty() && probe.back() == decimalSeparator) probe += '0';
  if (!probe.empty() && (probe.back() == 'e' || probe.back() == 'E' || probe.back() == '-' || probe.back() == '+'))
    return false;
  return TextToFloat(probe, decimalSeparator, v);
}

bool CurrencyValidate(const std::string& text, double minValue, double maxValue, char decimalSeparator,
                      std::string& result) {
  double v = 0;
  if (!TextToFloat(text, decimalSeparator, v)) return false;
  if (minValue != maxValue) v = ClampSpinValue(v, minValue, maxValue);
  result = FloatToText(v, decimalSeparator);
  return true;
}

namespace {
// Folds only ASCII letters; other bytes must match exactly.
bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

TgxCheckState CheckStateOfText(const std::string& text, const std::string& checked, const std::string& unchecked) {
  // Checked is tested first, so a text equal to both strings counts as checked.
  if (SameTextAscii(text, checked)) return TgxCheckState::csChecked;
  if (SameTextAscii(text, unchecked)) return TgxCheckState::csUnchecked;
  return TgxCheckState::csGrayed;
}

std::string ToggledCheckText(const std::string& text, const std::string& checked, const std::string& unchecked) {
  // A grayed text toggles to checked.
  return CheckStateOfText(text, checked, unchecked) == TgxCheckState::csChecked ? unchecked : checked;
}

std::string DateEditMask(const std::string& shortDateFormat) {
  std::string mask = "!";
  const std::string& f = shortDateFormat;
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    // Characters other than d, M and y are copied to the mask unchanged.
    if (c != 'd' && c != 'M' && c != 'y') {
      mask += c;
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < f.size() && f[i + run] == c) ++run;
    i += run;
    // Runs shorter than 3 take two digit places; longer runs take four digit places for y and
    // three letter places for d or M, so "d/M/yy" gives "!99/99/99;1; ".
    if (run < 3) mask += "99";
    else if (c == 'y') mask += "9999";
    else mask += "lll";
  }
  return mask + ";1; ";
}

std::string DateDisplayFormat(const std::string& shortDateFormat) {
  std::string out;
  const std::string& f = shortDateFormat;
  for (size_t i = 0; i < f.size();) {
    const char c = f[i];
    size_t run = 0;
    while (i + run < f.size() && f[i + run] == c) ++run;
    out.append(run, c);
    // Only single d or M runs are doubled: "ddd" stays as it is, and a single "y" stays single.
    if (run == 1 && (c == 'd' || c == 'M')) out += c;
    i += run;
  }
  return out;
}

int MonthScrollLevel(int distance) {
  if (distance < 0) distance = 0;
  // Example: distance 30 gives 30/12+1 = 3, an interval of 100 ms; a negative distance counts as
  // 0.
  const int level = distance / 12 + 1;
  return level > 4 ? 4 : level;
}

int MonthScrollInterval(int level) {
  switch (level) {
    case 1: return 500;
    case 2: return 250;
    case 3: return 100;
    // Levels outside 1 to 3 get the fastest interval.
    default: return 50;
  }
}

double AddMonthsTo(double firstOfMonth, int delta) {
  int y = 0, m = 0, d = 0;
  DecodeDate(firstOfMonth, y, m, d);
  // Months are counted as y*12 + (m-1). Example: November 2024 plus 3 gives 24288+10+3 = 24301,
  // which is February 2025. The day of the input is ignored.
  long long index = static_cast<long long>(y) * 12 + (m - 1) + delta;
  if (index < 12) index = 12;  // year 1 at the earliest
  if (index > 9999LL * 12 + 11) index = 9999LL * 12 + 11;
  return EncodeDate(static_cast<int>(index / 12), static_cast<int>(index % 12) + 1, 1);
}

double EncodeDate(int year, int month, int day) {
  return static_cast<double>(DaysFromCivil(year, month, day) - kEpochShift);
}

void DecodeDate(double date, int& year, int& month, int& day) {
  // floor keeps a time of day on its own date and moves a negative fractional date to the earlier
  // day.
  CivilFromDays(static_cast<long long>(std::floor(date)) + kEpochShift, year, month, day);
}

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month out of range gives 30 instead of reading past the table.
  if (month < 1 || month > 12) return 30;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string FormatDate(double date, const std::string& format) {
  if (IsNoDate(date)) return {};
  int y = 0, m = 0, d = 0;
  DecodeDate(date, y, m, d);
  std::string out;
  char buf[16];
  for (size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '\'' || c == '"') {
      // A quoted literal is copied without its quotes; an unclosed quote runs to the end of the
      // format.
      const size_t close = format.find(c, i + 1);
      const size_t end = close == std::string::npos ? format.size() : close;
      out += format.substr(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    size_t run = 0;
    while (i + run < format.size() && format[i + run] == c) ++run;
    i += run;
    // d or M runs longer than 2 are copied as literals. For y, runs of 1 or 2 give two digits and
    // longer runs four, with ((y%100)+100)%100 keeping the value non-negative.
    if (c == 'd' && run <= 2) {
      std::snprintf(buf, sizeof(buf), run == 1 ? "%d" : "%02d", d);
      out += buf;
    } else if (c == 'M' && run <= 2) {
      std::snprintf(buf, sizeof(buf), run == 1 ? "%d" : "%02d", m);
      out += buf;
    } else if (c == 'y') {
      if (run <= 2) std::snprintf(buf, sizeof(buf), "%02d", ((y % 100) + 100) % 100);
      else std::snprintf(buf, sizeof(buf), "%04d", y);
      out += buf;
    } else {
      out.append(run, c);
    }
  }
  return out;
}

bool IsOpenableLink(const std::string& text) {
  const std::string s = TrimmedValue(text);
  for (char c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  auto startsWith = [&](const char* prefix) {
    const std::string p = prefix;
    if (s.size() <= p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      char c = s[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != p[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://") || startsWith("mailto:");
}
