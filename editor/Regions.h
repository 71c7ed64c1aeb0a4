// Collapsed regions of a document.
#pragma once
#include "classlib/Object.h"

class TEdObjectCollection : public TObject {};
