// What the editor keeps of a text file's form besides its characters, so that a file loaded and
// saved again unchanged comes back byte for byte: the line-end sequence it uses, and whether it is
// written in a form the editor cannot show (UTF-16 or UTF-32 with a byte-order mark).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTextStore;

struct TLineBreakForm {
  // The first line end of the text (CR LF when it has none).
  std::string Sequence = "\r\n";
  // Every line end of the text is that sequence.
  bool Uniform = true;
};

// Pairs line ends the way the store does: CR LF and LF CR are one line end, a lone CR or LF one.
TLineBreakForm DetectLineBreaks(std::string_view text);

// The same of a text given a piece at a time: a line end split between two pieces is one.
class TLineBreakScan {
public:
  void Add(std::string_view piece);
  TLineBreakForm Form();

private:
  void Take(std::string_view end);
  TLineBreakForm form_;
  bool first_ = true;
  char pending_ = 0;  // a CR or LF that ended the last piece: a pair with the next piece's first?
};

// What the first reading of a text read a piece at a time gave (each piece's size and digest), for a
// second reading to be checked against: a file written while it was read reads otherwise the second
// time, even where its size and its lines' lengths stayed the same.
class TReadingRecord {
public:
  // First reading: the next piece.
  void Add(std::string_view piece);
  // Second reading: whether the next piece is the one the first reading had at that place, and every
  // piece before it was too.
  bool Same(std::string_view piece);
  // Second reading of the text whole: whether it is what the pieces of the first reading made.
  bool SameWhole(std::string_view text) const;
  // The second reading gave every piece of the first and each was the same.
  bool Complete() const { return same_ && next_ == pieces_.size(); }

private:
  struct TPiece {
    size_t Size;
    uint64_t Digest;
  };
  std::vector<TPiece> pieces_;
  size_t next_ = 0;
  bool same_ = true;
};

// Text starting with the byte-order mark of UTF-16 or UTF-32: each character takes two or four
// bytes, which the editor's 8-bit text would show as a run of dots between the letters.
bool HasWideCharMark(std::string_view bytes);

// Appends count stored characters from position on, each line end written as lineBreak.
void AppendExternal(std::string& out, const TTextStore& store, int32_t position, int32_t count,
                    std::string_view lineBreak);
