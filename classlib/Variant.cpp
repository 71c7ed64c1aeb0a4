/*
 * Switches on the stored alternative to convert it to bool, int, text or a dispatch pointer, with
 * OLE-style numbers for Booleans.
 */
#include "classlib/Variant.h"

#include "classlib/SysUtils.h"

Variant Variant::FromDispatch(void* dispatch) {
  Variant v;
  v.v_ = DispatchPtr{dispatch};
  return v;
}

bool Variant::AsBool() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(v_);
    case Kind::Integer: return std::get<int>(v_) != 0;
    case Kind::String: {
      const std::string& s = std::get<std::string>(v_);
      // The text is trimmed and compared without regard to case; otherwise any nonzero number is
      // true: " 2 " is true, while "abc" reads as 0 and is false.
      if (SameText(Trim(s), "true")) return true;
      if (SameText(Trim(s), "false")) return false;
      return StrToIntDef(Trim(s), 0) != 0;
    }
    case Kind::Dispatch: return std::get<DispatchPtr>(v_).p != nullptr;
    default: return false;
  }
}

int Variant::AsInt(int fallback) const {
  switch (kind()) {
    // True is -1, as in OLE Automation.
    case Kind::Boolean: return std::get<bool>(v_) ? -1 : 0;
    case Kind::Integer: return std::get<int>(v_);
    case Kind::String: {
      std::string s = Trim(std::get<std::string>(v_));
      if (SameText(s, "true")) return -1;
      if (SameText(s, "false")) return 0;
      // "12x" is not a number, so it gives the fallback.
      return StrToIntDef(s, fallback);
    }
    default: return fallback;
  }
}

std::string Variant::AsString() const {
  switch (kind()) {
    case Kind::Boolean: return std::get<bool>(v_) ? "-1" : "0";
    case Kind::Integer: return std::to_string(std::get<int>(v_));
    case Kind::String: return std::get<std::string>(v_);
    // Empty and dispatch values have no text form.
    default: return {};
  }
}

void* Variant::AsDispatch() const {
  return kind() == Kind::Dispatch ? std::get<DispatchPtr>(v_).p : nullptr;
}
