// Without windows there is nothing to start: no cursors, clipboard formats or OLE. The Windows build
// starts them (MemoUnit_w32.cpp).
#include "editor/MemoUnit.h"

#ifndef _WIN32
const TSourceMemoUnit& SourceMemoUnit() {
  static const TSourceMemoUnit unit;
  return unit;
}
#endif
