/*
 * Keeps macro tables that map names to description and body texts, and finds the name ending at
 * the caret so its body can replace it. AddMacro puts each name both in a sorted list that holds
 * the TMacro and in the inherited keyword trie, with the trie entry's Data pointing at that
 * TMacro. Find and FindBeforeCaret reach bodies through the trie, while saving and the pop-up
 * index walk the list. Templates stream only the macros, the expansion key text and the enabled
 * flag. Auto-replace adds its trigger text, which SetTriggerText turns into key codes that each
 * key press is compared against.
 */
#include "editor/CodeTemplates.h"

#include "classlib/ResStrings.h"
#include "editor/KeyBindings.h"
#include "editor/SMStrings.h"

namespace {
// Word characters are the ASCII letters, digits and underscore; bytes above 127 never count.
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Packs a key press into the trigger code form: the key's low byte plus 256 for Shift, 512 for
// Ctrl and 2048 for Alt, so Ctrl+Shift on key 65 gives 65 + 256 + 512 = 833.
int KeyCodeOf(uint16_t key, unsigned shift) {
  int code = key & 0xFF;
  if (shift & TSMShift::Shift) code += 256;
  if (shift & TSMShift::Ctrl) code += 512;
  if (shift & TSMShift::Alt) code += 2048;
  return code;
}
}  // namespace

// --- TMacroKeywords ------------------------------------------------------------------------------

TMacroKeywords::TMacroKeywords() : ExpansionKey(static_cast<uint16_t>(scCtrl | 'J')) {
  // With OwnsObjects set, the list is the holder of each TMacro; the trie entries only point at
  // them through Data.
  macros_.OwnsObjects = true;
  macros_.SetCaseSensitive(true);
  // Sorted and case-sensitive, so Find in AddMacro looks up the exact key, which is already
  // lower-cased for case-insensitive names.
  macros_.SetSorted(true);
}

const TMacro* TMacroKeywords::MacroAt(int index) const { return static_cast<const TMacro*>(macros_.GetObject(index)); }

void TMacroKeywords::AddMacro(const std::string& name, const std::string& description, bool caseSensitive,
                              const std::string& body) {
  // An empty name is ignored rather than entered as an empty keyword.
  if (name.empty()) return;
  std::string key = caseSensitive ? name : LowerStr(name);
  int index;
  // A second macro with the same key only replaces the description and body, because the trie
  // entry already points at this TMacro and nothing new is added.
  if (macros_.Find(key, index)) {
    auto macro = static_cast<TMacro*>(macros_.GetObject(index));
    macro->Description = description;
    macro->Body = body;
    return;
  }
  auto macro = std::make_unique<TMacro>();
  macro->Description = description;
  macro->Body = body;
  TKeywordEnd* end = AddKeyword(key, caseSensitive, 0, TSet256::Of({0}), TSM_CharGroup());
  // The trie entry is pointed at the TMacro before release hands the same pointer to the list, so
  // both refer to one object.
  end->Data = macro.get();
  macros_.AddObject(key, macro.release());
}

void TMacroKeywords::Clear() {
  // The trie is emptied before the list, so no keyword entry is left pointing at a TMacro the list
  // has let go.
  TKeywords::Clear();
  macros_.Clear();
}

bool TMacroKeywords::IsExpansionKey(uint16_t key, unsigned shift) const {
  // A disabled table never expands, whatever the key.
  return Enabled && ShortCutOf(key, shift) == ExpansionKey;
}

bool TMacroKeywords::Find(const std::string& word, std::string& body) const {
  // Several trie entries can end at one word, linked by Next; the first whose TMacro has a
  // non-empty body wins, so a macro with an empty body never expands.
  for (const TKeywordEnd* e = FindKeyword(word, CaseSensitive()); e; e = e->Next) {
    auto macro = dynamic_cast<const TMacro*>(e->Data);
    if (macro && !macro->Body.empty()) {
      body = macro->Body;
      return true;
    }
  }
  return false;
}

bool TMacroKeywords::FindBeforeCaret(const std::string& text, int caret, int& start, std::string& body) const {
  // A caret at 0 or less has nothing before it; a caret past the end is clamped to the text's
  // length.
  if (caret <= 0) return false;
  if (caret > static_cast<int>(text.size())) caret = static_cast<int>(text.size());
  // Names are short strings, so none starts further back.
  for (int s = caret > 255 ? caret - 255 : 0; s < caret; ++s) {
    // Skips starts inside a word: in "xfor" a macro "for" is not tried at start 1, because both
    // 'x' and 'f' are word characters.
    if (s > 0 && IsWordChar(text[static_cast<size_t>(s - 1)]) && IsWordChar(text[static_cast<size_t>(s)])) continue;
    TStringKeywordSource source(text, s, caret);
    long long at;
    int length;
    const TKeywordEnd* e = Match(source, CaseSensitive(), at, length);
    // The match must end exactly at the caret; one that stops short of it is rejected.
    if (!e || s + length != caret) continue;
    auto macro = dynamic_cast<const TMacro*>(e->Data);
    if (!macro || macro->Body.empty()) continue;
    start = s;
    body = macro->Body;
    return true;
  }
  return false;
}

std::string TMacroKeywords::IndentedBody(const std::string& body, const std::string& line) const {
  // Without the indent option the body is inserted as it is.
  if (!IndentLines) return body;
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  std::string indent = line.substr(0, n);
  std::string r;
  // After each CR, and after its LF when one follows, the line's leading blanks and tabs are
  // added; a lone LF gets no indent. The body "a\r\nb" with the line "  x" gives "a\r\n  b".
  for (size_t i = 0; i < body.size(); ++i) {
    r += body[i];
    if (body[i] != '\r') continue;
    if (i + 1 < body.size() && body[i + 1] == '\n') r += body[++i];
    r += indent;
  }
  return r;
}

std::string TMacroKeywords::PartialWord(const std::string& text, int caret) {
  if (caret > static_cast<int>(text.size())) caret = static_cast<int>(text.size());
  int s = caret;
  while (s > 0 && IsWordChar(text[static_cast<size_t>(s - 1)])) --s;
  return s < caret ? text.substr(static_cast<size_t>(s), static_cast<size_t>(caret - s)) : std::string();
}

int TMacroKeywords::PopupIndex(const std::string& partial) const {
  if (macros_.Count() == 0) return -1;
  // List keys are already lower-cased for case-insensitive tables, so the partial is lower-cased
  // to match them. An empty partial is found in the first name, which gives 0.
  std::string p = CaseSensitive() ? partial : LowerStr(partial);
  for (int i = 0; i < macros_.Count(); ++i)
    if (macros_[i].find(p) != std::string::npos) return i;
  // When no name holds the partial, the first entry is highlighted anyway.
  return 0;
}

void TMacroKeywords::SaveMacros(TStream& stream) const {
  StreamWriteInteger(stream, macros_.Count());
  for (int i = 0; i < macros_.Count(); ++i) {
    StreamWriteShortStr(stream, macros_[i]);
    StreamWriteShortStr(stream, MacroAt(i)->Description);
    StreamWriteLongStr(stream, MacroAt(i)->Body);
  }
  // The expansion key is stored as shortcut text, which LoadMacros parses back.
  StreamWriteLongStr(stream, SMShortCutToText(ExpansionKey));
  StreamWriteFlags(stream, Enabled ? 1 : 0);
}

void TMacroKeywords::LoadMacros(TStream& stream) {
  // The stream does not say whether names are case-sensitive: the receiver's setting holds.
  bool caseSensitive = CaseSensitive();
  // Clear resets the table before reading. The case setting was taken just before it, so AddMacro
  // applies that setting to every name read.
  Clear();
  int32_t n = StreamReadCount(stream, 6);
  for (int32_t i = 0; i < n; ++i) {
    std::string name = StreamReadShortStr(stream);
    std::string description = StreamReadShortStr(stream);
    std::string body = StreamReadLongStr(stream);
    AddMacro(name, description, caseSensitive, body);
  }
  std::string keyText = StreamReadLongStr(stream);
  // The text "Ctrl+J" maps straight to the default key; any other text goes through
  // SMTextToShortCut.
  ExpansionKey = keyText == "Ctrl+J" ? static_cast<uint16_t>(scCtrl | 'J') : SMTextToShortCut(keyText);
  Enabled = StreamReadFlags(stream) != 0;
}

// --- TCodeTemplates ------------------------------------------------------------------------------

void TCodeTemplates::Assign(const TObject& source) {
  auto src = dynamic_cast<const TCodeTemplates*>(&source);
  // Only TCodeTemplates and its derived classes can be assigned; anything else raises Exception
  // naming both classes.
  if (!src)
    throw Exception(FmtLoadStr(sidSMCannotAssignTemplates, {SMClassName(source), SMClassName(*this)}));
  AssignByStream(*src);
}

void TCodeTemplates::SaveToStream(TStream& stream) const { SaveMacros(stream); }
void TCodeTemplates::LoadFromStream(TStream& stream) { LoadMacros(stream); }

// --- TAutoReplace --------------------------------------------------------------------------------

TAutoReplace::TAutoReplace() {
  // Auto-replace starts with key handling after expansion, indenting, caret placement and the
  // pop-up list all off, while templates start with all four on.
  HandledAfterExpansion = IndentLines = PlaceCaret = OfferPopup = false;
}

void TAutoReplace::SetTriggerText(const std::string& text) {
  std::vector<int> triggers;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash followed by "{" opens a key specifier such as "\{Return}"; a backslash before
    // anything else is an ordinary character.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '{') {
      // The name is letters and digits; a "}" further on does not close it.
      size_t close = i + 2;
      while (close < text.size() && IsWordChar(text[close]) && text[close] != '_') ++close;
      if (close >= text.size() || text[close] != '}') throw ESourceMemo(LoadResString(sidSMBadKeySpecifier));
      int code = KeyCodeOfName(text.substr(i + 2, close - i - 2));
      // An unknown key name gives a negative code and is dropped; the scan resumes after the
      // closing brace.
      if (code >= 0) triggers.push_back(code);
      i = close;
      continue;
    }
    // A character that no key types gives -1 and adds no trigger.
    int code = SMCharKeyCode(text[i]);
    if (code >= 0) triggers.push_back(code);
  }
  // Text and codes are stored only after the whole text has parsed, so a bad specifier leaves the
  // previous triggers in place.
  triggerText_ = text;
  triggers_ = std::move(triggers);
}

bool TAutoReplace::IsExpansionKey(uint16_t key, unsigned shift) const {
  // With no triggers, as after Assign from plain templates, no key expands.
  if (!Enabled || triggers_.empty()) return false;
  int code = KeyCodeOf(key, shift);
  for (int t : triggers_)
    if (t == code) return true;
  return false;
}

void TAutoReplace::Assign(const TObject& source) {
  // Plain templates carry no trigger text: take their macros and keep no triggers.
  auto src = dynamic_cast<const TCodeTemplates*>(&source);
  // Plain templates are copied through a memory stream: their SaveToStream writes only the macro
  // part, which LoadMacros reads back.
  if (src && !dynamic_cast<const TAutoReplace*>(src)) {
    TMemoryStream stream;
    src->SaveToStream(stream);
    stream.SetPosition(0);
    LoadMacros(stream);
    SetTriggerText("");
    return;
  }
  // Another TAutoReplace, or a source that is not templates at all, goes to the base Assign, which
  // raises for the latter.
  TCodeTemplates::Assign(source);
}

void TAutoReplace::SaveToStream(TStream& stream) const {
  SaveMacros(stream);
  // The trigger text follows the macros, and LoadFromStream reads them in the same order.
  StreamWriteShortStr(stream, triggerText_);
}

void TAutoReplace::LoadFromStream(TStream& stream) {
  LoadMacros(stream);
  SetTriggerText(StreamReadShortStr(stream));
}
