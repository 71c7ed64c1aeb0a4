// The program's one 64-bit digest of bytes: the second reading of a file checks its pieces by it,
// the selector tree tells a sheet and a list of selectors it has read already by it. Neither keeps
// a digest beyond the session, so none is stored: it may change with the program.
#pragma once
#include <cstdint>
#include <string_view>

// A 64-bit digest of bytes, quick enough to take of every byte a load reads (several bytes a cycle
// where 64-bit multiplication is native): texts that differ in any bytes give different digests but
// for a chance of one in 2^64. Not proof against a text made to match another.
uint64_t DigestBytes(std::string_view bytes);
