// Matching declaration values against the built-in value types of the style definitions, expanded
// the way the validator expands them, with our engine and with std::regex on the same patterns and
// values. Prints the time of each and the ratio (median of several rounds).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/RegexObj.h"

namespace {

// Each entry pairs a type name with its pattern, which may name other types; Expand resolves those
// names textually, so a name must never appear inside its own expansion or the replacing loop
// would not end.
const std::pair<const char*, const char*> kTypes[] = {
    {"<units>", "(pt|in|pc|mm|cm|px|em|ex)"},
    {"<length>", "(<number><units>)|0"},
    {"<number>", "[\\+\\-]?[\\.]?[0-9]+[\\.]?[0-9]*"},
    {"<percentage>", "<number>\\%"},
    {"<generic-family>", "(serif|sans\\-serif|cursive|fantasy|monospace)"},
    {"<family-name>", "<string>|[a-zA-Z]+[a-zA-Z0-9_\\-]*"},
    {"<font-family>", "(<family-name>\\s*(\\,\\s*<family-name>\\s*)*)"},
    {"<absolute-size>", "(xx\\-small|x\\-small|small|medium|large|x\\-large|xx\\-large)"},
    {"<relative-size>", "(larger|smaller)"},
    {"<integer>", "[\\+\\-]?[0-9]+"},
    {"<identifier>", "[a-zA-Z0-9_\\-]+"},
    {"<string>", "\\\"[^\\\"]*\\\"|'[^']*'"},
    {"<uri>", "[Uu][Rr][Ll]\\([^\\)]*\\)"},
    {"<url>", "<uri>"},
    {"<rgb-percentage>", "[Rr][Gg][Bb]\\(<percentage>\\s*,\\s*<percentage>\\s*,\\s*<percentage>\\s*\\)"},
    {"<rgb-integer>", "[Rr][Gg][Bb]\\(<integer>\\s*,\\s*<integer>\\s*,\\s*<integer>\\s*\\)"},
    {"<rgbcolor>", "<rgb-percentage>|<rgb-integer>"},
    {"<hexcolor>", "#([0-9a-fA-F]{6})|#([0-9a-fA-F]{3})"},
    {"<shape>", "[Rr][Ee][Cc][Tt]\\([^\\)]+\\)"},
    {"<attr>", "[Aa][Tt][Tt][Rr]\\([^\\)]+\\)"},
    {"<angle>", "<number>(deg|grad|rad)"},
    {"<time>", "<number>(ms|s)"},
    {"<frequency>", "<number>(hz|khz)"},
    {"<generic-voice>", "(male|female|child)"},
    {"<specific-voice>", "<identifier>|<string>"},
    {"<counter-name>", "[a-zA-Z0-9_\\-]+"},
    {"<counter>", "[Cc][Oo][Uu][Nn][Tt][Ee][Rr]\\([^\\)]+\\)"},
    {"<cursor-type>",
     "auto|crosshair|default|pointer|move|e\\-resize|ne\\-resize|nw\\-resize|n\\-resize|se\\-resize|"
     "sw\\-resize|s\\-resize|w\\-resize|text|wait|help"},
    {"<system-font>", "(caption|icon|menu|message\\-box|small\\-caption|status\\-bar)"},
};

// Every <name> replaced by that type's pattern, as the validator does, until none is left.
std::string Expand(std::string p) {
  // Twenty rounds bound the nesting depth. For example, "<number>\\%" becomes the number pattern
  // followed by "\\%" in round one, and round two finds no name left and stops.
  for (int round = 0; round < 20; ++round) {
    bool changed = false;
    // A name replaced earlier in a round can bring in a later name, which the same round then
    // replaces. "<family-name>" brings in "<string>", which comes later in the table.
    for (const auto& [name, pattern] : kTypes) {
      size_t at;
      // The search restarts at 0 after each replacement, so a name that appears several times is
      // replaced everywhere.
      while ((at = p.find(name)) != std::string::npos) {
        p.replace(at, std::string(name).size(), pattern);
        changed = true;
      }
    }
    if (!changed) break;
  }
  return p;
}

// The same pattern in ECMAScript syntax (the subset the types use).
std::string ToEcma(const std::string& p) {
  auto escapeValue = [](char c) -> char {
    switch (c) {
      case 'n': return '\r';
      case 'r': return '\n';
      case 't': return '\t';
      default: return c;
    }
  };
  auto lit = [](char c, bool inClass) {
    const char* special = inClass ? "]\\^-" : "^$\\.*+?()[]{}|/";
    std::string s;
    if (std::strchr(special, c)) s += '\\';
    s += c;
    return s;
  };
  std::string out;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // The class escapes \s, \S, \d, \D, \w and \W pass through unchanged. Any other escaped
    // character becomes a literal, escaped again only where ECMAScript treats it as special: "\\%"
    // becomes "%", while "\\(" stays "\\(".
    if (c == '\\' && i + 1 < p.size()) {
      char e = p[++i];
      if (std::strchr("sSdDwW", e)) out += std::string("\\") + e;
      else out += lit(escapeValue(e), false);
    } else if (c == '"') {
      while (++i < p.size() && p[i] != '"') out += lit(p[i] == '\\' ? escapeValue(p[++i]) : p[i], false);
    } else if (c == '[') {
      out += '[';
      if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
      while (++i < p.size() && p[i] != ']') {
        // Inside a class only "]", "\\", "^" and "-" are escaped, so "[^\\)]" becomes "[^)]" and
        // "\\-" stays "\\-". Unescaped characters are copied as they are.
        if (p[i] == '\\') out += lit(escapeValue(p[++i]), true);
        else out += p[i];
      }
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// Builds 55 base values over 60 rounds, giving 3,300 strings. Some of them are varied so that the
// two engines see both lengthened matches and near misses.
std::vector<std::string> Values() {
  const char* base[] = {
      "12px", "-1.5em", "0", "100%", ".5in", "+3pt", "12", "1e3", "px", "10pxx",
      "#fff", "#a1b2c3", "#ggg", "#abcd", "rgb(1, 2, 3)", "RGB(10%,20%, 30%)", "rgb(1,2)",
      "url(images/back.gif)", "URL(\"a b.png\")", "url(", "Arial", "\"Times New Roman\"",
      "Arial, Helvetica, sans-serif", "'Courier New', monospace", "sans-serif", "serif",
      "x-small", "xx-large", "larger", "bold", "italic", "pointer", "ne-resize", "crosshair",
      "rect(0 10px 20px 0)", "attr(title)", "counter(item)", "45deg", "1.2rad", "200ms", "3s",
      "440hz", "1khz", "female", "status-bar", "message-box", "inherit", "none", "auto",
      "transparent", "my_ident-2", "-moz-box", "\"quoted text\"", "'single'", "1px solid red",
  };
  std::vector<std::string> v;
  for (int round = 0; round < 60; ++round)
    for (const char* b : base) {
      std::string s = b;
      // In rounds where round % 3 == 1, values that start with a digit get the round number in
      // front. In round 7, "12px" becomes "712px", and the next line then makes it "712pxx"
      // because 7 % 5 == 2 and 7 is odd.
      if (round % 3 == 1 && !s.empty() && s[0] >= '0' && s[0] <= '9') s = std::to_string(round) + s;
      if (round % 5 == 2) s += round % 2 ? "x" : "";
      v.push_back(s);
    }
  return v;
}

// Takes a copy because it sorts. With the 7 rounds used here, index 3 is the true median. An empty
// vector must not be passed.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  // ours[t] and theirs[t] are built from the same kTypes[t], so one index t names the type in the
  // disagreement report.
  std::vector<std::unique_ptr<TkqRegexObj>> ours;
  std::vector<std::regex> theirs;
  for (const auto& [name, pattern] : kTypes) {
    const std::string expanded = Expand(pattern);
    ours.push_back(CreateRegexObj(expanded, roDefault));
    theirs.emplace_back(ToEcma(expanded), std::regex::ECMAScript | std::regex::optimize);
  }
  const std::vector<std::string> values = Values();

  // Agreement is checked before any timing. Every disagreement is counted, but only the first five
  // are printed.
  int disagreements = 0;
  long oursMatches = 0;
  for (size_t t = 0; t < ours.size(); ++t)
    for (const std::string& v : values) {
      const bool a = ours[t]->MatchWhole(v), b = std::regex_match(v, theirs[t]);
      oursMatches += a;
      if (a != b && ++disagreements <= 5)
        std::printf("disagree: %s on \"%s\": ours %d, std::regex %d\n", kTypes[t].first, v.c_str(), a, b);
    }

  using Clock = std::chrono::steady_clock;
  std::vector<double> tOurs, tStd;
  // Every timed result is added into sink and printed as the checksum, so the timed matching
  // produces a value that the program uses.
  long sink = 0;
  // Each round times our engine and then std::regex back to back over all 29 types and 3,300
  // values, which is 95,700 whole matches each. Taking the median of 7 rounds damps one-off slow
  // rounds.
  for (int round = 0; round < 7; ++round) {
    auto t0 = Clock::now();
    for (auto& re : ours)
      for (const std::string& v : values) sink += re->MatchWhole(v);
    auto t1 = Clock::now();
    for (auto& re : theirs)
      for (const std::string& v : values) sink += std::regex_match(v, re);
    auto t2 = Clock::now();
    tOurs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    tStd.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  const double mo = Median(tOurs), ms = Median(tStd);
  std::printf("%zu types x %zu values, %ld whole matches, %d disagreements (checksum %ld)\n",
              ours.size(), values.size(), oursMatches, disagreements, sink);
  std::printf("ours: %.2f ms   std::regex: %.2f ms   (median of %zu rounds)\n", mo, ms, tOurs.size());
  // A ratio above 1 means our engine took less time than std::regex.
  std::printf("ratio std::regex / ours: %.1f\n", ms / mo);
  return 0;
}
