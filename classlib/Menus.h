// Shortcut values (a virtual-key code with modifier bits) and their texts, such as "Ctrl+Shift+F5".
// Windowless, so key maps and menus can be tested natively.
#pragma once
#include <cstdint>
#include <string>

#include "classlib/Component.h"
#include "classlib/Types.h"

using TShortCut = uint16_t;
constexpr TShortCut scNone = 0, scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// The shortcut of a key with the Shift, Ctrl and Alt parts of a shift state.
TShortCut ShortCut(uint16_t key, TShiftState shift);
// The key (low byte) and the shift state (ssShift, ssCtrl, ssAlt) of a shortcut.
void ShortCutToKey(TShortCut shortCut, uint16_t& key, TShiftState& shift);
// "Ctrl+Shift+Alt+<key name>"; empty for scNone and for keys that have no name.
std::string ShortCutToText(TShortCut shortCut);
// The reverse, ignoring case and blanks around the parts; scNone for a text it does not know.
TShortCut TextToShortCut(const std::string& text);

// True for the editing keys a text box answers itself: moving and deleting (alone, with Shift, with
// Ctrl), Shift+Ins and Ctrl+Ins, and Ctrl with A, C, V, X and Z (select all, copy, paste, cut, undo).
// In a text box that has the focus they are the box's, not a shortcut of the form's commands.
bool IsTextBoxKey(TShortCut shortCut);

// What a control's PopupMenu is: anything that can pop up at a screen point (the bar manager's
// popup menus derive from it). PopupComponent is the control it was opened for.
class TPopupMenuBase : public TComponent {
public:
  explicit TPopupMenuBase(TComponent* owner) : TComponent(owner) {}
  virtual void Popup(int x, int y) = 0;
  TComponent* PopupComponent = nullptr;
};
