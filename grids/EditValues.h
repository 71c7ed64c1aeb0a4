// What the number, time, currency, check and date editors of the grids make of their text, and
// which keys they admit: windowless, the system's separators and formats passed in.
#pragma once
#include <string>

enum class TgxValueType { vtInt, vtFloat };
enum class TgxShowNullFieldStyle { nsUnchecked, nsInactive, nsGrayedChecked };
enum class TgxCheckState { csUnchecked, csChecked, csGrayed };

// ---- Numbers ----
// A decimal number as the user types it: optional blanks, sign, digits with the decimal separator,
// an exponent. False for anything else (the text is then the editor's error, not an exception).
bool TextToFloat(const std::string& text, char decimalSeparator, double& value);
// A whole number with an optional sign.
bool TextToInt(const std::string& text, int& value);
// General format with 15 significant digits ("1.5", "100", "1E20", "-2.5E-7").
std::string FloatToText(double value, char decimalSeparator);
// The same general format with `digits` significant digits; infinities and NaN are written as the
// C library writes them.
std::string FormatGeneralFloat(double value, int digits, char decimalSeparator);

// ---- Spin editor ----
// No limits when minimum and maximum are equal.
double ClampSpinValue(double value, double minValue, double maxValue);
// The clamped value as the editor writes it: rounded for vtInt.
std::string SpinValueText(double value, TgxValueType type, double minValue, double maxValue, char decimalSeparator);
// + and -, digits, the separator for vtFloat and control characters; with the editor disabled only
// control characters other than Backspace.
bool SpinValidChar(char key, TgxValueType type, bool editorEnabled, char decimalSeparator);

// ---- Time editor ----
// Days as a time of day: 1 hour = 1/24.
constexpr double kOneSecond = 1.0 / 86400.0;
constexpr double kOneMinute = 60.0 / 86400.0;
constexpr double kOneHour = 3600.0 / 86400.0;
constexpr double kLastSecondOfDay = 86399.0 / 86400.0;
// "hh:nn:ss" of a time of day (the fraction of a day, rounded to the second).
std::string TimeToText(double time);
// "h:n:s" with numbers in range (a blank field counts as 0, a text without digits is no time);
// false for anything else.
bool TextToTime(const std::string& text, double& time);
// The section under the caret: 'H', 'N' or 'S'.
char TimeSection(int caret, int textLength);
// The step of a section: an hour, a minute or a second.
double TimeIncrement(char section);
// What may be typed at a caret: 0-2 first, 0-3 after a first "2", 0-5 for the tens of minutes and
// seconds, anything elsewhere.
bool TimeValidChar(char key, int caret, const std::string& text);
// The character selected after a value was set: hours (0), minutes (3) or seconds (6).
int TimeSelectionStart(int caret);

// ---- Currency editor ----
// The candidate is the text with the selection replaced by the key: it must be a number with at
// most the given places after the separator (up to an exponent); a lone minus is admitted.
bool CurrencyValidChar(const std::string& text, int selStart, int selLength, char key, int decimalPlaces,
                       char decimalSeparator);
// The validated text: the number clamped (when minimum and maximum differ) in general format;
// false for a text that is no number.
bool CurrencyValidate(const std::string& text, double minValue, double maxValue, char decimalSeparator,
                      std::string& result);

// ---- Check editor ----
// Checked and unchecked by the two texts, ignoring case; anything else is grayed.
TgxCheckState CheckStateOfText(const std::string& text, const std::string& checked, const std::string& unchecked);
// The text a toggle gives: unchecked from a checked text (as the display sees it), else checked.
std::string ToggledCheckText(const std::string& text, const std::string& checked, const std::string& unchecked);

// ---- Date editor ----
// Dates are days since 30 December 1899 (the fraction the time of day).
constexpr double kNoDate = -700000.0;
// -700000 and below is no date.
inline bool IsNoDate(double date) { return date <= kNoDate; }
// The edit mask of a short date format: "dd/MM/yyyy" gives "!99/99/9999;1; ".
std::string DateEditMask(const std::string& shortDateFormat);
// The short date format with single "d" and "M" doubled: "d.M.yy" gives "dd.MM.yy".
std::string DateDisplayFormat(const std::string& shortDateFormat);
// A date in a format of d, dd, M, MM, yy, yyyy and literals (quoted literals kept as they are).
std::string FormatDate(double date, const std::string& format);
double EncodeDate(int year, int month, int day);
void DecodeDate(double date, int& year, int& month, int& day);
int DaysInMonth(int year, int month);
// The month list scrolls while the mouse is held above or below it: the farther away, the faster.
// Level 1 to 4 for a distance in pixels (distance / 12 + 1, at most 4), and the interval of a level
// in milliseconds (500, 250, 100, 50).
int MonthScrollLevel(int distance);
int MonthScrollInterval(int level);
// The first day of the month delta months from a month's first day.
double AddMonthsTo(double firstOfMonth, int delta);

// ---- Hyperlink editor ----
// May the shell open this text as a link: an http://, https:// or mailto: address (any letter
// case, blanks around trimmed) without control characters. Anything else (files, programs, other
// schemes) is never handed to the shell.
bool IsOpenableLink(const std::string& text);
