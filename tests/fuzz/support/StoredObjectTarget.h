// The body of a target for one of the editor's stored configuration objects: any bytes load or raise
// the stream's or the object's own error, and what loaded writes a stream that loads to an object
// writing the same bytes again.
#pragma once
#include "FuzzSupport.h"
#include "classlib/Exception.h"

namespace fuzz {

template <class T>
std::string Rewrite(const T& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.DataString();
}

// What the object's own writing gave must load.
template <class T>
std::unique_ptr<T> Reload(const std::string& written) {
  TMemoryStream s;
  Fill(s, written);
  auto object = std::make_unique<T>();
  object->LoadFromStream(s);
  return object;
}

template <class T>
std::string Rewrite(const std::unique_ptr<T>& object) {
  return Rewrite<T>(*object);
}

template <class T>
void LoadAndRewrite(const uint8_t* data, size_t size) {
  QuietMessageBoxes();
  TMemoryStream in;
  Fill(in, std::string_view(reinterpret_cast<const char*>(data), size));
  T first;
  try {
    first.LoadFromStream(in);
  } catch (const Exception&) {
    return;
  }
  // The first writing may put things in its own order (the key bindings write the bound chords
  // before the sequences); from then on a stream reads and writes back unchanged.
  const std::string once = Rewrite<T>(first);
  const std::string twice = Rewrite<T>(Reload<T>(once));
  const std::string thrice = Rewrite<T>(Reload<T>(twice));
  if (twice != thrice) {
    size_t i = 0;
    while (i < twice.size() && i < thrice.size() && twice[i] == thrice[i]) ++i;
    std::fprintf(stderr, "written %zu then %zu bytes, first difference at %zu\n", twice.size(), thrice.size(), i);
  }
  FUZZ_CHECK(twice == thrice);
}

}  // namespace fuzz
