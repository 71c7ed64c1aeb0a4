/*
 * Holds the computations behind the desktop helpers: the 20-byte form placement value, fitting a
 * stored placement into the work area, the default placement, the DPI class, quoting a command
 * line and the XOR scramble. Nothing here calls the system, so each result follows from the
 * arguments alone.
 */
#include "core/SysHelpers.h"

#include <algorithm>

std::vector<uint8_t> EncodeFormData(const TFormPlacementData& data) {
  std::vector<uint8_t> bytes;
  bytes.reserve(kFormDataSize);
  // Writes the fields in this order, each low byte first. A Width of 800 (0x320) becomes 20 03 00
  // 00, and a Left of -1 becomes FF FF FF FF.
  for (int v : {data.Left, data.Top, data.Width, data.Height, data.WindowState}) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  return bytes;
}

bool DecodeFormData(const std::vector<uint8_t>& bytes, TFormPlacementData& data) {
  if (bytes.size() != kFormDataSize) return false;
  int fields[5];
  for (int f = 0; f < 5; ++f) {
    uint32_t u = 0;
    // Rebuilds the little-endian word; casting it back to int restores negative coordinates.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(bytes[f * 4 + i]) << (8 * i);
    fields[f] = static_cast<int>(u);
  }
  data = {fields[0], fields[1], fields[2], fields[3], fields[4]};
  return true;
}

TScreenRect FitFormPlacement(const TFormPlacementData& stored, const TScreenRect& area, bool multiMonitor,
                             const TScreenRect& monitor) {
  int left = std::max(stored.Left, area.Left);
  int top = std::max(stored.Top, area.Top);
  int width = stored.Width, height = stored.Height;
  // Only a size larger than the area shrinks, leaving a margin: in an area 1000 wide, a stored
  // width of 1200 becomes 990.
  if (width > area.Width()) width = area.Width() - 10;
  if (height > area.Height()) height = area.Height() - 28;
  // Against the area's edges, not its size: the area need not start at 0 (a taskbar on the left or
  // at the top). Sums in 64 bits: a damaged value may lie near the end of the int range.
  using Wide = long long;
  if (Wide{left} + width > area.Right) left = area.Right - width;
  if (Wide{top} + height > area.Bottom) top = area.Bottom - height;
  // A maximized window skips this step. A window straddling the monitor's left or right edge moves
  // to that monitor's left edge: on a monitor spanning 0 to 1920, a window at 1800 that is 400
  // wide crosses 1920, so left becomes 0.
  if (multiMonitor && stored.WindowState != 2) {
    bool crossesRight = monitor.Right > left && monitor.Right < Wide{left} + width;
    bool crossesLeft = monitor.Left > left && monitor.Left < Wide{left} + width;
    if (crossesRight || crossesLeft) left = monitor.Left;
  }
  return {left, top, left + width, top + height};
}

TScreenRect DefaultFormPlacement(bool resizable, int width, int height, const TScreenRect& area,
                                 const TScreenRect& monitor) {
  if (!resizable) {
    int left = monitor.Left + monitor.Width() / 2 - width / 2;
    int top = monitor.Top + monitor.Height() / 2 - height / 2;
    return {left, top, left + width, top + height};
  }
  // An area 1024 wide gives 760 by 520 at left = area.Left + 512 - 380, that is, 132 past the
  // area's left edge.
  bool large = area.Width() > 640;
  int w = large ? 760 : 600, h = large ? 520 : 400;
  int left = area.Left + area.Width() / 2 - w / 2;
  int top = area.Top + area.Height() / 2 - h / 2;
  return {left, top, left + w, top + h};
}

int DpiClass(int pixelsPerInch) {
  if (pixelsPerInch == 96) return 0;
  if (pixelsPerInch == 120) return 1;
  return 2;
}

std::string BuildCommandLine(const std::string& program, const std::string& parameters) {
  std::string path = program;
  // Drops one pair of outer quotes. Any quote left in the path gives an empty line, so the quotes
  // added below always enclose the whole path.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.empty() || path.find('"') != std::string::npos) return {};
  std::string line = "\"" + path + "\"";
  if (!parameters.empty()) line += " " + parameters;
  return line;
}

std::string ScrambleText(const std::string& source, const std::string& key) {
  std::string dest = source;
  if (key.empty() || source.empty()) return dest;
  // j walks the key from its end and wraps: key "ab" over "xyz" uses b, a, b.
  size_t j = key.size();
  for (size_t i = 0; i < source.size(); ++i) {
    if (j == 0) j = key.size();
    // A byte equal to its key byte is kept as it is, so no output byte is ever zero.
    if (key[j - 1] != source[i]) dest[i] = static_cast<char>(key[j - 1] ^ source[i]);
    --j;
  }
  return dest;
}
