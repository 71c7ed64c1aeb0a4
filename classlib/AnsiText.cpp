#include "classlib/AnsiText.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::string ToAnsi(std::wstring_view w) {
  if (w.empty()) return {};
#ifdef _WIN32
  const int chars = static_cast<int>(w.size());
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), chars, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.data(), chars, out.data(), n, nullptr, nullptr);
  return out;
#else
  std::string out;
  for (wchar_t c : w) out += c >= 0 && c < 256 ? static_cast<char>(c) : '?';
  return out;
#endif
}
