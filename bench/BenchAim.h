// The line every benchmark prints for a speed figure that has an aim, in one form across them all so
// that the native run and the Windows run can be read side by side (and found with grep "^aim "):
//
//   aim  <figure>                 <value> <unit>  aim >= <aim> <unit>  met|MISSED  <x of aim>  [vs <anchor> <ratio>]
//
// "x of aim" and the ratio to the anchor are speed ratios: at least 1 is as fast as the aim (the
// anchor) or faster, whether the figure is a rate (higher is better) or a time (lower is better).
//
// Anchors (the figures of other programs) are measured on this machine on the same input and pattern
// as ours: with --anchor-jobs DIR a benchmark writes its inputs into DIR and lists in DIR/jobs.tsv
// what the anchors' script (bench/anchors) is to time, then exits; tools/run-bench.sh runs that script
// and hands its figures to the benchmark in the environment variable MV_BENCH_ANCHORS
// ("key=value key=value ..."). A figure not measured is left out of the line.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The anchor measured for key, 0 when none was.
inline double MeasuredAnchor(const std::string& key) {
  const char* all = std::getenv("MV_BENCH_ANCHORS");
  if (!all) return 0;
  const std::string list = std::string(" ") + all + " ";
  const size_t at = list.find(" " + key + "=");
  return at == std::string::npos ? 0 : std::atof(list.c_str() + at + key.size() + 2);
}

// The jobs of the anchors' script; Asked() when the benchmark was started with --anchor-jobs DIR.
class TAnchorJobs {
public:
  TAnchorJobs(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
      if (std::strcmp(argv[i], "--anchor-jobs") == 0) dir_ = argv[i + 1];
    if (!dir_.empty()) jobs_ = std::fopen((dir_ + "/jobs.tsv").c_str(), "ab");
  }
  ~TAnchorJobs() {
    if (jobs_) std::fclose(jobs_);
  }
  TAnchorJobs(const TAnchorJobs&) = delete;
  TAnchorJobs& operator=(const TAnchorJobs&) = delete;
  bool Asked() const { return jobs_ != nullptr; }
  // Writes an input into the folder once; its name for the jobs.
  std::string Input(const std::string& name, const std::string& text) {
    if (FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return name;
  }
  // One figure to measure: key (as MeasuredAnchor reads it), kind (bench/anchors/anchors.mjs says
  // which there are), the input's name, the pattern, "i" for any case, and what a kind needs besides.
  void Add(const std::string& key, const char* kind, const std::string& input, const std::string& pattern,
           bool anyCase = false, const std::string& extra = "") {
    if (jobs_)
      std::fprintf(jobs_, "%s\t%s\t%s\t%s\t%s\t%s\n", key.c_str(), kind, input.c_str(), pattern.c_str(),
                   anyCase ? "i" : "", extra.c_str());
  }

private:
  std::string dir_;
  FILE* jobs_ = nullptr;
};
