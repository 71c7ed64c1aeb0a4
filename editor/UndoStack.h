// The undo log of a document.
#pragma once
#include "classlib/Object.h"

class TUndoStack : public TObject {};
