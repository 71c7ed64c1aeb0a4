/*
 * Counts nested modal loops and keeps a menu flag; either makes ModalLoopRunning true.
 */
#include "classlib/ModalLoop.h"

namespace {
int depth_ = 0;
bool menuMode_ = false;
}  // namespace

void BeginModalLoop() { ++depth_; }
void EndModalLoop() {
  if (depth_ > 0) --depth_;
}
void SetMenuModeActive(bool active) { menuMode_ = active; }
bool ModalLoopRunning() { return depth_ > 0 || menuMode_; }
