/*
 * Exposes the default key controller through a plain function declared elsewhere without this
 * header.
 */
#include "editor/KeyBindings.h"

// Whatever DefaultKeyController() yields is discarded at once.
void MakeDefaultKeyMap() { DefaultKeyController(); }
