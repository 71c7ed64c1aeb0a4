// Exceptions carry the text that the user is shown. Most texts come from the string table and are
// formatted with their %s/%d placeholders (see ResStrings.h).
#pragma once
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  // The text from the string table with the given id.
  static Exception FromRes(int id);
  const std::string Message() const { return what(); }
};

#define MV_DECLARE_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                              \
  public:                                                                 \
    explicit Name(const std::string& message) : Base(message) {}          \
  }

MV_DECLARE_EXCEPTION(EConvertError, Exception);
MV_DECLARE_EXCEPTION(EListError, Exception);
MV_DECLARE_EXCEPTION(EStringListError, EListError);
MV_DECLARE_EXCEPTION(EStreamError, Exception);
MV_DECLARE_EXCEPTION(EReadError, EStreamError);
MV_DECLARE_EXCEPTION(EWriteError, EStreamError);
MV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
MV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
MV_DECLARE_EXCEPTION(ERegistryException, Exception);
MV_DECLARE_EXCEPTION(EOSError, Exception);
MV_DECLARE_EXCEPTION(EComponentError, Exception);
// A programming error that outside input can never cause (an id out of range, a broken invariant).
MV_DECLARE_EXCEPTION(EProgrammingError, Exception);
