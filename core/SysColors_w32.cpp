/*
 * Windows build: a system colour's low byte is the GetSysColor index; other colours pass through
 * unchanged.
 */
#include <windows.h>

#include "core/SysColors.h"

TColor ResolveSysColor(TColor color) {
  if (!IsSystemColor(color)) return color;
  return static_cast<TColor>(GetSysColor(static_cast<int>(static_cast<unsigned>(color) & 0xFF)));
}
