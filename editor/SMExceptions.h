// Exceptions of the editor component.
#pragma once
#include "classlib/Exception.h"

MV_DECLARE_EXCEPTION(ESourceMemo, Exception);
MV_DECLARE_EXCEPTION(EKeywords, ESourceMemo);
MV_DECLARE_EXCEPTION(EKeyControllerException, ESourceMemo);
MV_DECLARE_EXCEPTION(EAmbigiousKeyPair, EKeyControllerException);
MV_DECLARE_EXCEPTION(EFileSaveError, ESourceMemo);
// A text refused for want of memory. Refused before the editor's text was touched, it stays as it was;
// a load that ran out of memory part way leaves the editor empty, with no file name.
MV_DECLARE_EXCEPTION(ENoMemoryForText, ESourceMemo);
