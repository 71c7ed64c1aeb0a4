// Whether a modal loop of the program runs now: a modal form, a message box, one of the system's
// dialogs, a menu. The loops count themselves here (the primitives that run them, not each dialog),
// so that code reached from inside such a loop (a call from another program, a timer) can tell that
// the user is in the middle of answering something.
#pragma once

// A modal loop begins and ends (nested loops nest).
void BeginModalLoop();
void EndModalLoop();
// The menus of the program are open (menu mode, which runs inside the program's own loop).
void SetMenuModeActive(bool active);
// A modal loop runs, or the menus are open.
bool ModalLoopRunning();

// A modal loop for the length of a scope.
class TModalLoopScope {
public:
  TModalLoopScope() { BeginModalLoop(); }
  ~TModalLoopScope() { EndModalLoop(); }
  TModalLoopScope(const TModalLoopScope&) = delete;
  TModalLoopScope& operator=(const TModalLoopScope&) = delete;
};
