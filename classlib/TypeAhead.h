// Finding a list entry by typing the start of its name: letters typed in quick succession add up,
// a pause starts the search afresh.
#pragma once
#include <cstdint>
#include <string>

class TTypeAhead {
public:
  // Takes a character typed at the time now (milliseconds of the system's tick count, which wraps
  // round). A letter is added in upper case, after the ones before it unless more than pause went
  // by since the last; any other character is not taken (false) and changes nothing.
  bool Add(char key, uint32_t now, uint32_t pause);
  // The letters so far, in upper case.
  const std::string& Text() const { return typed_; }

private:
  std::string typed_;
  uint32_t last_ = 0;
};
