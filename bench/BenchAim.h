// The line every benchmark prints for a speed figure that has an aim, in one form across them all so
// that the native run and the Windows run can be read side by side (and found with grep "^aim "):
//
//   aim  <figure>                 <value> <unit>  aim >= <aim> <unit>  met|MISSED  <x of aim>  [vs <anchor> <ratio>]
//
// "x of aim" and the ratio to the anchor are speed ratios: at least 1 is as fast as the aim (the
// anchor) or faster, whether the figure is a rate (higher is better) or a time (lower is better).
#pragma once
#include <cstdio>
#include <string>

enum class TAimSense { AtLeast, AtMost };

struct TAimAnchor {
  const char* Name = nullptr;  // whose figure it is (V8, CodeMirror 6); none when null
  double Value = 0;            // its figure, in the unit of ours
};

// value / aim for rates, aim / value for times: at least 1 when the aim is met.
inline double AimSpeedRatio(double value, TAimSense sense, double aim) {
  if (sense == TAimSense::AtLeast) return aim > 0 ? value / aim : 0;
  return value > 0 ? aim / value : 0;
}

inline std::string AimLine(const char* figure, double value, const char* unit, TAimSense sense, double aim,
                           TAimAnchor anchor = {}) {
  const bool met = sense == TAimSense::AtLeast ? value >= aim : value <= aim;
  char head[200];
  std::snprintf(head, sizeof head, "aim  %-50s %9.2f %-4s  aim %s %7.2f %-4s  %-6s  x%.2f", figure, value, unit,
                sense == TAimSense::AtLeast ? ">=" : "<=", aim, unit, met ? "met" : "MISSED",
                AimSpeedRatio(value, sense, aim));
  std::string line = head;
  if (anchor.Name) {
    char tail[96];
    std::snprintf(tail, sizeof tail, "  vs %s (%.0f %s) x%.2f", anchor.Name, anchor.Value, unit,
                  AimSpeedRatio(value, sense, anchor.Value));
    line += tail;
  }
  return line;
}

inline void PrintAim(const char* figure, double value, const char* unit, TAimSense sense, double aim,
                     TAimAnchor anchor = {}) {
  std::printf("%s\n", AimLine(figure, value, unit, sense, aim, anchor).c_str());
}
