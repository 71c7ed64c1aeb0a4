// The thread hooks of the bars: the keyboard hook turns key presses into shortcuts, menu-bar
// activation (Alt alone, F10) and menu accelerators and sends keys to an open menu; the mouse hook
// closes open menus when the user clicks elsewhere; the call-window hook hands the owner forms'
// messages to their managers. Installed with the first windowed manager of the thread, removed with
// the last. Each hook procedure is an exception boundary.
#pragma once
#include <windows.h>

#include "classlib/Types.h"

class TgxBarManager;

void InstallBarHooks(TgxBarManager* manager);
void RemoveBarHooks(TgxBarManager* manager);
bool BarHooksInstalled();

// The shortcut of the key with the shift state of its message (read from the keyboard's state as
// the key came: a fast typist may already have let go of Ctrl) offered to the manager's bars: the
// main menu bar first, then the other visible bars in order.
bool DispatchShortCut(TgxBarManager* manager, WORD key, TShiftState shift);
// Alt+key: the link whose caption accelerator matches, activated in its bar window.
bool MenuAccelerator(TgxBarManager* manager, WORD key, TShiftState shift);
// Any key of the keyboard state (or of the state given, 256 bytes) down, leaving out the Alt keys
// themselves (still marked down while their own release passes the hook).
bool AnyKeyDown();
bool AnyKeyDown(const BYTE* keys);
// While the mouse holds one of a bar window's own buttons, every key is swallowed.
void SetBarKeysBlocked(bool blocked);
