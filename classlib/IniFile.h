// INI files through the system's profile functions. Give a full path: a bare name is looked up in
// the Windows folder, as the system does.
#pragma once
#include <string>

#include "classlib/Object.h"

class TStrings;

class TIniFile : public TObject {
public:
  explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
  const std::string& FileName() const { return fileName_; }

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  // The keys of a section, the section names, and the section's "key=value" lines.
  void ReadSection(const std::string& section, TStrings& keys) const;
  void ReadSections(TStrings& sections) const;
  void ReadSectionValues(const std::string& section, TStrings& values) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);
  // Writes cached changes to the disk.
  void UpdateFile();

private:
  std::string fileName_;
};
