// Code templates and auto-replace: macro tables whose names are found in a keyword trie and whose
// bodies replace the word before the caret, on the expansion key (templates) or on a trigger key
// typed after the word (auto-replace). The pop-up list of templates belongs to the memo.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/StringList.h"
#include "editor/Keywords.h"

// A macro's texts, the object of its name in the macro list.
class TMacro : public TObject {
public:
  std::string Description;
  std::string Body;
};

class TMacroKeywords : public TKeywords {
public:
  TMacroKeywords();

  // Replaces a macro of the same name. The name is lower-cased unless case-sensitive.
  void AddMacro(const std::string& name, const std::string& description, bool caseSensitive,
                const std::string& body);
  void Clear() override;
  // Sorted names; each object is a TMacro.
  const TStringList& Macros() const { return macros_; }
  // Out of line: where windows.h renames GetObject, a call made in the header would not link.
  const TMacro* MacroAt(int index) const;

  // True when the key (virtual-key code and TSMShift modifiers) expands a macro of this table.
  virtual bool IsExpansionKey(uint16_t key, unsigned shift) const;
  // True when the word is a macro name with a body.
  bool Find(const std::string& word, std::string& body) const;

  // The macro whose name ends at the caret (0-based offset into text): the longest name that starts
  // at the text's start, after a non-word character, or with a non-word character of its own.
  // Sets start to where the name begins. Only macros with a body count.
  bool FindBeforeCaret(const std::string& text, int caret, int& start, std::string& body) const;
  // The body as inserted into a line: with the indent option, every line break (CR, optionally
  // followed by LF) is followed by the blanks and tabs that start the line.
  std::string IndentedBody(const std::string& body, const std::string& line) const;
  // The word characters (letters, digits, "_") just before the caret.
  static std::string PartialWord(const std::string& text, int caret);
  // The entry of the pop-up list to highlight for a partial word: the first macro whose name holds
  // it, else the first one; -1 when there are none.
  int PopupIndex(const std::string& partial) const;

  uint16_t ExpansionKey;
  bool Enabled = true;
  // Key handled after expansion, indent inserted lines, caret placement, offer the pop-up list.
  bool HandledAfterExpansion = true;
  bool IndentLines = true;
  bool PlaceCaret = true;
  bool OfferPopup = true;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TMacroKeywords>(); }
  void SaveMacros(TStream& stream) const;
  void LoadMacros(TStream& stream);

private:
  TStringList macros_;
};

class TCodeTemplates : public TMacroKeywords {
public:
  // A source that is not a TCodeTemplates raises Exception.
  void Assign(const TObject& source) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TCodeTemplates>(); }
};

class TAutoReplace : public TCodeTemplates {
public:
  TAutoReplace();

  // Characters and key specifiers "\{Return}"; an unclosed specifier raises ESourceMemo.
  const std::string& TriggerText() const { return triggerText_; }
  void SetTriggerText(const std::string& text);
  // Key codes: virtual-key code + 256 Shift + 512 Ctrl + 2048 Alt.
  const std::vector<int>& Triggers() const { return triggers_; }

  bool IsExpansionKey(uint16_t key, unsigned shift) const override;
  void Assign(const TObject& source) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TAutoReplace>(); }

private:
  std::string triggerText_;
  std::vector<int> triggers_;
};

// The key code (virtual key + 256 Shift + 512 Ctrl + 2048 Alt) that types a character with the
// keyboard layout; -1 when no key does.
int SMCharKeyCode(char c);
