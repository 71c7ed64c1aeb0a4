// The names under which stored forms keep the standard controls' enumerations.
#pragma once
#include "classlib/Filer.h"

// TAlignment: "taLeftJustify", "taRightJustify", "taCenter".
const TIdentTable& AlignmentIdents();
