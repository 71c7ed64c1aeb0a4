// A text read a piece at a time: its size and copies of ranges of it. A reader of a huge text kept
// elsewhere (the editor's lines) so holds the piece it reads, never a copy of the whole text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

class TTextSource {
public:
  virtual ~TTextSource() = default;
  virtual size_t Size() const = 0;
  // Appends the characters from `from` on, count of them or those up to the end, to out.
  virtual void AppendRange(std::string& out, size_t from, size_t count) const = 0;
};

// A text in memory as a source.
class TStringTextSource final : public TTextSource {
public:
  explicit TStringTextSource(std::string_view text) : text_(text) {}
  size_t Size() const override { return text_.size(); }
  void AppendRange(std::string& out, size_t from, size_t count) const override {
    if (from < text_.size()) out.append(text_.substr(from, count));
  }

private:
  std::string_view text_;
};

// The size of the pieces the whole-text passes below read.
constexpr size_t kTextSourcePiece = 1u << 20;

// Whether the text holds the character.
bool SourceHolds(const TTextSource& source, char c);
