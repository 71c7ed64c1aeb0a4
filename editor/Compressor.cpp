/*
 * Packs and unpacks a stream or file in one of two formats, each behind an 8-byte header: a 4-byte
 * signature and the unpacked size, little-endian. KH cuts the input into blocks of up to 32768
 * bytes, each led by a 2-byte length, and codes literals, back-references and runs under 16-bit
 * control words; a block that would not shrink is stored as it is. LZH uses a 4096-byte sliding
 * window with a binary search tree for matches, an adaptive Huffman tree for symbols and a fixed
 * prefix code for match positions. TEnds supplies both ends and the error messages, and saves an
 * output file at the end; Advise samples the input to choose a method.
 */
#include "editor/Compressor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "classlib/ResStrings.h"
#include "classlib/SafeSave.h"

namespace {

// One KH block covers at most this many input bytes.
constexpr size_t kBlock = 32768;
// The packed-block buffer, a little over kBlock; a stored packed length above it is rejected as
// corrupt.
constexpr size_t kIOBuffer = 32784;
// Advise gives inputs smaller than this to LZH without sampling.
constexpr uint32_t kAdviseMinimum = 0x18000;
const char kSigKH[4] = {'W', 'R', 'Z', 'L'};
const char kSigLZH[4] = {'!', 'H', 'Z', 'L'};

// Messages (string table).
constexpr int kOpenInputFile = 61700;
constexpr int kOpenOutputFile = 61701;
constexpr int kInitInput = 61702;
constexpr int kInitOutput = 61703;
constexpr int kNoHeaderStream = 61704;
constexpr int kNoHeaderFile = 61705;
constexpr int kKHSizes = 61706;
constexpr int kLZHSizes = 61707;
// A packed body that would copy from before the start of its output or write past its buffer.
constexpr int kKHCorrupt = 61708;
constexpr int kReadFile = 61709;
constexpr int kReadStream = 61710;
constexpr int kWriteFile = 61711;
constexpr int kWriteStream = 61712;
constexpr int kNoDictionary = 61713;
constexpr int kNoBuffers = 61714;
constexpr int kAdviseNoInput = 61715;
constexpr int kAdviseOpenInput = 61716;
constexpr int kAdviseReadStream = 61717;
constexpr int kAdviseReadFile = 61718;
// The method tag some read errors end with.
const char* const kTagLZH = " (LZH)";
const char* const kTagKH = " (Compressor/KH)";

[[noreturn]] void Fail(int id, std::initializer_list<FmtArg> args = {}) {
  throw ECompressorException(FmtLoadStr(id, args));
}

// The two ends of a run: the caller's streams, or files opened for it (closed on every path).
class TEnds {
public:
  // In stream mode the caller's streams are used through plain pointers; a missing input, or a
  // missing output when one is needed, raises ECompressorException.
  TEnds(TCompressor& c, bool needOutput) : c_(c) {
    if (c.UseStreams) {
      if (!c.InputStream) Fail(kInitInput);
      if (needOutput && !c.OutputStream) Fail(kInitOutput);
      in_ = c.InputStream;
      out_ = c.OutputStream;
      return;
    }
    try {
      // The input file is opened for reading with others denied writing; a failure to open becomes
      // the compressor's own exception with the file name.
      inFile_ = std::make_unique<TFileStream>(c.InputFileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      Fail(kOpenInputFile, {c.InputFileName});
    }
    in_ = inFile_.get();
    // The output is gathered in memory and saved whole at the end (Finish): a run that fails, or a
    // disk that fills, leaves the old output file as it was.
    if (needOutput) {
      outMemory_ = std::make_unique<TMemoryStream>();
      out_ = outMemory_.get();
    }
  }
  // After a run that went well: the output file gets what was written.
  void Finish() {
    if (!outMemory_) return;
    const std::vector<uint8_t>& bytes = outMemory_->Bytes();
    const TSafeSaveOutcome saved = SaveBytesSafely(
        c_.OutputFileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // A full disk gets its own message; any other failed save reports that the output file could
    // not be opened.
    if (saved.Result == TSafeSaveResult::ssDiskFull) throw ECompressorException(DiskFullMessage(c_.OutputFileName));
    if (!saved.Saved()) Fail(kOpenOutputFile, {c_.OutputFileName});
  }
  TStream& In() { return *in_; }
  TStream& Out() { return *out_; }
  bool Files() const { return !c_.UseStreams; }

  std::string ReadError(const char* suffix) const {
    return Files() ? FmtLoadStr(kReadFile, {c_.InputFileName, suffix}) : FmtLoadStr(kReadStream, {suffix});
  }
  std::string WriteError() const {
    return Files() ? FmtLoadStr(kWriteFile, {c_.OutputFileName}) : FmtLoadStr(kWriteStream, {});
  }
  void ReadExact(void* buf, size_t n, const char* suffix) {
    // A short read, such as an input that ends inside a block, raises with the method tag.
    if (n && In().Read(buf, static_cast<long long>(n)) != static_cast<long long>(n))
      throw ECompressorException(ReadError(suffix));
  }
  // A negative count from Read counts as 0 bytes, which GetByte treats as the end of input.
  size_t ReadSome(void* buf, size_t n) { return static_cast<size_t>(std::max(0LL, In().Read(buf, static_cast<long long>(n)))); }
  void Write(const void* buf, size_t n) {
    if (n && Out().Write(buf, static_cast<long long>(n)) != static_cast<long long>(n))
      throw ECompressorException(WriteError());
  }

private:
  TCompressor& c_;
  TStream* in_ = nullptr;
  TStream* out_ = nullptr;
  std::unique_ptr<TFileStream> inFile_;
  std::unique_ptr<TMemoryStream> outMemory_;
};

void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetLE32(const uint8_t* p) {
  // Byte 3 is widened before its shift so the top bit is not shifted inside a signed int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// --- KH -----------------------------------------------------------------------------------------

// Unpacks one block into out (room for kBlock bytes); returns the bytes produced.
size_t UnpackKHBlock(const uint8_t* in, size_t packed, uint8_t* out) {
  // A block shorter than 2 bytes yields 0 bytes, which ends the read loop in DecompressBody.
  if (packed < 2) return 0;
  // Flag 0x80 means the rest is the input stored as is, which PackKHBlock writes when packing did
  // not shrink it.
  if (in[0] == 0x80) {
    if (packed - 1 > kBlock) Fail(kKHCorrupt);
    std::memcpy(out, in + 1, packed - 1);
    return packed - 1;
  }
  if (in[0] != 0x40) Fail(kKHCorrupt);
  if (packed < 4) return 0;
  size_t p = 1, o = 0;
  unsigned control = 0, bits = 0;
  while (p < packed) {
    // Each control word covers the next 16 items, read from its top bit: 0 is a literal byte, 1 a
    // two-byte reference or a four-byte run.
    if (bits == 0) {
      if (p + 2 > packed) Fail(kKHCorrupt);
      control = (in[p] << 8) | in[p + 1];
      p += 2;
      bits = 16;
      // A control word at the very end of the block carries no items.
      if (p >= packed) break;
    }
    const bool item = control & 0x8000;
    control = (control << 1) & 0xFFFF;
    --bits;
    if (!item) {
      if (o >= kBlock) Fail(kKHCorrupt);
      out[o++] = in[p++];
      continue;
    }
    if (p + 2 > packed) Fail(kKHCorrupt);
    // A reference holds a 12-bit offset (the first byte and the upper nibble of the second) and a
    // length equal to the low nibble plus 3; offset 0 marks a run instead.
    const size_t offset = in[p] * 16u + (in[p + 1] >> 4);
    if (offset == 0) {
      if (p + 4 > packed) Fail(kKHCorrupt);
      // For a run, the two middle bytes give the count minus 16 and the fourth gives the byte; a
      // run of 300 is stored as 0, 1, 28 and the byte, and unpacks to 256 + 28 + 16 = 300.
      const size_t len = in[p + 1] * 256u + in[p + 2] + 16u;
      if (o + len > kBlock) Fail(kKHCorrupt);
      std::memset(out + o, in[p + 3], len);
      o += len;
      p += 4;
    } else {
      const size_t len = (in[p + 1] & 15u) + 3u;
      // An offset may not reach before the start of the block, so references never cross blocks.
      if (offset > o || o + len > kBlock) Fail(kKHCorrupt);
      // Byte by byte: an offset below the length repeats the last bytes.
      for (size_t k = 0; k < len; ++k, ++o) out[o] = out[o - offset];
      p += 2;
    }
  }
  return o;
}

// --- LZH ----------------------------------------------------------------------------------------

constexpr int N = 4096;
// Matches are at most F bytes; matches of THRESHOLD bytes or fewer go out as literals, so symbol
// 256 stands for a match of 3 and 255 - 2 + 3 = 256.
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // 627 tree nodes
constexpr int R = T - 1;                     // root
// When the root's count reaches this value, Reconst halves all counts before the next update.
constexpr unsigned MAX_FREQ = 0x8000;

// Prefix code of the upper six bits of a position: lengths and codes (left-aligned in a byte).
struct TPosCodes {
  std::array<uint8_t, 64> len{}, code{};
  std::array<uint8_t, 256> dcode{}, dlen{};
  TPosCodes() {
    // 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
    const int counts[] = {1, 3, 8, 12, 24, 16};
    int upper = 0, value = 0;
    for (int b = 0; b < 6; ++b) {
      // A code of bitsLen bits fills 256 >> bitsLen entries of the 8-bit lookup. Across the six
      // lengths that makes 32 + 48 + 64 + 48 + 48 + 16 = 256, so dcode and dlen decode from any
      // first 8 bits.
      const int bitsLen = b + 3, span = 256 >> bitsLen;
      for (int k = 0; k < counts[b]; ++k, ++upper) {
        len[upper] = static_cast<uint8_t>(bitsLen);
        code[upper] = static_cast<uint8_t>(value);
        for (int j = 0; j < span; ++j) {
          dcode[value + j] = static_cast<uint8_t>(upper);
          dlen[value + j] = static_cast<uint8_t>(bitsLen);
        }
        value += span;
      }
    }
  }
};
const TPosCodes& PosCodes() {
  static const TPosCodes codes;
  return codes;
}

class TLzh {
public:
  explicit TLzh(TEnds& ends) : ends_(ends) {
    try {
      // The window has F - 1 bytes past N that mirror its start, so comparisons near its end read
      // on without wrapping; rson_ holds 256 extra roots, one per first byte.
      text_.assign(N + F - 1, 0);
      lson_.assign(N + 1, 0);
      rson_.assign(N + 257, 0);
      dad_.assign(N + 1, 0);
      outBuf_.reserve(kBlock);
      inBuf_.assign(kBlock, 0);
    } catch (const std::bad_alloc&) {
      // A failed allocation here gets its own message rather than the general one from Compress.
      throw ElzhException(FmtLoadStr(kNoDictionary, {}));
    }
  }

  void Encode(uint32_t size) {
    if (size == 0) return;
    StartHuff();
    InitTree();
    int s = 0, r = N - F, len = 0, c;
    // The window before the first position is filled with spaces, as Decode does too, so early
    // matches into that area decode the same.
    std::fill(text_.begin(), text_.begin() + r, ' ');
    for (len = 0; len < F && (c = GetByte()) >= 0; ++len) text_[r + len] = static_cast<uint8_t>(c);
    // Inserts the F strings before r, all spaces, and then r itself, whose insertion sets the
    // first match.
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);
    do {
      // A match cannot run past the bytes still in the look-ahead.
      if (matchLength_ > len) matchLength_ = len;
      if (matchLength_ <= THRESHOLD) {
        matchLength_ = 1;
        EncodeChar(text_[r]);
      } else {
        EncodeChar(255 - THRESHOLD + matchLength_);
        EncodePosition(matchPosition_);
      }
      const int last = matchLength_;
      int i = 0;
      for (; i < last && (c = GetByte()) >= 0; ++i) {
        DeleteNode(s);
        text_[s] = static_cast<uint8_t>(c);
        // The first F - 1 bytes are also copied past N, keeping the mirror that InsertNode's
        // comparisons read.
        if (s < F - 1) text_[s + N] = static_cast<uint8_t>(c);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        InsertNode(r);
      }
      // Once input runs out, the look-ahead shrinks by one for each step still due, and the loop
      // ends when it is empty.
      while (i++ < last) {
        DeleteNode(s);
        s = (s + 1) & (N - 1);
        r = (r + 1) & (N - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    // The last partial byte is padded with zero bits; the decoder stops at the size and never
    // reads the padding as a symbol.
    if (putLen_) PutOut(static_cast<uint8_t>(putBuf_ >> 24));
    Flush();
  }

  void Decode(uint32_t size) {
    if (size == 0) return;
    StartHuff();
    std::fill(text_.begin(), text_.begin() + (N - F), ' ');
    int r = N - F;
    // Decoding stops at the header's size rather than at the end of input, since the final byte's
    // padding would otherwise decode as symbols.
    for (uint32_t count = 0; count < size;) {
      const int c = DecodeChar();
      if (c < 256) {
        PutOut(static_cast<uint8_t>(c));
        text_[r++] = static_cast<uint8_t>(c);
        r &= N - 1;
        ++count;
      } else {
        // Positions count back from the byte before r, so position 0 copies from r - 1, matching
        // the encoder's distance minus one.
        const int i0 = (r - DecodePosition() - 1) & (N - 1);
        const int j = c - 255 + THRESHOLD;
        // A corrupt body may claim more than the header allows: stop at the size, the check follows.
        for (int k = 0; k < j && count < size; ++k, ++count) {
          const uint8_t ch = text_[(i0 + k) & (N - 1)];
          PutOut(ch);
          text_[r++] = ch;
          r &= N - 1;
        }
      }
    }
    Flush();
  }

  uint32_t Produced() const { return produced_; }

private:
  // Input, buffered.
  int GetByte() {
    if (inPos_ == inLen_) {
      inLen_ = ends_.ReadSome(inBuf_.data(), inBuf_.size());
      inPos_ = 0;
      if (inLen_ == 0) return -1;
    }
    return inBuf_[inPos_++];
  }
  // A bit of the packed body; the last byte's padding is the only thing past the data, so a bit
  // beyond the end means the body is cut short or corrupt.
  int GetBit() {
    if (getLen_ == 0) {
      const int b = GetByte();
      if (b < 0) throw ECompressorException(ends_.ReadError(kTagLZH));
      getBuf_ = static_cast<unsigned>(b);
      getLen_ = 8;
    }
    --getLen_;
    return (getBuf_ >> getLen_) & 1;
  }
  int GetBits(int n) {
    int v = 0;
    while (n--) v = (v << 1) | GetBit();
    return v;
  }

  // Output, MSB first, buffered.
  void PutOut(uint8_t b) {
    outBuf_.push_back(b);
    ++produced_;
    if (outBuf_.size() >= kBlock) Flush();
  }
  void Flush() {
    ends_.Write(outBuf_.data(), outBuf_.size());
    outBuf_.clear();
  }
  // Writes the top n bits of code (n up to 32).
  void PutCode(int n, uint32_t code) {
    for (int k = 0; k < n; ++k) {
      // Places bit 31 - k of code at the next free bit of putBuf_, counting from its top; each
      // full byte is sent and the buffer starts again.
      putBuf_ |= ((code >> (31 - k)) & 1u) << (31 - putLen_);
      if (++putLen_ == 8) {
        PutOut(static_cast<uint8_t>(putBuf_ >> 24));
        putBuf_ = 0;
        putLen_ = 0;
      }
    }
  }

  void InitTree() {
    for (int i = N + 1; i <= N + 256; ++i) rson_[i] = NIL;
    for (int i = 0; i < N; ++i) dad_[i] = NIL;
  }
  void InsertNode(int r) {
    // The search starts at the root for the string's first byte; cmp starts at 1 so the first step
    // goes right.
    int cmp = 1, p = N + 1 + text_[r];
    const uint8_t* key = &text_[r];
    rson_[r] = lson_[r] = NIL;
    matchLength_ = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson_[p] != NIL) {
          p = rson_[p];
        } else {
          rson_[p] = r;
          dad_[r] = p;
          return;
        }
      } else {
        if (lson_[p] != NIL) {
          p = lson_[p];
        } else {
          lson_[p] = r;
          dad_[r] = p;
          return;
        }
      }
      int i = 1;
      // Comparison starts at the second byte, because every node under this root shares the first.
      for (; i < F; ++i)
        if ((cmp = key[i] - text_[p + i]) != 0) break;
      if (i > THRESHOLD) {
        // The distance is kept minus one, as Decode reads it; on equal lengths the nearer match
        // wins.
        const int distance = ((r - p) & (N - 1)) - 1;
        if (i > matchLength_) {
          matchPosition_ = distance;
          if ((matchLength_ = i) >= F) break;
        } else if (i == matchLength_ && distance < matchPosition_) {
          matchPosition_ = distance;
        }
      }
    }
    // A full-length match stopped the search: r is equal to p over F bytes and takes p's place in
    // the tree, and p leaves it.
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p)
      rson_[dad_[p]] = r;
    else
      lson_[dad_[p]] = r;
    dad_[p] = NIL;
  }
  void DeleteNode(int p) {
    // A position with no parent is not in the tree (never inserted, or already replaced) and is
    // left alone.
    if (dad_[p] == NIL) return;
    int q;
    if (rson_[p] == NIL) {
      q = lson_[p];
    } else if (lson_[p] == NIL) {
      q = rson_[p];
    } else {
      // With two children, the rightmost node of the left subtree takes p's place.
      q = lson_[p];
      if (rson_[q] != NIL) {
        do q = rson_[q];
        while (rson_[q] != NIL);
        rson_[dad_[q]] = lson_[q];
        dad_[lson_[q]] = dad_[q];
        lson_[q] = lson_[p];
        dad_[lson_[p]] = q;
      }
      rson_[q] = rson_[p];
      dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p)
      rson_[dad_[p]] = q;
    else
      lson_[dad_[p]] = q;
    dad_[p] = NIL;
  }

  void StartHuff() {
    // Each symbol starts with count 1; a son_ value of i + T marks a leaf, and prnt_ maps that
    // leaf back to its node.
    for (int i = 0; i < N_CHAR; ++i) {
      freq_[i] = 1;
      son_[i] = i + T;
      prnt_[i + T] = i;
    }
    // Inner nodes pair nodes 0 and 1, 2 and 3 and so on up to the root R, each holding the sum of
    // its pair's counts.
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      prnt_[i] = prnt_[i + 1] = j;
    }
    // A sentinel above every count stops the rightward search in Update.
    freq_[T] = 0xFFFF;
    prnt_[R] = 0;
  }
  void Reconst() {
    int j = 0;
    for (int i = 0; i < T; ++i) {
      // Gathers the leaves at the front with halved counts, rounded up so that none drops to 0.
      if (son_[i] >= T) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    // Rebuilds the inner nodes, moving each sum into place so counts keep rising with the index.
    for (int i = 0, jj = N_CHAR; jj < T; i += 2, ++jj) {
      const unsigned f = freq_[i] + freq_[i + 1];
      freq_[jj] = f;
      int k = jj - 1;
      while (f < freq_[k]) --k;
      ++k;
      std::memmove(&freq_[k + 1], &freq_[k], sizeof(freq_[0]) * static_cast<size_t>(jj - k));
      freq_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], sizeof(son_[0]) * static_cast<size_t>(jj - k));
      son_[k] = i;
    }
    for (int i = 0; i < T; ++i) {
      const int k = son_[i];
      if (k >= T)
        prnt_[k] = i;
      else
        prnt_[k] = prnt_[k + 1] = i;
    }
  }
  void Update(int c) {
    if (freq_[R] == MAX_FREQ) Reconst();
    c = prnt_[c + T];
    do {
      const unsigned k = ++freq_[c];
      int l = c + 1;
      // When a count rises above its right neighbour's, the node swaps with the last node of
      // smaller count, keeping counts ordered, and the parents of both sons are relinked.
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        const int i = son_[c];
        prnt_[i] = l;
        if (i < T) prnt_[i + 1] = l;
        const int j = son_[l];
        son_[l] = i;
        prnt_[j] = c;
        if (j < T) prnt_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
    } while ((c = prnt_[c]) != 0);
  }
  void EncodeChar(int c) {
    // The code is gathered in 32 bits: a skewed tree can be deeper than 16 levels.
    uint32_t code = 0;
    int len = 0;
    // Walks from the leaf up to the root, taking each node's low bit and shifting right, so the
    // bit nearest the root ends up on top.
    int k = prnt_[c + T];
    do {
      code >>= 1;
      if (k & 1) code |= 0x80000000u;
      ++len;
    } while ((k = prnt_[k]) != R);
    PutCode(len, code);
    // The encoder updates the tree after each symbol just as DecodeChar does, so both trees stay
    // the same.
    Update(c);
  }
  void EncodePosition(int c) {
    const TPosCodes& pc = PosCodes();
    // The upper six bits of the position go out in the fixed prefix code and the low six bits
    // plainly.
    PutCode(pc.len[c >> 6], static_cast<uint32_t>(pc.code[c >> 6]) << 24);
    PutCode(6, static_cast<uint32_t>(c & 0x3F) << 26);
  }
  int DecodeChar() {
    int c = son_[R];
    while (c < T) {
      c += GetBit();
      c = son_[c];
    }
    c -= T;
    Update(c);
    return c;
  }
  int DecodePosition() {
    const TPosCodes& pc = PosCodes();
    // Reads 8 bits to look up the upper six bits and the code length, then the length's remaining
    // bits: a 3-bit code reads 1 more, 9 bits in all, leaving the low 6 in i.
    int i = GetBits(8);
    const int c = pc.dcode[i] << 6;
    int j = pc.dlen[i] - 2;
    while (j--) i = (i << 1) | GetBit();
    return c | (i & 0x3F);
  }

  TEnds& ends_;
  std::vector<uint8_t> text_;
  std::vector<int> lson_, rson_, dad_;
  int matchPosition_ = 0, matchLength_ = 0;
  std::array<unsigned, T + 1> freq_{};
  std::array<int, T + N_CHAR> prnt_{};
  std::array<int, T> son_{};
  std::vector<uint8_t> inBuf_, outBuf_;
  size_t inPos_ = 0, inLen_ = 0;
  unsigned getBuf_ = 0;
  int getLen_ = 0;
  uint32_t putBuf_ = 0;
  int putLen_ = 0;
  uint32_t produced_ = 0;
};

uint32_t InputSize(TStream& in) {
  // Only the bytes from the current position on are packed; a size over 32 bits is capped, and
  // nothing left gives 0.
  const long long left = in.Size() - in.Position();
  return left > 0 ? static_cast<uint32_t>(std::min<long long>(left, 0xFFFFFFFFLL)) : 0;
}

}  // namespace

// Appends one packed block for L bytes to outVec: a flag byte, then control words and items. It
// gives up once the output passes L bytes and stores the block instead; the extra 24 bytes of room
// take the items written after the limit is checked.
size_t TCompressor::PackKHBlock(const uint8_t* in, size_t L, std::vector<uint8_t>& outVec) {
  const size_t base = outVec.size();
  outVec.resize(base + L + 24);
  uint8_t* out = outVec.data() + base;
  // A hash of the next three bytes maps to the last position seen with that hash; 0xFFFF marks
  // none.
  std::array<uint16_t, 4096> table;
  table.fill(0xFFFF);
  out[0] = 0x40;
  size_t controlAt = 1, o = 3, i = 0;
  unsigned control = 0, items = 0;
  while (i < L && o <= L) {
    // After 16 items the control word is written and room is reserved for the next one.
    if (items == 16) {
      out[controlAt] = static_cast<uint8_t>(control >> 8);
      out[controlAt + 1] = static_cast<uint8_t>(control);
      controlAt = o;
      o += 2;
      control = 0;
      items = 0;
    }
    size_t run = 1;
    while (run < 4095 && i + run < L && in[i + run] == in[i]) ++run;
    control <<= 1;
    ++items;
    if (run >= 16) {
      out[o++] = 0;
      out[o++] = static_cast<uint8_t>((run - 16) >> 8);
      out[o++] = static_cast<uint8_t>((run - 16) & 255);
      out[o++] = in[i];
      control |= 1;
      i += run;
      continue;
    }
    if (i + 2 < L) {
      const unsigned h = ((((in[i] << 4) ^ in[i + 1]) << 4 ^ in[i + 2]) * 40543u >> 4) & 0xFFF;
      const unsigned c = table[h];
      table[h] = static_cast<uint16_t>(i);
      // Candidates must lie less than 4096 bytes back to fit the 12-bit offset, and lengths from 3
      // to 18 fit its 4-bit field.
      if (c != 0xFFFF && i - c < 4096) {
        size_t m = 0;
        while (m < 18 && i + m < L && in[c + m] == in[i + m]) ++m;
        if (m >= 3) {
          // A match of 5 bytes from 100 back gives v = 2 + 1600 = 1602, written as the bytes 6 and
          // 66.
          const unsigned v = static_cast<unsigned>(m - 3) + (static_cast<unsigned>(i - c) << 4);
          out[o++] = static_cast<uint8_t>(v >> 8);
          out[o++] = static_cast<uint8_t>(v);
          control |= 1;
          i += m;
          continue;
        }
      }
    }
    out[o++] = in[i++];
  }
  // Moves the last control word's items to its top bits, where the unpacker reads them first.
  control <<= (16 - items);
  out[controlAt] = static_cast<uint8_t>(control >> 8);
  out[controlAt + 1] = static_cast<uint8_t>(control);
  // When packing did not pay, the block is the flag 0x80 and the raw bytes, L + 1 in all.
  if (o > L) {
    out[0] = 0x80;
    if (L) std::memcpy(out + 1, in, L);
    o = L + 1;
  }
  outVec.resize(base + o);
  return o;
}

namespace {
}

long long TCompressor::Compress() {
  try {
    // Running out of memory anywhere in the run becomes ECompressorException.
    return CompressBody();
  } catch (const std::bad_alloc&) {
    Fail(kNoBuffers);
  }
}

long long TCompressor::Decompress() {
  try {
    return DecompressBody();
  } catch (const std::bad_alloc&) {
    Fail(kNoBuffers);
  }
}

long long TCompressor::CompressBody() {
  // The advice is for this input only: method 2 stays asked for, so the next input is judged anew.
  uint8_t method = Method;
  if (method == cmAdvise) {
    method = Advise() ? cmKH : cmLZH;
    Method = cmAdvise;
  }
  TEnds ends(*this, true);
  const uint32_t size = InputSize(ends.In());
  uint8_t header[8];
  std::memcpy(header, method == cmLZH ? kSigLZH : kSigKH, 4);
  PutLE32(header + 4, size);
  ends.Write(header, 8);
  long long written = 8;
  if (method == cmLZH) {
    TLzh lzh(ends);
    lzh.Encode(size);
    ends.Finish();
    return written + lzh.Produced();
  }
  std::vector<uint8_t> in(kIOBuffer), out;
  out.reserve(kIOBuffer + 2);
  // Blocks of kBlock bytes go out until one is shorter; an input of an exact multiple, or an empty
  // one, ends with an empty stored block of length 1, which unpacks to 0 bytes.
  for (uint32_t done = 0;;) {
    const size_t want = std::min<size_t>(kBlock, size - done);
    ends.ReadExact(in.data(), want, kTagKH);
    done += static_cast<uint32_t>(want);
    out.assign(2, 0);
    const size_t packed = PackKHBlock(in.data(), want, out);
    // The packed length goes into the two bytes before the block, low byte first.
    out[0] = static_cast<uint8_t>(packed);
    out[1] = static_cast<uint8_t>(packed >> 8);
    ends.Write(out.data(), out.size());
    written += static_cast<long long>(out.size());
    if (want < kBlock) break;
  }
  ends.Finish();
  return written;
}

long long TCompressor::DecompressBody() {
  TEnds ends(*this, true);
  uint8_t header[8];
  // Either signature picks the method; anything else means no header.
  if (ends.In().Read(header, 4) != 4 ||
      (std::memcmp(header, kSigKH, 4) != 0 && std::memcmp(header, kSigLZH, 4) != 0))
    Fail(ends.Files() ? kNoHeaderFile : kNoHeaderStream, {InputFileName});
  const bool kh = std::memcmp(header, kSigKH, 4) == 0;
  ends.ReadExact(header + 4, 4, kh ? kTagKH : kTagLZH);
  const uint32_t size = GetLE32(header + 4);
  if (!kh) {
    TLzh lzh(ends);
    lzh.Decode(size);
    if (lzh.Produced() != size) Fail(kLZHSizes);
    ends.Finish();
    return lzh.Produced();
  }
  std::vector<uint8_t> in(kIOBuffer), out(kBlock);
  uint64_t total = 0;
  for (;;) {
    uint8_t lenBytes[2];
    ends.ReadExact(lenBytes, 2, kTagKH);
    const size_t packed = lenBytes[0] | (lenBytes[1] << 8);
    // A length beyond the buffer cannot come from PackKHBlock and is refused before reading.
    if (packed > kIOBuffer) Fail(kKHCorrupt);
    ends.ReadExact(in.data(), packed, kTagKH);
    const size_t n = UnpackKHBlock(in.data(), packed, out.data());
    // Output may not go past the header's size; a block shorter than kBlock ends the loop, and the
    // total must then match exactly.
    if (total + n > size) Fail(kKHSizes);
    ends.Write(out.data(), n);
    total += n;
    if (n < kBlock) break;
  }
  if (total != size) Fail(kKHSizes);
  ends.Finish();
  return static_cast<long long>(total);
}

// Samples two blocks, at a third and at two thirds of the input, packs them with KH and advises KH
// when the packed total is below AdviseThreshold percent of the bytes read; the input position is
// restored afterwards.
bool TCompressor::Advise() {
  std::unique_ptr<TFileStream> file;
  TStream* in = InputStream;
  if (UseStreams) {
    if (!in) Fail(kAdviseNoInput);
  } else {
    try {
      file = std::make_unique<TFileStream>(InputFileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
      Fail(kAdviseOpenInput, {InputFileName});
    }
    in = file.get();
  }
  const long long start = in->Position();
  const uint32_t size = InputSize(*in);
  // Small inputs get LZH without sampling; CompressBody sets Method back to cmAdvise afterwards.
  if (size < kAdviseMinimum) {
    Method = cmLZH;
    return false;
  }
  std::vector<uint8_t> buf(kBlock), out;
  size_t packedSum = 0, readSum = 0;
  for (uint32_t at : {size / 3, static_cast<uint32_t>(2ULL * size / 3)}) {
    // Rounds down to a block boundary: for a size of 100000 the samples start at 32768 and 65536.
    // Inputs of at least kAdviseMinimum are three blocks long, so both samples lie wholly inside.
    at -= at % kBlock;
    in->SetPosition(start + at);
    const long long got = in->Read(buf.data(), kBlock);
    if (got != static_cast<long long>(kBlock)) {
      in->SetPosition(start);
      Fail(UseStreams ? kAdviseReadStream : kAdviseReadFile, {InputFileName});
    }
    out.clear();
    packedSum += PackKHBlock(buf.data(), kBlock, out);
    readSum += kBlock;
  }
  in->SetPosition(start);
  // With a threshold of 80 and 65536 bytes read, KH is chosen when the two blocks pack below 52428
  // bytes.
  return packedSum < static_cast<size_t>(AdviseThreshold) * readSum / 100;
}
