// What the benchmarks of the program's windows share: the time since a moment, and the source tree's
// folder as Wine names it.
#pragma once
#include <chrono>
#include <string>

namespace bench {

inline double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A Unix path as the program under Wine opens it ("/work/x" is "Z:\work\x").
inline std::string WinPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

}  // namespace bench
