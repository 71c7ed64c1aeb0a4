// Range objects: marked stretches of a document that follow its edits.
#pragma once
#include "classlib/Object.h"

class TRangeObjectList : public TObject {};
