/*
 * Implements the encoding declared in the header: TSet256's bulk helpers, the little-endian
 * writers and readers of numbers, strings, sets and counts, and TSM_Base's copying. Numbers go
 * through the WriteLE and ReadLE templates, which fix the byte order whatever the host's, while
 * strings and sets go through WriteBuffer and ReadBuffer. Clone and Assign both end in
 * AssignByStream, which saves the source to a memory stream, rewinds it and loads it into the
 * target. A class therefore copies correctly only when its SaveToStream and LoadFromStream handle
 * the same fields in the same order.
 */
#include "editor/SMStreams.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

// --- TSet256 -------------------------------------------------------------------------------------

TSet256 TSet256::Of(std::initializer_list<unsigned> members) {
  TSet256 s;
  for (unsigned c : members) s.Include(c);
  return s;
}

TSet256 TSet256::Full() {
  TSet256 s;
  s.Bits.fill(0xFF);
  return s;
}

void TSet256::IncludeRange(unsigned low, unsigned high) {
  // The clamp keeps the loop finite: with high at UINT_MAX, c <= high would hold for every
  // unsigned c. A low above high includes nothing.
  if (high > 255) high = 255;
  for (unsigned c = low; c <= high; ++c) Include(c);
}

TSet256& TSet256::operator|=(const TSet256& other) {
  for (size_t i = 0; i < Bits.size(); ++i) Bits[i] = static_cast<uint8_t>(Bits[i] | other.Bits[i]);
  return *this;
}

// --- Writing -------------------------------------------------------------------------------------

namespace {
template <class T>
void WriteLE(TStream& stream, T value) {
  uint8_t bytes[sizeof(T)];
  // Going through the unsigned type makes the shifts well defined for negative values: -1 as int32
  // writes FF FF FF FF, and 0x12345678 writes 78 56 34 12.
  auto v = static_cast<std::make_unsigned_t<T>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  // The count is deliberately not checked: a short write shows up in the strings' checked writes.
  stream.Write(bytes, sizeof(T));
}

template <class T>
T ReadLE(TStream& stream) {
  uint8_t bytes[sizeof(T)];
  stream.ReadBuffer(bytes, sizeof(T));
  std::make_unsigned_t<T> v = 0;
  // Each byte is widened to the unsigned type before its shift, so a byte of 0x80 or more moved to
  // bit 24 cannot overflow a signed int.
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<decltype(v)>(v | (static_cast<decltype(v)>(bytes[i]) << (8 * i)));
  return static_cast<T>(v);
}
}  // namespace

void StreamWriteByte(TStream& stream, uint8_t value) { WriteLE<uint8_t>(stream, value); }
void StreamWriteWord(TStream& stream, uint16_t value) { WriteLE<uint16_t>(stream, value); }
void StreamWriteInteger(TStream& stream, int32_t value) { WriteLE<int32_t>(stream, value); }
// Four bytes are still written, and StreamReadFlags reads all 32 bits back unmasked: 0x1FF is
// written and read back as 0x7F.
void StreamWriteFlags(TStream& stream, uint32_t value) { WriteLE<uint32_t>(stream, value & 127u); }

void StreamWriteShortStr(TStream& stream, const std::string& s) {
  // A longer text would corrupt everything after it; names and key texts never get this long.
  size_t n = s.size() > 255 ? 255 : s.size();
  StreamWriteByte(stream, static_cast<uint8_t>(n));
  stream.WriteBuffer(s.data(), static_cast<long long>(n));
}

void StreamWriteLongStr(TStream& stream, const std::string& s) {
  StreamWriteInteger(stream, static_cast<int32_t>(s.size()));
  stream.WriteBuffer(s.data(), static_cast<long long>(s.size()));
}

void StreamWriteSet(TStream& stream, const TSet256& set) {
  stream.WriteBuffer(set.Bits.data(), static_cast<long long>(set.Bits.size()));
}

// --- Reading -------------------------------------------------------------------------------------

uint8_t StreamReadByte(TStream& stream) { return ReadLE<uint8_t>(stream); }
bool StreamReadBool(TStream& stream) { return StreamReadByte(stream) != 0; }
uint16_t StreamReadWord(TStream& stream) { return ReadLE<uint16_t>(stream); }
int32_t StreamReadInteger(TStream& stream) { return ReadLE<int32_t>(stream); }
uint32_t StreamReadFlags(TStream& stream) { return ReadLE<uint32_t>(stream); }

void StreamReadShortStr(TStream& stream, std::string& s) {
  // No length check is needed here, because the length byte itself bounds the string to 255
  // characters.
  uint8_t n = StreamReadByte(stream);
  std::string r(n, '\0');
  stream.ReadBuffer(r.data(), n);
  s = std::move(r);
}

std::string StreamReadShortStr(TStream& stream) {
  std::string s;
  StreamReadShortStr(stream, s);
  return s;
}

void StreamReadLongStr(TStream& stream, std::string& s) {
  int32_t n = StreamReadInteger(stream);
  // The check comes before the allocation, so a corrupt length such as 0x7FFFFFFF raises instead
  // of allocating that much.
  if (n < 0 || n > stream.Remaining()) throw EReadError(FmtLoadStr(sidSMBadStringLength, {n}));
  std::string r(static_cast<size_t>(n), '\0');
  stream.ReadBuffer(r.data(), n);
  // The target is assigned only after the read succeeded, so a failing read leaves s as it was.
  s = std::move(r);
}

std::string StreamReadLongStr(TStream& stream) {
  std::string s;
  StreamReadLongStr(stream, s);
  return s;
}

TSet256 StreamReadSet(TStream& stream) {
  TSet256 set;
  stream.ReadBuffer(set.Bits.data(), static_cast<long long>(set.Bits.size()));
  return set;
}

int32_t StreamReadCount(TStream& stream, int minItemBytes) {
  int32_t n = StreamReadInteger(stream);
  // The product is taken in long long so a huge count cannot overflow, and a minItemBytes of zero
  // or less counts as 1. For example, 10 items of 37 bytes with 300 bytes left gives 370 > 300,
  // which raises.
  if (n < 0 || static_cast<long long>(n) * (minItemBytes > 0 ? minItemBytes : 1) > stream.Remaining())
    throw EReadError(FmtLoadStr(sidSMBadCount, {n}));
  return n;
}

std::string LowerStr(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = LowerChar(c);
  return r;
}

std::string SMClassName(const TObject& object) {
  const char* mangled = typeid(object).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, which is freed below; when it fails (status not 0),
  // the mangled name is used as it is.
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string r = status == 0 && name ? name : mangled;
  std::free(name);
  return r;
}

// --- TSM_Base ------------------------------------------------------------------------------------

std::unique_ptr<TSM_Base> TSM_Base::Clone() const {
  std::unique_ptr<TSM_Base> copy = NewInstance();
  copy->AssignByStream(*this);
  return copy;
}

void TSM_Base::Assign(const TObject& source) {
  auto src = dynamic_cast<const TSM_Base*>(&source);
  if (!src) throw ESourceMemo(FmtLoadStr(sidSMCannotAssign, {SMClassName(source), SMClassName(*this)}));
  AssignByStream(*src);
}

void TSM_Base::AssignByStream(const TSM_Base& source) {
  TMemoryStream stream;
  source.SaveToStream(stream);
  // The stream is rewound so LoadFromStream starts at the first byte written.
  stream.SetPosition(0);
  LoadFromStream(stream);
}
