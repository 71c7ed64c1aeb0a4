// Texts of the program's string table, loaded by id, and safe formatting of their placeholders.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// The text of the string-table entry; empty when there is none.
std::string LoadResString(int id);

// One argument of Format: a number or a text.
class FmtArg {
public:
  FmtArg(int v) : value_(static_cast<long long>(v)) {}
  FmtArg(long v) : value_(static_cast<long long>(v)) {}
  FmtArg(long long v) : value_(v) {}
  FmtArg(unsigned v) : value_(static_cast<long long>(v)) {}
  FmtArg(unsigned long v) : value_(static_cast<long long>(v)) {}
  FmtArg(double v) : value_(v) {}
  FmtArg(const char* v) : value_(std::string(v ? v : "")) {}
  FmtArg(std::string v) : value_(std::move(v)) {}
  const std::variant<long long, double, std::string>& value() const { return value_; }

private:
  std::variant<long long, double, std::string> value_;
};

// printf-like formatting that cannot go wrong at run time: %s, %d, %u, %x, %X, %f (with flags
// "-" and "0", a width and, for %f, a precision) and %%. An argument of the other kind is converted;
// a missing argument prints nothing; an unknown directive is copied as it stands.
std::string Format(const std::string& fmt, std::initializer_list<FmtArg> args);

// Format applied to a string-table text.
std::string FmtLoadStr(int id, std::initializer_list<FmtArg> args);

// A text whose only directives are "%s" and "%%", cut up once for a caller that makes it many times
// with other texts in its places: Into gives what Format gives with the same arguments, in place
// (the output's buffer is reused), without converting the arguments. A text with any other
// directive is not Usable: Format makes it.
class TTextTemplate {
public:
  TTextTemplate() = default;
  explicit TTextTemplate(std::string_view fmt);
  bool Usable() const { return usable_; }
  void Into(std::string& out, std::initializer_list<std::string_view> args) const;

private:
  bool usable_ = false;
  // Each piece of plain text, then the argument that follows it (-1: none).
  std::vector<std::pair<std::string, int>> pieces_;
};
