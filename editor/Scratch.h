// Buffers a routine keeps from call to call, so that a call a line does not allocate each time.
#pragma once

#include <cstddef>

// A buffer grown past this by one call (a line of megabytes) is given back, where keeping it would
// hold several times that line's size for as long as the document.
constexpr std::size_t kScratchKept = 64 * 1024;

template <class C>
void DropScratchIfLarge(C& buffer) {
  if (buffer.capacity() * sizeof(typename C::value_type) > kScratchKept) C().swap(buffer);
}
