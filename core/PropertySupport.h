// How far each CSS level and browser version supports a CSS property, read from the file of setting
// PropertySupportFile (an INI file: one section per property, one key per level or browser).
#pragma once
#include <cstdint>
#include <string>

// Support levels.
namespace psl {
constexpr uint8_t Unknown = 0, No = 1, Yes = 2, Partly = 3;
}

struct TkqPropertySupportRec {
  std::string Name;
  uint8_t CSS1 = psl::No, CSS2 = psl::No, IE3 = psl::No, IE4 = psl::No, IE5 = psl::No, IE55 = psl::No,
          IE6 = psl::No, NS4 = psl::No, O35 = psl::No, O4 = psl::No, O5 = psl::No, NS6 = psl::No;
};

// The level of a value: its first letter U, Y or P; anything else (N, an empty value) is "no".
uint8_t SupportLevelOf(const std::string& Value);

// True and the record when the file has a section for the property. Found records are kept for the
// run; a miss is not, so the file is asked again next time. On a miss Rec has an empty name and
// every level "no".
bool GetPropertySupport(const std::string& Name, TkqPropertySupportRec& Rec);
// Forgets the records found so far (at the end of the run; tests start from a clean cache).
void FreePropertySupportCache();
