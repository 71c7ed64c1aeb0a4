// Message texts by number from a string-resource table: an RCDATA resource in the "STR0" layout
// (a sorted table of {id, offset, length} entries followed by UTF-16LE texts), searched by binary
// search and converted to the ANSI code page on each request. Tables are built from
// resources/strres/<NAME>.txt at build time.
#pragma once
#include <cstddef>
#include <string>

#include "classlib/Exception.h"
#include "classlib/Object.h"

MV_DECLARE_EXCEPTION(ECtStringResourceError, Exception);

class TCtStringResource : public TObject {
public:
  // instance: the module holding the resource (nullptr: the program itself). An empty name opens
  // nothing.
  TCtStringResource(void* instance, const std::string& resourceName);
  ~TCtStringResource() override;

  // Opens the RCDATA resource of that name. Raises ECtStringResourceError when it is missing, cannot
  // be loaded or is not a string-resource table; the object is then left closed.
  void Open(void* instance, const std::string& resourceName);
  // Uses a table held in memory (which must outlive the object) instead of a resource.
  void OpenData(const void* data, size_t size);
  // The text of id; empty when there is none, unless ReportError is set ("String not found").
  std::string GetString(int id) const;
  void Close();
  bool IsOpen() const { return data_ != nullptr; }

  bool ReportError = false;

private:
  const unsigned char* data_ = nullptr;
  size_t size_ = 0;
};

// The two tables of the program, opened on first use: the reader's own error texts and the messages
// of the container classes.
TCtStringResource& StrResStrings();
TCtStringResource& ContainerStrings();

// A text of "STRRES_STRINGS" (the built-in English one when the table is unavailable).
std::string StrResMessage(int id);
