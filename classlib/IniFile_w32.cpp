/*
 * Maps each TIniFile call onto one or more private-profile calls on fileName_. Single values go
 * through ReadString and WriteString, with integers and booleans stored as their text. Lists of
 * keys or sections come back as zero-separated text that ReadList fetches and SplitZeros cuts into
 * a TStrings. Deleting uses the profile functions' null arguments.
 */
#include "classlib/IniFile.h"

#include <windows.h>

#include "classlib/Exception.h"
#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"

namespace {
constexpr int kIniWriteFailed = 61101;

// Reads a zero-separated list (sections or keys), growing the buffer until it fits.
std::string ReadList(const char* section, const std::string& file) {
  std::string buf(4096, '\0');
  for (;;) {
    DWORD n;
    if (section)
      n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    else
      n = GetPrivateProfileSectionNamesA(buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
    // A list that did not fit comes back with length size minus 2, so anything shorter fit. The
    // buffer grows fourfold from 4096, and past 1<<24 bytes (67,108,864 after seven growths) the
    // truncated text is returned as it is.
    if (n < buf.size() - 2 || buf.size() > (1u << 24)) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 4);
  }
}

void SplitZeros(const std::string& data, TStrings& list) {
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    // Empty pieces are skipped, so the list's closing double zero adds nothing: a, zero, b, zero,
    // zero gives a and b.
    if (end > start) list.Add(data.substr(start, end - start));
    start = end + 1;
  }
}
}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  std::string buf(2048, '\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), def.c_str(), buf.data(),
                                       static_cast<DWORD>(buf.size()), fileName_.c_str());
    // A value that did not fit comes back with length size minus 1.
    if (n < buf.size() - 1 || buf.size() > (1u << 24)) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 4);
  }
}

void TIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), fileName_.c_str()))
    throw Exception(FmtLoadStr(kIniWriteFailed, {fileName_}));
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  // Missing, blank or non-numeric text gives def, and blanks around a number are trimmed, so " 42
  // " reads as 42.
  return StrToIntDef(Trim(ReadString(section, ident, "")), def);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // Any nonzero number is true, and text such as "yes" is no number, so it gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TIniFile::ReadSection(const std::string& section, TStrings& keys) const {
  // EndUpdate runs even when reading throws, and Clear makes the result replace the list's
  // contents.
  TUpdateBracket bracket(keys);
  keys.Clear();
  SplitZeros(ReadList(section.c_str(), fileName_), keys);
}

void TIniFile::ReadSections(TStrings& sections) const {
  TUpdateBracket bracket(sections);
  sections.Clear();
  SplitZeros(ReadList(nullptr, fileName_), sections);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& values) const {
  TStringList keys;
  ReadSection(section, keys);
  TUpdateBracket bracket(values);
  values.Clear();
  // A key with an empty value gives "key=".
  for (int i = 0; i < keys.Count(); ++i) values.Add(keys[i] + "=" + ReadString(section, keys[i], ""));
}

bool TIniFile::SectionExists(const std::string& section) const {
  TStringList keys;
  ReadSection(section, keys);
  // A section with no keys counts as absent.
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(ident) >= 0;
}

void TIniFile::EraseSection(const std::string& section) {
  WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, fileName_.c_str());
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, fileName_.c_str());
}

void TIniFile::UpdateFile() { WritePrivateProfileStringA(nullptr, nullptr, nullptr, fileName_.c_str()); }
