// The description of the error the last automation call left for its caller (as a host reads it),
// "<none>" when it left none.
#pragma once
#include <string>
#include "app/host/AutomationServer.h"

inline std::string ComErrorText() {
  IErrorInfo* error = nullptr;
  if (GetErrorInfo(0, &error) != S_OK || !error) return "<none>";
  BSTR description = nullptr;
  error->GetDescription(&description);
  std::string text = FromBstr(description);
  SysFreeString(description);
  error->Release();
  return text;
}
