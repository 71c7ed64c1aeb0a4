// The small HTML subset of the HTML label, read piece by piece from the front of the text: words
// (with the four entities decoded), tags, attribute values and colour values. No windows here: the
// label's layout asks these routines what comes next and measures and draws it itself.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "classlib/Types.h"

namespace htmlmarkup {

enum class TPieceKind { Word, Tag };

struct TPiece {
  TPieceKind Kind = TPieceKind::Word;
  // A word: its text with the entities decoded; a tag: the tag as written, "<" to ">" inclusive (to
  // the end of the text when no ">" closes it).
  std::string Text;
  // How many characters of the source the piece takes.
  size_t Length = 0;
  // A word that ends in a blank (the blank is part of Text).
  bool EndsInBlank = false;
};

// The piece at pos (pos < text.size()). A word runs to the next "<" when that comes before the next
// blank, else up to and including the next blank, else to the end.
TPiece NextPiece(std::string_view text, size_t pos);

// "&lt;", "&gt;", "&amp;" and "&quot;" decoded; any other "&" stays as it is.
std::string DecodeEntities(std::string_view word);

// What a tag does, by its first letter after "<" or "</" and the exact forms the label knows.
enum class TTagKind {
  None,          // removed without effect
  Anchor,        // <A ... href="...">
  Bold,          // <B>
  LineBreak,     // <BR>
  Body,          // <BODY ...>
  Font,          // <F...>
  Rule,          // <H...>
  Italic,        // <I>
  Indent,        // <IND ...>
  Image,         // <IMG ...>
  Paragraph,     // <P...>
  StrikeOut,     // <S>
  Subscript,     // <SUB>
  Superscript,   // <SUP>
  Underline,     // <U...>
  EndAnchor,     // </A...>
  EndBold,       // </B...>
  EndFont,       // </F...>
  EndItalic,     // </I...>
  EndParagraph,  // </P...>
  EndStrikeOut,  // </S>
  EndSubSup,     // </SU...>
  EndUnderline,  // </U...>
};
TTagKind ClassifyTag(std::string_view tag);

// The value of an attribute of a tag: the text between the two double quotes that follow the
// attribute's name (found without regard to case); empty when the name or the quotes are missing.
bool AttributeValue(std::string_view tag, std::string_view name, std::string& value);

// A colour value: a text holding "cl" is a colour name ("clred", "clbtnface"...; an unknown name gives
// black), one holding "#" is read as RRGGBB. False for any other text.
bool ParseColorValue(std::string_view value, TColor& color);

// Paragraph alignment of a <P align="..."> value: 0 left, 1 right, 2 centre; -1 for anything else.
int ParseAlignValue(std::string_view value);

}  // namespace htmlmarkup
