// A tagged value: empty, Boolean, integer, string or dispatch pointer. Setting values and the COM
// boundary use it.
#pragma once
#include <string>
#include <variant>

class Variant {
public:
  enum class Kind { Empty, Boolean, Integer, String, Dispatch };

  Variant() = default;
  Variant(bool v) : v_(v) {}
  Variant(int v) : v_(v) {}
  Variant(const char* v) : v_(std::string(v ? v : "")) {}
  Variant(std::string v) : v_(std::move(v)) {}
  // A dispatch pointer, not owned: the COM layer keeps the reference count.
  static Variant FromDispatch(void* dispatch);

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool IsEmpty() const { return kind() == Kind::Empty; }

  // Conversions in the spirit of OLE Automation: a Boolean is -1 or 0 as a number and "-1"/"0" as
  // text (what the registry holds); "true"/"false" texts are understood too. A text that is no number
  // converts to the given fallback.
  bool AsBool() const;
  int AsInt(int fallback = 0) const;
  std::string AsString() const;
  void* AsDispatch() const;

  // Same kind and same value.
  bool operator==(const Variant& other) const { return v_ == other.v_; }

private:
  struct DispatchPtr {
    void* p = nullptr;
    bool operator==(const DispatchPtr&) const = default;
  };
  std::variant<std::monostate, bool, int, std::string, DispatchPtr> v_;
};
