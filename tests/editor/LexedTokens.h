// The tokens of a text as the lexer hands them out, for the lexer and scheme tests to compare.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/Parser.h"

namespace {

struct Tok {
  int kind;
  std::string text;
  bool operator==(const Tok&) const = default;
};

void PrintTo(const Tok& t, std::ostream* os) { *os << t.kind << ":\"" << t.text << "\""; }

// The tokens of a text other than plain text, lexed from state 0 with the state carried over lines;
// the plain text's pieces go to plain when given. Every token must follow the one before and the
// last must end the text.
std::vector<Tok> Lex(TSourceMemoParser& parser, const std::string& text, std::string* plain = nullptr) {
  TTextStore store;
  store.SetText(text);
  store.SetRawText(true);
  const std::string stored = store.GetText();
  std::vector<Tok> out;
  int32_t expected = 0;
  LexDocument(parser, store, [&](uint8_t kind, int32_t start, int32_t length) {
    EXPECT_EQ(start, expected) << "tokens must follow each other";
    expected = start + length;
    std::string chunk = stored.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    if (kind)
      out.push_back({kind, chunk});
    else if (plain)
      *plain += chunk;
  });
  EXPECT_EQ(expected, store.TextLength()) << "the whole text is covered";
  return out;
}

}  // namespace
