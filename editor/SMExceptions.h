// Exceptions of the editor component.
#pragma once
#include "classlib/Exception.h"

MV_DECLARE_EXCEPTION(ESourceMemo, Exception);
MV_DECLARE_EXCEPTION(EKeywords, ESourceMemo);
MV_DECLARE_EXCEPTION(EKeyControllerException, ESourceMemo);
MV_DECLARE_EXCEPTION(EAmbigiousKeyPair, EKeyControllerException);
MV_DECLARE_EXCEPTION(EFileSaveError, ESourceMemo);
