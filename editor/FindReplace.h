// Find and replace in a document, without a window: the searches of the find dialog and of the
// editor's direct search, replace all in one undo step, and the prompting replace that asks the
// window about each match. The window shows what comes back (the selection, a message) and asks the
// user; nothing here raises a search error or shows anything.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/EditorRegExpr.h"
#include "editor/PlainSearch.h"
#include "editor/TextDocument.h"

// Search flags (the memo's find messages and the dialogs' options).
enum : uint32_t {
  sfNow = 8,              // search at once, without a dialog
  sfMatchCase = 16,
  sfRegExpr = 32,
  sfWholeWord = 64,       // plain text only
  sfBackward = 128,
  sfWrapAround = 0x100,   // a search that meets the end of the text goes on from the other end
  sfInSelection = 0x200,  // replace all: only inside the selection
};

// Message ids of find and replace.
enum : int { kReplacePrompt = 4401, kNotFoundTail = 4403, kNotFoundHead = 4404 };

struct TFindResult {
  bool Found = false;
  int32_t Start = 0, End = 0;  // the match
  bool Error = false;          // the pattern does not compile, or the search was too complex
  std::string Message;         // what to tell the user when nothing was found or on an error
};

enum class TReplaceAnswer { raYes, raNo, raCancel, raAll };

class TFindReplace {
public:
  explicit TFindReplace(TTextDocument& document) : document_(document) {}
  TTextDocument& Document() const { return document_; }

  // The find dialog's search: from the selection on (a repeated search, one whose selection starts
  // at the last match, moves past that match). On a match the selection becomes it.
  TFindResult FindNext(const std::string& text, uint32_t flags, TUndoSelection& selection);
  // The direct search of the editor (no repeat logic): after the selection, or before it backward.
  TFindResult Find(const std::string& text, uint32_t flags, TUndoSelection& selection);
  // Replaces every match from the selection start to the end of the text (the whole text with
  // sfWrapAround, only the selection with sfInSelection) as one undo step. Returns the number of
  // replacements; result tells why there were none.
  int ReplaceAll(const std::string& text, const std::string& replacement, uint32_t flags,
                 TUndoSelection& selection, TFindResult* result = nullptr);
  // Offers each match from the selection start on: the selection becomes the match, then ask says
  // what to do with it (replace, leave, stop, replace this and the rest without asking). All the
  // replacements are one undo step.
  using TAsk = std::function<TReplaceAnswer(const TUndoSelection& match, const std::string& replacement)>;
  int ReplacePrompting(const std::string& text, const std::string& replacement, uint32_t flags,
                       TUndoSelection& selection, const TAsk& ask, TFindResult* result = nullptr);

  // A new search text: the next search is not a repeat.
  void NewSearch(const std::string& text) {
    LastSearchText = text;
    LastFindPosition = -1;
  }
  int32_t LastFindPosition = -1;
  std::string LastSearchText;

  // The replacement of a regular-expression match: "%n" group n, "\n" CR, "\r" LF and the other
  // escapes of the replace dialog. group(n) gives a group's text.
  static std::string ExpandReplacement(const std::string& replacement, const std::function<std::string(int)>& group);
  static std::string NotFoundMessage(const std::string& text);
  // The engine's message, the pattern, and a caret under the place of the error.
  static std::string ExpressionErrorMessage(const std::string& error, const std::string& pattern, int position);

  ed::TREParser& Expression() { return expression_; }
  TSearchTables& SkipTables() { return tables_; }

private:
  // The next match from the position in the flags' direction (a match may begin at from), or none.
  // Empty matches are skipped unless allowEmpty. Raises ERegExprError.
  bool Locate(const std::string& text, uint32_t flags, int32_t from, bool allowEmpty, int32_t& start, int32_t& end);
  // Locate with wrap-around, turning errors and misses into the result.
  TFindResult Search(const std::string& text, uint32_t flags, int32_t from);
  std::string ReplacementFor(const std::string& replacement, uint32_t flags);

  TTextDocument& document_;
  std::unique_ptr<TEdStream> stream_;
  uint64_t streamRevision_ = 0;  // the document's TTextStore::NodesRevision when the stream was set
  ed::TREParser expression_;
  TSearchTables tables_;
};
