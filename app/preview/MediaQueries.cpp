/*
 * Judges an "@media" query list against the fixed screen the preview stands for.
 * MediaQueryListMatches tokenizes the whole list once with MqTokens, splits the tokens at commas
 * outside brackets, and gives each query to a fresh TMqParser. The parser walks its tokens with a
 * cursor, evaluating conditions in three-valued logic, and asks TMqFeatures for each feature's
 * value: width and height come from TMediaEnvironment, every other feature has a fixed answer. A
 * query that cannot be read, or that ends unknown, does not match; the list matches when any query
 * does.
 */
#include "app/preview/MediaQueries.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

namespace preview {

namespace {

// A condition is true, false or unknown (a feature the engine does not know, a test it cannot
// read); unknown is false where the query ends, but "not" of it stays unknown.
enum class TMqValue { mvFalse, mvTrue, mvUnknown };

// Unknown stays unknown, so "not (some-unknown-feature)" cannot turn into a match.
TMqValue MqNot(TMqValue v) {
  return v == TMqValue::mvUnknown ? v : v == TMqValue::mvTrue ? TMqValue::mvFalse : TMqValue::mvTrue;
}
// False wins over unknown: false and unknown is false, while true and unknown stays unknown.
TMqValue MqAnd(TMqValue a, TMqValue b) {
  if (a == TMqValue::mvFalse || b == TMqValue::mvFalse) return TMqValue::mvFalse;
  return a == TMqValue::mvTrue && b == TMqValue::mvTrue ? TMqValue::mvTrue : TMqValue::mvUnknown;
}
// True wins over unknown: true or unknown is true, while false or unknown stays unknown.
TMqValue MqOr(TMqValue a, TMqValue b) {
  if (a == TMqValue::mvTrue || b == TMqValue::mvTrue) return TMqValue::mvTrue;
  return a == TMqValue::mvFalse && b == TMqValue::mvFalse ? TMqValue::mvFalse : TMqValue::mvUnknown;
}
TMqValue MqOf(bool b) { return b ? TMqValue::mvTrue : TMqValue::mvFalse; }

// Number is set only for tkNumber tokens; every other kind leaves it 0.
struct TMqToken {
  enum TKind { tkIdent, tkFunction, tkNumber, tkOpen, tkClose, tkComma, tkColon, tkSlash, tkCompare, tkOther } Kind;
  std::string Text;  // lower-case: the name, the unit of a number, the comparison ("<", "<=", ">", ">=", "=")
  double Number = 0;
};

bool MqNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

// Never fails: any character it does not recognize becomes a one-character tkOther token, which
// the parser later refuses. Names and units are lower-cased here, so the parser compares plain
// lower-case text.
std::vector<TMqToken> MqTokens(std::string_view s) {
  std::vector<TMqToken> out;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    // A sign or a dot starts a number only when a digit follows (or, after a sign, a dot), so
    // "-webkit-min-width" is read as a name and "-0.5" as a number.
    const bool numberStart = std::isdigit(static_cast<unsigned char>(c)) ||
                             (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) ||
                             ((c == '+' || c == '-') && i + 1 < s.size() &&
                              (std::isdigit(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '.'));
    if (numberStart) {
      size_t j = i + 1;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      // Digits and dots are taken greedily, but strtod reads only what forms a number: "1.2.3"
      // gives 1.2 and the rest is dropped. Letters or "%" after it become the unit, so "600px"
      // gives Number 600 with Text "px".
      TMqToken t{TMqToken::tkNumber, {}, std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr)};
      while (j < s.size() && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '%'))
        t.Text += static_cast<char>(std::tolower(static_cast<unsigned char>(s[j++])));
      out.push_back(std::move(t));
      i = j;
    } else if (MqNameChar(c)) {
      size_t j = i;
      std::string name;
      while (j < s.size() && MqNameChar(s[j])) name += static_cast<char>(std::tolower(static_cast<unsigned char>(s[j++])));
      // A name right before "(" is a function ("selector(", "calc("), not a keyword.
      out.push_back({j < s.size() && s[j] == '(' ? TMqToken::tkFunction : TMqToken::tkIdent, std::move(name)});
      // The "(" is consumed with the function name, so both the parser and the comma split count a
      // function token as an opening bracket.
      if (j < s.size() && s[j] == '(') ++j;
      i = j;
    } else if (c == '<' || c == '>' || c == '=') {
      std::string op(1, c);
      // Only "<" and ">" can take a following "="; "==" becomes two "=" tokens, and Feature then
      // refuses the pair.
      if (c != '=' && i + 1 < s.size() && s[i + 1] == '=') op += '=';
      out.push_back({TMqToken::tkCompare, op});
      i += op.size();
    } else {
      TMqToken::TKind kind = c == '(' ? TMqToken::tkOpen : c == ')' ? TMqToken::tkClose : c == ',' ? TMqToken::tkComma
                           : c == ':' ? TMqToken::tkColon : c == '/' ? TMqToken::tkSlash : TMqToken::tkOther;
      out.push_back({kind, std::string(1, c)});
      ++i;
    }
  }
  return out;
}

// What the preview is: a screen of the view's size, light, with a fine pointer that hovers, 96 dpi,
// 8 bits a colour, no scripts.
class TMqFeatures {
public:
  // Holds the environment by reference, so the environment must outlive this object.
  explicit TMqFeatures(const TMediaEnvironment& env) : env_(env) {}

  enum TKind { fkUnknown, fkLength, fkRatio, fkResolution, fkInteger, fkWord };

  static TKind KindOf(const std::string& name) {
    if (name == "width" || name == "height" || name == "device-width" || name == "device-height") return fkLength;
    if (name == "aspect-ratio" || name == "device-aspect-ratio") return fkRatio;
    if (name == "resolution") return fkResolution;
    if (name == "color" || name == "color-index" || name == "monochrome" || name == "grid" ||
        name == "device-pixel-ratio")
      return fkInteger;
    // The discrete features are found through the word table; no environment is needed just to
    // learn that a name is one of them.
    return WordOf(name, {}) ? fkWord : fkUnknown;
  }

  // A feature of the range kinds as a number (pixels, width / height, dots per pixel, a count).
  double Number(const std::string& name) const {
    if (name == "width" || name == "device-width") return env_.Width;
    if (name == "height" || name == "device-height") return env_.Height;
    // With the default 1024 x 768 view this gives 1.333...; a height of 0 gives 0 rather than
    // dividing by zero.
    if (name == "aspect-ratio" || name == "device-aspect-ratio") return env_.Height > 0 ? double(env_.Width) / env_.Height : 0;
    // One dot per pixel, i.e. 96 dpi, to match the units ValueOf converts to.
    if (name == "resolution" || name == "device-pixel-ratio") return 1;
    if (name == "color") return 8;
    return 0;  // color-index, monochrome, grid
  }

  // The value of a discrete feature; false when the feature is not one.
  static bool WordOf(const std::string& name, const TMediaEnvironment* env, std::string* value = nullptr) {
    static const char* const kWords[][2] = {
        {"prefers-color-scheme", "light"},  {"prefers-reduced-motion", "no-preference"},
        {"prefers-contrast", "no-preference"}, {"prefers-reduced-transparency", "no-preference"},
        {"prefers-reduced-data", "no-preference"}, {"forced-colors", "none"}, {"inverted-colors", "none"},
        {"hover", "hover"}, {"any-hover", "hover"}, {"pointer", "fine"}, {"any-pointer", "fine"},
        {"update", "fast"}, {"overflow-block", "scroll"}, {"overflow-inline", "scroll"}, {"color-gamut", "srgb"},
        {"dynamic-range", "standard"}, {"video-dynamic-range", "standard"}, {"display-mode", "browser"},
        {"scripting", "none"}, {"orientation", ""},
    };
    for (const auto& w : kWords) {
      if (name != w[0]) continue;
      // Orientation has no fixed word: it is "landscape" only when the width exceeds the height,
      // so a square view, or no environment, gives "portrait".
      if (value) *value = name == "orientation" ? (env && env->Width > env->Height ? "landscape" : "portrait") : w[1];
      return true;
    }
    return false;
  }

  bool BooleanOf(const std::string& name) const {
    std::string word;
    // In a boolean context the words "none" and "no-preference" are false: "(hover)" is true and
    // "(scripting)" is false. For a range feature any nonzero number is true, so "(color)" is true
    // (8) and "(grid)" is false.
    if (WordOf(name, &env_, &word)) return word != "none" && word != "no-preference";
    return Number(name) != 0;
  }

  std::string Word(const std::string& name) const {
    std::string word;
    WordOf(name, &env_, &word);
    return word;
  }

private:
  const TMediaEnvironment& env_;
};

class TMqParser {
public:
  // Keeps a reference to the tokens, and pos_ and failed_ are never reset, so each parser judges
  // exactly one query.
  TMqParser(const std::vector<TMqToken>& tokens, const TMediaEnvironment& env) : t_(tokens), features_(env) {}

  // One query of a list; false for one that cannot be read.
  bool Query() {
    // An empty query, such as the one a trailing comma leaves, matches nothing.
    if (t_.empty()) return false;
    bool negate = false;
    // "not" and "only" prefix a media type only when an identifier follows; "not (width)" is left
    // for Condition.
    if (IsIdent(0, "not") && Is(1, TMqToken::tkIdent)) negate = true, ++pos_;
    else if (IsIdent(0, "only") && Is(1, TMqToken::tkIdent)) ++pos_;
    if (Is(0, TMqToken::tkIdent) && !IsIdent(0, "not")) {
      const std::string type = t_[pos_++].Text;
      if (type == "and" || type == "or" || type == "only" || type == "layer") return false;
      // Only "all" and "screen" are this medium: "print and (min-width: 0)" is false whatever its
      // condition gives, because false wins in MqAnd.
      TMqValue v = MqOf(type == "all" || type == "screen");
      if (pos_ < t_.size()) {
        if (!IsIdent(0, "and")) return false;
        ++pos_;
        v = MqAnd(v, Condition(false));
      }
      // An unknown result does not match even under "not": "not screen and (foo: 1)" is unknown
      // and so false.
      if (failed_ || pos_ != t_.size() || v == TMqValue::mvUnknown) return false;
      return (v == TMqValue::mvTrue) != negate;
    }
    if (negate) return false;
    const TMqValue v = Condition(true);
    // A condition with no media type must come out definitely true; unknown here means no match.
    return !failed_ && pos_ == t_.size() && v == TMqValue::mvTrue;
  }

private:
  bool Is(size_t ahead, TMqToken::TKind kind) const { return pos_ + ahead < t_.size() && t_[pos_ + ahead].Kind == kind; }
  bool IsIdent(size_t ahead, const char* name) const { return Is(ahead, TMqToken::tkIdent) && t_[pos_ + ahead].Text == name; }

  // Sets failed_, which the loops check and which makes Query answer false whatever value comes
  // back.
  TMqValue Fail() {
    failed_ = true;
    return TMqValue::mvUnknown;
  }

  // "not (a)", "(a) and (b) and ...", "(a) or (b) or ..." (or only where allowed).
  TMqValue Condition(bool allowOr) {
    if (IsIdent(0, "not")) {
      ++pos_;
      return MqNot(InParens());
    }
    TMqValue v = InParens();
    if (IsIdent(0, "and")) {
      while (!failed_ && IsIdent(0, "and")) ++pos_, v = MqAnd(v, InParens());
    } else if (IsIdent(0, "or")) {
      if (!allowOr) return Fail();
      while (!failed_ && IsIdent(0, "or")) ++pos_, v = MqOr(v, InParens());
    }
    // "and" and "or" are not mixed without brackets.
    if (IsIdent(0, "and") || IsIdent(0, "or")) return Fail();
    return v;
  }

  TMqValue InParens() {
    // A function such as "selector(...)" is skipped up to its closing bracket and counts as
    // unknown.
    if (Is(0, TMqToken::tkFunction)) return Enclosed(pos_++);  // general enclosed: unknown
    if (!Is(0, TMqToken::tkOpen)) return Fail();
    ++pos_;
    // A bracket that opens another bracket or "not" holds a nested condition, in which "or" is
    // allowed.
    if (Is(0, TMqToken::tkOpen) || IsIdent(0, "not")) {
      const TMqValue v = Condition(true);
      if (!Is(0, TMqToken::tkClose)) return Fail();
      ++pos_;
      return v;
    }
    const size_t from = pos_;
    // Enclosed starts from the "(" at from - 1 and leaves pos_ just after its matching ")", so the
    // tokens between the brackets run from from to pos_ - 1.
    const TMqValue skipped = Enclosed(from - 1);
    if (failed_) return skipped;
    // The tokens between the brackets.
    return Feature(std::vector<TMqToken>(t_.begin() + static_cast<std::ptrdiff_t>(from), t_.begin() + static_cast<std::ptrdiff_t>(pos_ - 1)));
  }

  // Moves past the closing bracket of an opening one (at open); unknown.
  TMqValue Enclosed(size_t open) {
    // Function tokens raise the depth too, since they already swallowed their "("; running out of
    // tokens before depth 0 is a failure.
    int depth = 1;
    pos_ = open + 1;
    for (; pos_ < t_.size(); ++pos_) {
      if (t_[pos_].Kind == TMqToken::tkOpen || t_[pos_].Kind == TMqToken::tkFunction) ++depth;
      else if (t_[pos_].Kind == TMqToken::tkClose && --depth == 0) break;
    }
    if (pos_ >= t_.size()) return Fail();
    ++pos_;
    return TMqValue::mvUnknown;
  }

  // A value of a feature's kind as a number; false when it is not one.
  static bool ValueOf(const std::vector<TMqToken>& v, TMqFeatures::TKind kind, double& out) {
    if (v.empty() || v[0].Kind != TMqToken::tkNumber) return false;
    const double n = v[0].Number;
    const std::string& unit = v[0].Text;
    if (kind == TMqFeatures::fkRatio) {
      if (!unit.empty()) return false;
      if (v.size() == 1) return out = n, true;
      // A ratio takes either one bare number or exactly number, slash, number, with no units and a
      // nonzero divisor.
      if (v.size() != 3 || v[1].Kind != TMqToken::tkSlash || v[2].Kind != TMqToken::tkNumber || !v[2].Text.empty() || v[2].Number == 0)
        return false;
      out = n / v[2].Number;
      return true;
    }
    if (v.size() != 1) return false;
    if (kind == TMqFeatures::fkInteger) return unit.empty() ? (out = n, true) : false;
    if (kind == TMqFeatures::fkResolution) {
      if (unit == "dppx" || unit == "x") out = n;
      else if (unit == "dpi") out = n / 96;
      else if (unit == "dpcm") out = n * 2.54 / 96;
      else return false;
      return true;
    }
    static const struct {
      const char* Unit;
      double Px;
    } kUnits[] = {{"px", 1}, {"em", 16}, {"rem", 16}, {"ex", 8}, {"ch", 8}, {"in", 96}, {"cm", 96 / 2.54},
                  {"mm", 96 / 25.4}, {"q", 96 / 101.6}, {"pt", 96.0 / 72}, {"pc", 16}};
    // A length without a unit is accepted only when it is 0.
    if (unit.empty()) return n == 0 ? (out = 0, true) : false;
    for (const auto& u : kUnits)
      if (unit == u.Unit) return out = n * u.Px, true;
    return false;
  }

  static bool Compare(double a, const std::string& op, double b) {
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    // Anything other than the four orderings, in practice "=", is compared for equality.
    return a == b;
  }

  TMqValue Feature(const std::vector<TMqToken>& f) const {
    if (f.empty()) return TMqValue::mvUnknown;
    // "(name)": the feature in a boolean context.
    if (f.size() == 1) {
      // "(width)" is true here, since the width is not 0; a name the engine does not know is
      // unknown rather than false.
      if (f[0].Kind != TMqToken::tkIdent || TMqFeatures::KindOf(f[0].Text) == TMqFeatures::fkUnknown) return TMqValue::mvUnknown;
      return MqOf(features_.BooleanOf(f[0].Text));
    }
    // "(name: value)", with min- and max- for the range kinds.
    if (f[0].Kind == TMqToken::tkIdent && f[1].Kind == TMqToken::tkColon) {
      std::string name = f[0].Text;
      // The "-webkit-" prefix is removed before "min-"/"max-", so "-webkit-min-device-pixel-ratio:
      // 2" becomes the test 1 >= 2, which is false.
      if (name.rfind("-webkit-", 0) == 0) name.erase(0, 8);
      std::string op = "=";
      if (name.rfind("min-", 0) == 0) name.erase(0, 4), op = ">=";
      else if (name.rfind("max-", 0) == 0) name.erase(0, 4), op = "<=";
      const TMqFeatures::TKind kind = TMqFeatures::KindOf(name);
      const std::vector<TMqToken> value(f.begin() + 2, f.end());
      if (kind == TMqFeatures::fkUnknown) return TMqValue::mvUnknown;
      if (kind == TMqFeatures::fkWord) {
        // A discrete feature allows only plain equality with a single word: "(min-hover: hover)"
        // or "(pointer: fine coarse)" is unknown.
        if (op != "=" || value.size() != 1 || value[0].Kind != TMqToken::tkIdent) return TMqValue::mvUnknown;
        return MqOf(features_.Word(name) == value[0].Text);
      }
      double n = 0;
      if (!ValueOf(value, kind, n)) return TMqValue::mvUnknown;
      return MqOf(Compare(features_.Number(name), op, n));
    }
    // Ranges: "(width >= 600px)", "(600px < width)", "(400px <= width <= 700px)".
    size_t nameAt = f.size();
    for (size_t k = 0; k < f.size(); ++k)
      if (f[k].Kind == TMqToken::tkIdent) {
        nameAt = k;
        break;
      }
    if (nameAt == f.size()) return TMqValue::mvUnknown;
    const std::string& name = f[nameAt].Text;
    const TMqFeatures::TKind kind = TMqFeatures::KindOf(name);
    if (kind == TMqFeatures::fkUnknown || kind == TMqFeatures::fkWord) return TMqValue::mvUnknown;
    const double actual = features_.Number(name);
    bool result = true;
    unsigned directions = 0;  // 1: "<" or "<=" seen, 2: ">" or ">="
    // valueFirst puts the value on the left of the comparison: "600px < width" tests 600 < 1024,
    // which is true with the default view.
    auto side = [&](size_t valueFrom, size_t valueTo, const TMqToken& op, bool valueFirst) {
      if (op.Kind != TMqToken::tkCompare) return false;
      double n = 0;
      if (!ValueOf(std::vector<TMqToken>(f.begin() + static_cast<std::ptrdiff_t>(valueFrom), f.begin() + static_cast<std::ptrdiff_t>(valueTo)), kind, n))
        return false;
      directions |= op.Text[0] == '<' ? 1u : op.Text[0] == '>' ? 2u : 0u;
      result = result && (valueFirst ? Compare(n, op.Text, actual) : Compare(actual, op.Text, n));
      return true;
    };
    if (nameAt == 0) {
      if (!side(2, f.size(), f[1], false)) return TMqValue::mvUnknown;
    } else {
      if (nameAt < 2 || !side(0, nameAt - 1, f[nameAt - 1], true)) return TMqValue::mvUnknown;
      if (nameAt + 1 < f.size()) {
        // A double range needs tokens after the second comparison and may not use "=" on either
        // side.
        if (nameAt + 2 >= f.size() || f[nameAt - 1].Text == "=" || f[nameAt + 1].Text == "=") return TMqValue::mvUnknown;
        if (!side(nameAt + 2, f.size(), f[nameAt + 1], false)) return TMqValue::mvUnknown;
        // Both comparisons point the same way.
        if (directions == 3) return TMqValue::mvUnknown;
      }
    }
    return MqOf(result);
  }

  const std::vector<TMqToken>& t_;
  TMqFeatures features_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

bool MediaQueryListMatches(std::string_view queries, const TMediaEnvironment& env) {
  const std::vector<TMqToken> tokens = MqTokens(queries);
  // An empty or all-blank list has no tokens and matches.
  if (tokens.empty()) return true;
  // The list splits at the commas outside brackets; each query is judged on its own.
  std::vector<TMqToken> one;
  int depth = 0;
  bool any = false;
  auto judge = [&] {
    TMqParser parser(one, env);
    // The query is judged before any is consulted, so every query is parsed even after one has
    // matched.
    any = parser.Query() || any;
    one.clear();
  };
  for (const TMqToken& t : tokens) {
    if (t.Kind == TMqToken::tkOpen || t.Kind == TMqToken::tkFunction) ++depth;
    else if (t.Kind == TMqToken::tkClose && depth > 0) --depth;
    if (t.Kind == TMqToken::tkComma && depth == 0) judge();
    else one.push_back(t);
  }
  // The last query has no comma after it and is judged here; an empty one left by a trailing comma
  // is false and does not affect the others.
  judge();
  return any;
}

}  // namespace preview
