/*
 * Maps each TAlignment value to the name stored forms use for it, built once and returned by
 * reference.
 */
#include "classlib/StdIdents.h"

#include "classlib/StdCtrls.h"

const TIdentTable& AlignmentIdents() {
  static const TIdentTable t = {{static_cast<int>(TAlignment::taLeftJustify), "taLeftJustify"},
                                {static_cast<int>(TAlignment::taRightJustify), "taRightJustify"},
                                {static_cast<int>(TAlignment::taCenter), "taCenter"}};
  return t;
}
