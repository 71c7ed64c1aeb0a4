// The one binary encoding of the editor's configuration objects (settings, keyword tables, character
// groups, templates, key bindings, the compiled scheme): little-endian, no padding. Every read is
// checked: a stream that ends early raises EReadError, and counts read from a stream are checked
// against what is left before anything is sized by them.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "classlib/Object.h"
#include "classlib/Streams.h"
#include "editor/SMExceptions.h"

// 256-bit set: character sets and sets of lexer states. Bit i lives in byte i / 8, lowest bit first,
// which is also its stream layout.
struct TSet256 {
  std::array<uint8_t, 32> Bits{};

  static TSet256 Of(std::initializer_list<unsigned> members);
  static TSet256 Full();

  bool Has(unsigned c) const { return c < 256 && (Bits[c >> 3] >> (c & 7)) & 1; }
  void Include(unsigned c) {
    if (c < 256) Bits[c >> 3] = static_cast<uint8_t>(Bits[c >> 3] | (1u << (c & 7)));
  }
  void Exclude(unsigned c) {
    if (c < 256) Bits[c >> 3] = static_cast<uint8_t>(Bits[c >> 3] & ~(1u << (c & 7)));
  }
  void IncludeRange(unsigned low, unsigned high);
  void Clear() { Bits.fill(0); }
  // Both asked for every token: a word at a time, inline.
  bool Empty() const {
    uint64_t any = 0;
    for (size_t i = 0; i < 4; ++i) any |= Word(i);
    return any == 0;
  }
  // True when the two sets share a member.
  bool Meets(const TSet256& other) const {
    uint64_t common = 0;
    for (size_t i = 0; i < 4; ++i) common |= Word(i) & other.Word(i);
    return common != 0;
  }
  TSet256& operator|=(const TSet256& other);
  // Word by word, inline: the compiler's compare of the bytes is a call to memcmp on the 32-bit build.
  bool operator==(const TSet256& other) const {
    uint64_t differ = 0;
    for (size_t i = 0; i < 4; ++i) differ |= Word(i) ^ other.Word(i);
    return differ == 0;
  }

private:
  uint64_t Word(size_t i) const {
    uint64_t w;
    std::memcpy(&w, Bits.data() + i * 8, sizeof w);
    return w;
  }
};

void StreamWriteByte(TStream& stream, uint8_t value);
void StreamWriteWord(TStream& stream, uint16_t value);
void StreamWriteInteger(TStream& stream, int32_t value);
// Only the low seven bits are kept.
void StreamWriteFlags(TStream& stream, uint32_t value);
// Length byte, then the characters; longer texts are cut to 255 characters.
void StreamWriteShortStr(TStream& stream, const std::string& s);
void StreamWriteLongStr(TStream& stream, const std::string& s);
void StreamWriteSet(TStream& stream, const TSet256& set);

uint8_t StreamReadByte(TStream& stream);
bool StreamReadBool(TStream& stream);
uint16_t StreamReadWord(TStream& stream);
int32_t StreamReadInteger(TStream& stream);
uint32_t StreamReadFlags(TStream& stream);
void StreamReadShortStr(TStream& stream, std::string& s);
std::string StreamReadShortStr(TStream& stream);
// A negative length or one beyond the end of the stream raises EReadError before any allocation.
void StreamReadLongStr(TStream& stream, std::string& s);
std::string StreamReadLongStr(TStream& stream);
TSet256 StreamReadSet(TStream& stream);
// An item count: raises EReadError when it is negative or when count items of at least minItemBytes
// each cannot fit in what is left of the stream.
int32_t StreamReadCount(TStream& stream, int minItemBytes);

// ASCII-only case folding used by the scanners; other bytes pass unchanged.
inline char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
std::string LowerStr(const std::string& s);

// The class name of an object as the user reads it in messages ("TKeywords").
std::string SMClassName(const TObject& object);

// Root of the editor's streamable configuration objects.
class TSM_Base : public TObject {
public:
  // A new object of the same class with the same content.
  virtual std::unique_ptr<TSM_Base> Clone() const;
  // Copies any TSM_Base by saving it to a memory stream and loading that into this object; the
  // classes need not match. A source of another family raises ESourceMemo.
  virtual void Assign(const TObject& source);
  virtual void SaveToStream(TStream& /*stream*/) const {}
  virtual void LoadFromStream(TStream& /*stream*/) {}

protected:
  // An empty object of the receiver's class, for Clone.
  virtual std::unique_ptr<TSM_Base> NewInstance() const { return std::make_unique<TSM_Base>(); }
  // The stream copy without the class check.
  void AssignByStream(const TSM_Base& source);
};
