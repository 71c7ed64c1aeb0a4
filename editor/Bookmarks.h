// Named marks, breakpoints and code-break marks of a document.
#pragma once
#include "classlib/Object.h"

class TCustomBookmarks : public TObject {};
class TSM_Breakpoints : public TObject {};
class TSM_CodeBreak : public TObject {};
