// Class ids of the program's automation server. mvlite2 registers its coclass `Application` under this
// id (ProgID "MarvaneLite.Application"); the uninstaller removes exactly this id and no other.
#pragma once

namespace mvids {
// Coclass `Application` of the type library "MarvaneLite" 2.1.
constexpr const char* ApplicationClsid = "{9A0EB8C5-3ADB-11D3-BCEE-00C04F72DA55}";
// The type library itself.
constexpr const char* MarvaneLiteLibid = "{5C21BCD5-F27A-11D2-BB98-00C04F72DA55}";
constexpr const char* ApplicationProgId = "MarvaneLite.Application";
}  // namespace mvids
