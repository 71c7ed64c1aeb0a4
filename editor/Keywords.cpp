/*
 * Stores keywords as a character tree. roots_ is indexed by the first character, and each node's
 * children form a sibling list in ascending character order. Every node gathers the states of all
 * keywords that pass through it. A keyword's last node chains one TKeywordEnd for each state set,
 * with its kind and a follow group registered in groups_. Each change invalidates the cached start
 * set and takes a new generation; BuildStarts later rebuilds the start set and the AsParent marks.
 * TSyntaxKeywords also lists every added keyword with its group, states and kind, so the table can
 * be saved and loaded.
 */
#include "editor/Keywords.h"

#include <atomic>

#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

// Only ASCII letters change. kcUpper capitalises every letter, kcCapitalised capitalises the first
// letter and lowers the rest, kcNone keeps the text, and any other mode lowers every letter. first
// ignores non-letters, so "_eND" capitalised gives "_End".
std::string KeywordInCase(std::string_view text, uint8_t mode) {
  std::string out(text);
  bool first = true;
  for (char& c : out) {
    const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
    if (!upper && !lower) continue;
    const bool wantUpper = mode == kcUpper || (mode == kcCapitalised && first);
    if (mode != kcNone) {
      if (wantUpper && lower) c = static_cast<char>(c - 'a' + 'A');
      if (!wantUpper && upper) c = static_cast<char>(c - 'A' + 'a');
    }
    first = false;
  }
  return out;
}

namespace {
// Every table's generations come from one count, so no two tables (nor a table and a later one at
// its address) ever share one.
std::atomic<uint64_t> gKeywordGenerations{0};
}  // namespace

TKeywords::TKeywords() {
  // An empty group is registered before any keyword, and state 0 is current from the start.
  groups_.Register(TSM_CharGroup());
  CurrentStates.Include(0);
  Changed();
}

void TKeywords::Changed() {
  startsValid_ = false;
  // fetch_add returns the old count, so generations start at 1 and each one is given out once.
  generation_ = gKeywordGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
}

TKeywords::~TKeywords() = default;

TKeywords::Node* TKeywords::NewNode(char ch) {
  nodes_.push_back(std::make_unique<Node>());
  nodes_.back()->Ch = ch;
  return nodes_.back().get();
}

TKeywordEnd* TKeywords::AddKeyword(const std::string& keyword, bool caseSensitive, uint8_t kind,
                                   const TSet256& states, const TSM_CharGroup& followGroup) {
  caseSensitive_ = caseSensitive;
  // An empty keyword adds nothing and gives null.
  if (keyword.empty()) return nullptr;
  // A table without case stores every keyword in lower case.
  std::string kw = caseSensitive ? keyword : LowerStr(keyword);

  // Check for a duplicate before changing anything, so a failed addition leaves the table as it was.
  if (const TKeywordEnd* e = FindKeyword(kw, true))
    for (; e; e = e->Next)
      if (e->States.Meets(states)) throw EKeywords(FmtLoadStr(sidSMDuplicateKeyword, {keyword}));

  Changed();
  Node** link = &roots_[static_cast<uint8_t>(kw[0])];
  Node* node = nullptr;
  for (char ch : kw) {
    // Siblings stay in ascending character order.
    while (*link && static_cast<uint8_t>((*link)->Ch) < static_cast<uint8_t>(ch)) link = &(*link)->Sibling;
    if (!*link || (*link)->Ch != ch) {
      Node* n = NewNode(ch);
      n->Sibling = *link;
      *link = n;
    }
    node = *link;
    // Each node's states are the union of the states of all keywords through it.
    node->States |= states;
    link = &node->Child;
  }

  auto end = std::make_unique<TKeywordEnd>();
  end->States = states;
  // Follow is null for an empty group, so an end without a follow rule carries no group to test.
  end->FollowGroup = groups_.Register(followGroup);
  const TSM_CharGroup& follow = groups_.Get(end->FollowGroup);
  end->Follow = follow.IsEmpty() ? nullptr : &follow;
  end->Kind = kind;
  // New ends go to the tail of the chain, so earlier additions stay ahead of later ones, and the
  // new end is returned.
  TKeywordEnd** tail = &node->Ends;
  while (*tail) tail = &(*tail)->Next;
  *tail = end.get();
  ends_.push_back(std::move(end));
  return *tail;
}

// Walks the tree one character at a time. It gives null when a character is missing, and also when
// the text is only a prefix of stored keywords, because such a node has no Ends.
const TKeywordEnd* TKeywords::FindKeyword(const std::string& text, bool caseSensitive) const {
  if (text.empty()) return nullptr;
  std::string kw = caseSensitive ? text : LowerStr(text);
  const Node* list = roots_[static_cast<uint8_t>(kw[0])];
  const Node* node = nullptr;
  for (char ch : kw) {
    node = list;
    while (node && node->Ch != ch) node = node->Sibling;
    if (!node) return nullptr;
    list = node->Child;
  }
  return node ? node->Ends : nullptr;
}

const TKeywordEnd* TKeywords::Match(TKeywordSource& source, bool caseSensitive, long long& start,
                                    int& length, bool check) const {
  return MatchIn(CurrentStates, source, caseSensitive, start, length, check);
}

void TKeywords::MarkAsParent(const Node* list, const TSet256& parentStates) {
  // Iterative over siblings, recursive only as deep as the longest keyword.
  for (const Node* n = list; n; n = n->Sibling) {
    // A node is marked AsParent when its states equal those of the node above it.
    n->AsParent = n->States == parentStates;
    MarkAsParent(n->Child, n->States);
  }
}

const TSet256& TKeywords::BuildStarts() const {
  // Every character with a root starts a keyword. A lower-case root also lets the matching capital
  // start one.
  starts_.Clear();
  for (unsigned c = 1; c < 256; ++c) {
    if (!roots_[c]) continue;
    // A root's own list holds only itself (siblings of a root are roots of other characters).
    roots_[c]->AsParent = false;
    MarkAsParent(roots_[c]->Child, roots_[c]->States);
    starts_.Include(c);
    // A table matched without case folds the text to lower case first.
    const char ch = static_cast<char>(c);
    if (ch >= 'a' && ch <= 'z') starts_.Include(static_cast<unsigned char>(ch - 'a' + 'A'));
  }
  startsValid_ = true;
  return starts_;
}

const TKeywordEnd* TKeywords::MatchIn(const TSet256& CurrentStates, TKeywordSource& source, bool caseSensitive,
                                      long long& start, int& length, bool check) const {
  return MatchWith(CurrentStates, source, caseSensitive, start, length, check);
}

void TKeywords::Clear() {
  // The nodes are owned by nodes_ and the ends by ends_, so emptying roots_ and releasing both
  // lists removes the whole tree. groups_ is kept.
  Changed();
  roots_.fill(nullptr);
  nodes_.clear();
  ends_.clear();
}

bool TKeywords::IsEmpty() const { return nodes_.empty(); }

// --- TSyntaxKeywords -----------------------------------------------------------------------------

TSyntaxKeywords::TSyntaxKeywords() { list_.OwnsObjects = true; }

TKeywordEnd* TSyntaxKeywords::AddKeyword(const std::string& keyword, bool caseSensitive, uint8_t kind,
                                         const TSet256& states, const TSM_CharGroup& followGroup) {
  TKeywordEnd* end = TKeywords::AddKeyword(keyword, caseSensitive, kind, states, followGroup);
  // The keyword is listed only when the base table took it.
  if (end) {
    auto obj = std::make_unique<TEndStyleObject>();
    obj->Group = followGroup;
    obj->States = states;
    obj->Kind = kind;
    list_.AddObject(keyword, obj.release());
  }
  return end;
}

void TSyntaxKeywords::Clear() {
  TKeywords::Clear();
  list_.Clear();
}

void TSyntaxKeywords::SaveToStream(TStream& stream) const {
  // The stream holds the case flag, the count, then each keyword's name, follow group, states and
  // kind, and after the entries an empty name, which is written only when there is at least one
  // entry.
  StreamWriteInteger(stream, CaseSensitive() ? 1 : 0);
  StreamWriteInteger(stream, list_.Count());
  if (list_.Count() == 0) return;
  for (int i = 0; i < list_.Count(); ++i) {
    auto obj = static_cast<const TEndStyleObject*>(list_.GetObject(i));
    StreamWriteShortStr(stream, list_[i]);
    obj->Group.SaveToStream(stream);
    StreamWriteSet(stream, obj->States);
    StreamWriteInteger(stream, obj->Kind);
  }
  StreamWriteShortStr(stream, "");
}

void TSyntaxKeywords::LoadFromStream(TStream& stream) {
  Clear();
  bool caseSensitive = StreamReadInteger(stream) != 0;
  SetCaseSensitive(caseSensitive);
  // Smallest entry: an empty name, a group without ranges, a state set and the kind.
  int32_t n = StreamReadCount(stream, 1 + 37 + 32 + 4);
  TSM_CharGroup group;
  for (int32_t i = 0; i < n; ++i) {
    std::string keyword = StreamReadShortStr(stream);
    group.LoadFromStream(stream);
    TSet256 states = StreamReadSet(stream);
    int32_t kind = StreamReadInteger(stream);
    // AddKeyword raises on a duplicate in the stream, as it does for one added by hand.
    AddKeyword(keyword, caseSensitive, static_cast<uint8_t>(kind), states, group);
  }
  // When there were entries, the empty name after them must be there; anything else means the
  // count did not match.
  if (n > 0 && !StreamReadShortStr(stream).empty()) throw EReadError(FmtLoadStr(sidSMBadCount, {n}));
}
