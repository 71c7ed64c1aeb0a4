// The RGB value of the system's display colours, for the colour texts that resolve system colours.
// Works in both builds: the native one stands in the classic scheme's colours.
#pragma once
#include "classlib/Types.h"

// A system colour as the plain colour the system currently shows for it; any other colour unchanged.
TColor ResolveSysColor(TColor color);
