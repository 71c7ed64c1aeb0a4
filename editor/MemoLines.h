// The memo's text as a list of lines (the memo's Lines): every operation goes to the memo, through
// its edit-control messages or its load and save, so code written for a string list works on it.
// Items are lines without their line ends, as long as they are.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/StringList.h"

class TCustomSourceMemo;
class TStream;

// windows.h turns GetObject into GetObjectA when it comes first; the list's member keeps its name.
#ifdef GetObject
#undef GetObject
#endif

class TCustomSourceMemoStrings : public TStrings {
public:
  // Count and index logical lines (a line up to its line end) instead of display lines, where word
  // wrap or a very long line has cut a line into several.
  bool LogicalLines = false;
};

class TSourceMemoStrings : public TCustomSourceMemoStrings {
public:
  explicit TSourceMemoStrings(TCustomSourceMemo* memo) : memo_(memo) {}
  TCustomSourceMemo* Memo() const { return memo_; }

  int Count() const override;
  std::string Get(int index) const override;
  // Lines carry no objects.
  TObject* GetObject(int) const override { return nullptr; }
  void Put(int index, const std::string& s) override;
  // At the start of line index; at the count or beyond, after the last line (on a line of its own
  // when the text does not end in a line break). Nothing for index < 0.
  void Insert(int index, const std::string& s) override;
  // The line with its line end; nothing for a line that does not exist.
  void Delete(int index) override;
  void Clear() override;
  std::string Text() const override;
  // Nothing happens when the text equals the memo's (line breaks made uniform first).
  void SetText(const std::string& text) override;

  // Appends the other list's lines in one edit (one undo step).
  void AddStrings(const TStrings& other);
  void AddStrings(const std::vector<std::string>& items);
  void LoadFromFile(const std::string& fileName);
  // False when the save failed (the failure has been reported; the file is as it was).
  bool SaveToFile(const std::string& fileName);
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);

protected:
  void SetUpdateState(bool updating) override;

private:
  // The offsets of a line: its start, the end of its characters (before the line end) and the
  // start of the line after it (the text end for the last). False when there is no such line.
  bool LineSpan(int index, int32_t& start, int32_t& end, int32_t& next) const;
  void AppendText(const std::string& lines);
  TCustomSourceMemo* memo_;
};
