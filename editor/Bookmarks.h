// Marks that move with the text of a document: named marks, breakpoint lines and the code-break mark
// (the execution point). The numbered bookmarks are bits of the line nodes (see TextStore.h).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ClientList.h"
#include "editor/SMStreams.h"

class TTextStore;

struct TCustBookmark {
  std::string Name;
  int32_t Position = 0;
  TCustBookmark* Next = nullptr;
  TCustBookmark* Prev = nullptr;
};

class TCustomBookmarks;
class TSM_Breakpoints;
class TSM_BreakpointData;

// What the named marks tell their clients (the memo showing the document).
class TMarksClient : public TModelClient {
public:
  // A deletion or a clear removed the mark of that name.
  virtual void MarkDeleted(TCustomBookmarks& marks, const std::string& name) = 0;
};

// What a breakpoint list tells its clients (the memo and its gutter). Each step does nothing unless
// the client wants it.
class TBreakpointsClient : public TModelClient {
public:
  // The list was saved or read (Changed), with the breakpoint concerned when there is one.
  virtual void BreakpointsChanged(TSM_Breakpoints& /*list*/, TObject* /*item*/) {}
  // A breakpoint's line or state changed.
  virtual void BreakpointLineChanged(TSM_Breakpoints& /*list*/, TSM_BreakpointData* /*breakpoint*/) {}
  // A breakpoint was switched on or off (after BreakpointLineChanged).
  virtual void BreakpointEnabledChanged(TSM_BreakpointData& /*breakpoint*/) {}
  // The breakpoint is being freed.
  virtual void BreakpointFreed(TSM_BreakpointData& /*breakpoint*/) {}
};

// Named marks, kept in ascending order of position, and found by name (ignoring case).
class TCustomBookmarks : public TObject {
public:
  TCustomBookmarks() = default;
  ~TCustomBookmarks() override;

  TCustBookmark* First() const { return FFirst; }
  // Adds a mark, or moves the mark of that name.
  TCustBookmark* Add(const std::string& name, int32_t position);
  TCustBookmark* Find(const std::string& name) const;
  // The first mark at or after the position.
  TCustBookmark* FindFrom(int32_t position) const;
  size_t Count() const { return FNames.size(); }
  // Removes every mark, telling the clients of each.
  void Clear();
  // Marks at or after the position move by count.
  void AdjustForInsert(int32_t count, int32_t position);
  // Marks inside the deleted characters (after its first position) are removed; marks after them move
  // back by count; a mark at the first position stays.
  void AdjustForDelete(int32_t count, int32_t position);
  void AddClient(TMarksClient* client) { clients_.Add(client); }
  void RemoveClient(TMarksClient* client) { clients_.Remove(client); }

private:
  struct TNoCase {
    bool operator()(const std::string& a, const std::string& b) const { return LowerStr(a) < LowerStr(b); }
  };
  void Unlink(TCustBookmark* mark);
  void Link(TCustBookmark* mark);
  void Remove(TCustBookmark* mark);
  TCustBookmark* FFirst = nullptr;
  std::map<std::string, std::unique_ptr<TCustBookmark>, TNoCase> FNames;
  TClientList<TMarksClient> clients_;
};

class TSM_Breakpoints;

class TSM_BreakpointData : public TObject {
public:
  TSM_BreakpointData(bool enabled = true, int32_t value1 = 0, int32_t value2 = 0, std::string condition = {})
      : Value1(value1), Value2(value2), Condition(std::move(condition)), FEnabled(enabled) {}
  ~TSM_BreakpointData() override;

  int32_t Position = 0;  // offset of the line start
  bool Valid = true;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  int32_t Value1, Value2;  // the caller's values, kept with the breakpoint
  std::string Condition;
  TSM_Breakpoints* Owner = nullptr;  // its list, whose clients hear of its change and its end

private:
  bool FEnabled;
};

struct TLineInfo {
  int32_t Glyph = 0, TextColor = 0, BackColor = 0;
};

// Breakpoint lines: found by the position of their line start; they move with the text, and go
// with their line.
class TSM_Breakpoints : public TSM_Base {
public:
  explicit TSM_Breakpoints(TObject* owner = nullptr) : Owner(owner) {}
  ~TSM_Breakpoints() override;

  bool Sorted = false;  // True: sort before the next search
  int32_t DisabledGlyph = 12, EnabledGlyph = 11;
  int32_t DisabledTextColor = 0xFFFF, DisabledBackColor = 0x8000;
  int32_t EnabledTextColor = 0xFFFFFF, EnabledBackColor = 0xFF;
  TObject* Owner;  // the memo
  bool Modified = false;
  void AddClient(TBreakpointsClient* client) { clients_.Add(client); }
  void RemoveClient(TBreakpointsClient* client) { clients_.Remove(client); }

  // Adds a breakpoint at a line start; the list owns it.
  TSM_BreakpointData* Add(int32_t position, bool enabled = true);
  // Frees the breakpoint and takes it out of the list.
  void Delete(TSM_BreakpointData* breakpoint);
  size_t Count() const { return FItems.size(); }
  TSM_BreakpointData* Items(size_t i) const { return FItems[i].get(); }
  // The breakpoint of the line that starts at the position; none when absent.
  TSM_BreakpointData* Find(int32_t position);
  virtual void Changed(TObject* item);
  virtual bool GetLineInfo(int32_t position, TLineInfo& info);
  // Inserted (count > 0) or deleted (count < 0) characters at the position of the store, told before
  // a deletion takes the characters away (a line is gone when the deletion takes its line end).
  virtual void AdjustLines(const TTextStore& store, int32_t position, int32_t count);

protected:
  friend class TSM_BreakpointData;
  void ItemChanged(TSM_BreakpointData* item);
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TSM_Breakpoints>(); }
  TClientList<TBreakpointsClient> clients_;  // before the items: they tell it as they go
  std::vector<std::unique_ptr<TSM_BreakpointData>> FItems;
};

// The one code-break mark: a deleted line disables it instead of freeing it.
class TSM_CodeBreak : public TSM_Breakpoints {
public:
  explicit TSM_CodeBreak(TObject* owner = nullptr);
  int32_t Glyph = 12, TextColor = 0xFFFFFF, BackColor = 0x800000;
  TSM_BreakpointData& Mark() { return *FMark; }
  bool GetLineInfo(int32_t position, TLineInfo& info) override;
  void AdjustLines(const TTextStore& store, int32_t position, int32_t count) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TSM_CodeBreak>(); }

private:
  std::unique_ptr<TSM_BreakpointData> FMark;
};
