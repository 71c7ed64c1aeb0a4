/*
 * Binds key chords, alone or as a pair such as Ctrl+K then I, to numbered editor commands, and
 * converts chords to and from text. TKeyStore holds a tree: root nodes for first chords, each with
 * child nodes for second chords. Its cursor_ remembers a half-typed sequence between presses.
 * TKeyboardActionContoller feeds key presses through the store and fires OnCommand, keeps the
 * command names, and saves names then bindings to a stream and reads them back through AddKeyPair.
 * DefaultKeyController builds the shared default map once.
 */
#include "editor/KeyBindings.h"

#include <algorithm>

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "editor/MemoUnit.h"
#include "editor/SMStrings.h"

namespace {
// Virtual-key codes (the header stays free of windows.h).
enum : uint16_t {
  vkBack = 8, vkTab = 9, vkReturn = 13, vkShift = 16, vkControl = 17, vkMenu = 18, vkEscape = 27, vkSpace = 32, vkPrior = 33, vkNext = 34,
  vkEnd = 35, vkHome = 36, vkLeft = 37, vkUp = 38, vkRight = 39, vkDown = 40, vkInsert = 45,
  vkDelete = 46, vkF1 = 112,
};

struct KeyText {
  uint16_t key;
  const char* text;
};
// The one table of key names that both SMShortCutToText and SMTextToShortCut go through.
const KeyText kKeyTexts[] = {
    {vkBack, "BkSp"},  {vkTab, "Tab"},   {vkReturn, "Enter"}, {vkEscape, "Esc"},   {vkSpace, "Space"},
    {vkPrior, "PgUp"}, {vkNext, "PgDn"}, {vkEnd, "End"},      {vkHome, "Home"},    {vkLeft, "Left"},
    {vkUp, "Up"},      {vkRight, "Right"}, {vkDown, "Down"},  {vkInsert, "Ins"},   {vkDelete, "Del"},
};

// Digits and capital letters are their own key codes. F1 to F12 are the twelve codes from vkF1, so
// vkF1+4 gives "F5". Any other key without an entry gives empty text.
std::string KeyToText(uint16_t key) {
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
  if (key >= vkF1 && key < vkF1 + 12) return std::string("F").append(std::to_string(key - vkF1 + 1));
  for (const KeyText& k : kKeyTexts)
    if (k.key == key) return k.text;
  return {};
}
}  // namespace

uint16_t ShortCutOf(uint16_t key, unsigned shift) {
  // Only the low byte of the key is kept; the modifier bits above it come from shift.
  uint16_t r = static_cast<uint16_t>(key & 0xFF);
  if (shift & TSMShift::Shift) r |= scShift;
  if (shift & TSMShift::Ctrl) r |= scCtrl;
  if (shift & TSMShift::Alt) r |= scAlt;
  return r;
}

// Modifiers are written in the order Shift, Ctrl, Alt, so Ctrl|Shift|'Z' gives "Shift+Ctrl+Z". A
// key without a name gives empty text even with modifiers.
std::string SMShortCutToText(uint16_t shortCut) {
  std::string name = KeyToText(static_cast<uint16_t>(shortCut & 0xFF));
  if (name.empty()) return {};
  std::string r;
  if (shortCut & scShift) r += "Shift+";
  if (shortCut & scCtrl) r += "Ctrl+";
  if (shortCut & scAlt) r += "Alt+";
  return r + name;
}

uint16_t SMTextToShortCut(const std::string& text) {
  std::string rest = Trim(text);
  uint16_t mods = 0;
  // Prefixes are stripped again until none is left, so they may come in any order. A prefix with
  // nothing after it is kept, so "Ctrl+" alone is looked up as a key name and gives 0.
  for (bool again = true; again;) {
    again = false;
    for (auto [prefix, bit] : {std::pair<const char*, uint16_t>{"Shift+", scShift}, {"Ctrl+", scCtrl}, {"Alt+", scAlt}}) {
      if (StartsText(prefix, rest) && rest.size() > std::char_traits<char>::length(prefix)) {
        rest.erase(0, std::char_traits<char>::length(prefix));
        mods |= bit;
        again = true;
      }
    }
  }
  // The key is found by naming every code from 1 to 255 through KeyToText: "Shift+F5" gives
  // scShift | (vkF1+4).
  for (unsigned key = 1; key < 256; ++key) {
    std::string name = KeyToText(static_cast<uint16_t>(key));
    if (!name.empty() && SameText(name, rest)) return static_cast<uint16_t>(key | mods);
  }
  return 0;
}

const std::vector<std::pair<std::string, int>>& KeyNameList() {
  // Built once on first use, then sorted by name so that KeyCodeOfName can search it with
  // lower_bound.
  static const std::vector<std::pair<std::string, int>> names = [] {
    std::vector<std::pair<std::string, int>> v = {
        {"backspace", vkBack}, {"delete", vkDelete}, {"down", vkDown},     {"end", vkEnd},
        {"home", vkHome},      {"insert", vkInsert}, {"left", vkLeft},     {"pagedown", vkNext},
        {"pageup", vkPrior},   {"return", vkReturn}, {"right", vkRight},   {"space", vkSpace},
        {"up", vkUp},          {"tab", vkTab},
    };
    for (int i = 1; i <= 12; ++i) v.push_back({std::string("f").append(std::to_string(i)), vkF1 + i - 1});
    std::sort(v.begin(), v.end());
    return v;
  }();
  return names;
}

int KeyCodeOfName(const std::string& name) {
  std::string lower = LowerStr(name);
  const auto& names = KeyNameList();
  // -1 sorts before every real code, so lower_bound lands on the entry with that name if there is
  // one.
  auto it = std::lower_bound(names.begin(), names.end(), std::pair<std::string, int>{lower, -1});
  return it != names.end() && it->first == lower ? it->second : -1;
}

// --- TKeyStore -----------------------------------------------------------------------------------

TKeyStore::Node* TKeyStore::FindIn(const List& list, uint16_t chord) {
  // A linear search; each list holds one node for each chord.
  for (const auto& n : list)
    if (n->Chord == chord) return n.get();
  return nullptr;
}

void TKeyStore::RaiseAmbiguous(int newCommand, int oldCommand) const {
  // The message names the new command first, then the bound one; a command without a name shows as
  // empty quotes.
  throw EAmbigiousKeyPair(LoadResString(sidSMDuplicateKeySequence) + "\r\n\"" +
                          owner_->CommandName(newCommand) + "\" and \"" + owner_->CommandName(oldCommand) +
                          "\"");
}

void TKeyStore::AddKeyPair(uint16_t first, uint16_t second, int command) {
  Node* node = FindIn(roots_, first);
  // A single chord may not be bound where it already starts a sequence.
  if (node && !node->Children.empty() && second == 0) RaiseAmbiguous(command, node->Children.front()->Command);
  if (second != 0) second = static_cast<uint16_t>(second & ~scModifiers);
  Node* target = node;
  if (second != 0 && node) target = FindIn(node->Children, second);
  // Both conflicts are known before anything is added, so a refused binding changes nothing.
  if (target && target->Command != -1 && target->Command != command) RaiseAmbiguous(command, target->Command);

  // Binding the same chord again to the same command raises nothing and only sets the node again.
  if (!node) {
    roots_.push_back(std::make_unique<Node>());
    node = roots_.back().get();
    node->Chord = first;
  }
  if (second == 0) {
    node->Bound = true;
    node->Command = command;
    return;
  }
  Node* child = FindIn(node->Children, second);
  if (!child) {
    node->Children.push_back(std::make_unique<Node>());
    child = node->Children.back().get();
    child->Chord = second;
    child->Parent = node;
  }
  child->Bound = true;
  child->Command = command;
}

int TKeyStore::KeyPress(uint16_t chord) {
  // After the first chord of a sequence, only the children of that chord are searched, with the
  // modifiers dropped. Returns 1 when nothing matches, 0 when the chord starts a sequence (the
  // cursor then waits on its children), and 2 with lastCommand_ set when a binding is complete.
  List* list = cursor_ ? cursor_ : &roots_;
  if (cursor_) chord = static_cast<uint16_t>(chord & ~scModifiers);
  Node* node = FindIn(*list, chord);
  if (!node) return 1;
  if (!node->Children.empty()) {
    cursor_ = &node->Children;
    return 0;
  }
  lastCommand_ = node->Command;
  cursor_ = nullptr;
  return 2;
}

void TKeyStore::CollectBindings(const List& list, std::vector<Binding>& out) {
  // A list's bound nodes come before the lists of their children. A child reports its parent's
  // chord as First and its own as Second.
  for (const auto& n : list)
    if (n->Bound)
      out.push_back({n->Parent ? n->Parent->Chord : n->Chord, n->Parent ? n->Chord : uint16_t{0}, n->Command});
  for (const auto& n : list) CollectBindings(n->Children, out);
}

std::vector<TKeyStore::Binding> TKeyStore::Bindings() const {
  std::vector<Binding> out;
  CollectBindings(roots_, out);
  return out;
}

// --- TKeyboardActionContoller --------------------------------------------------------------------

TKeyboardActionContoller::TKeyboardActionContoller() : keys_(std::make_unique<TKeyStore>(this)) {}

void TKeyboardActionContoller::KeyDown(uint16_t& key, unsigned& shift, bool& handled) {
  // Shift, Ctrl or Alt on its own (pressed, or repeating while held) between the chords of a
  // sequence does not end it: the second chord is typed with them.
  if (keys_->Waiting() && (key == vkShift || key == vkControl || key == vkMenu)) return;
  // ShortCutOf packs the key and the modifier state into one chord for the store.
  switch (keys_->KeyPress(ShortCutOf(key, shift))) {
    case 0:
      handled = true;
      // The first chord of a sequence is swallowed: key and shift are cleared, so the editor does
      // not act on it.
      key = 0;
      shift = 0;
      break;
    case 1:
      // A chord that continues no sequence cancels the half-typed one and passes on unhandled.
      keys_->ResetCursor();
      break;
    default: {
      handled = true;
      key = 0;
      shift = 0;
      int command = keys_->LastCommand();
      keys_->ResetCursor();
      Fire(OnCommand, this, command);
      break;
    }
  }
}

void TKeyboardActionContoller::AddCommandName(int command, const std::string& name) {
  // A second name for the same command replaces the first, so each command keeps one entry.
  for (auto& entry : names_)
    if (entry.first == command) {
      entry.second = name;
      return;
    }
  names_.emplace_back(command, name);
}

std::string TKeyboardActionContoller::CommandName(int command) const {
  for (const auto& entry : names_)
    if (entry.first == command) return entry.second;
  return {};
}

bool TKeyboardActionContoller::FirstKey(int command, uint16_t& first, uint16_t& second) const {
  // FirstKey must come first: it resets the shared index that NextKey moves on from.
  enumIndex_ = 0;
  return NextKey(command, first, second);
}

bool TKeyboardActionContoller::NextKey(int command, uint16_t& first, uint16_t& second) const {
  // Each call collects the bindings again and continues at enumIndex_, so an enumeration sees
  // changes made between calls.
  std::vector<TKeyStore::Binding> all = keys_->Bindings();
  while (enumIndex_ < all.size()) {
    const TKeyStore::Binding& b = all[enumIndex_++];
    if (b.Command == command) {
      first = b.First;
      second = b.Second;
      return true;
    }
  }
  first = second = 0;
  return false;
}

void TKeyboardActionContoller::Clear() {
  // A new store drops all bindings and any half-typed sequence together.
  keys_ = std::make_unique<TKeyStore>(this);
  names_.clear();
}

void TKeyboardActionContoller::Assign(const TObject& source) {
  auto src = dynamic_cast<const TKeyboardActionContoller*>(&source);
  if (!src) throw Exception(FmtLoadStr(sidSMCannotAssignKeys, {SMClassName(source), SMClassName(*this)}));
  // Copies names and bindings by saving the source and loading the copy.
  AssignByStream(*src);
}

void TKeyboardActionContoller::SaveToStream(TStream& stream) const {
  // The stream holds a count and (command, name) pairs, then a count and (first, second, command)
  // triples, in Bindings order.
  StreamWriteInteger(stream, static_cast<int32_t>(names_.size()));
  for (const auto& [command, name] : names_) {
    StreamWriteInteger(stream, command);
    StreamWriteShortStr(stream, name);
  }
  std::vector<TKeyStore::Binding> bindings = keys_->Bindings();
  StreamWriteInteger(stream, static_cast<int32_t>(bindings.size()));
  for (const auto& b : bindings) {
    StreamWriteWord(stream, b.First);
    StreamWriteWord(stream, b.Second);
    StreamWriteInteger(stream, b.Command);
  }
}

void TKeyboardActionContoller::LoadFromStream(TStream& stream) {
  // Clearing first makes the loaded map replace the current one. AddKeyPair raises on conflicting
  // bindings in the stream.
  Clear();
  // The second argument is the smallest size of one entry: for a name, the command and an empty
  // name; for a binding, two words and the command.
  int32_t n = StreamReadCount(stream, 5);
  for (int32_t i = 0; i < n; ++i) {
    int32_t command = StreamReadInteger(stream);
    AddCommandName(command, StreamReadShortStr(stream));
  }
  int32_t b = StreamReadCount(stream, 8);
  for (int32_t i = 0; i < b; ++i) {
    uint16_t first = StreamReadWord(stream);
    uint16_t second = StreamReadWord(stream);
    int32_t command = StreamReadInteger(stream);
    keys_->AddKeyPair(first, second, command);
  }
  keys_->ResetCursor();
}

std::string SourceMemoVersionText() { return "<TSourceMemo>:4.00.00.19_sm"; }

const TKeyboardActionContoller& DefaultKeyController() {
  // The map is built once, on the first call, and shared after that.
  static const std::unique_ptr<TKeyboardActionContoller> controller = [] {
    // The controller is made when the editor's unit starts: the unit's other start-up steps go with it.
    SourceMemoUnit();
    auto c = std::make_unique<TKeyboardActionContoller>();
    // Each of the kEditorCommandCount commands gets the resource string at sidSMCommandNameBase
    // plus its number.
    for (int i = 0; i < kEditorCommandCount; ++i) c->AddCommandName(i, LoadResString(sidSMCommandNameBase + i));
    const uint16_t ctrl = scCtrl;
    // Each entry pairs a chord, a key code with modifier bits, with the command number it runs.
    const uint16_t singles[][2] = {
        {vkLeft, 0},          {vkRight, 1},          {vkHome, 2},          {vkEnd, 3},
        {vkUp, 4},            {vkDown, 5},           {vkPrior, 6},         {vkNext, 7},
        {ctrl | vkLeft, 8},   {ctrl | vkRight, 9},   {ctrl | vkHome, 10},  {ctrl | vkEnd, 11},
        {ctrl | 'X', 12},     {ctrl | 'C', 13},      {ctrl | 'V', 14},     {vkDelete, 15},
        {vkBack, 16},         {vkInsert, 19},        {ctrl | 'Y', 40},     {ctrl | 'Z', 41},
        {ctrl | scShift | 'Z', 42}, {ctrl | vkBack, 43}, {ctrl | vkDelete, 45}, {ctrl | vkUp, 46},
        {ctrl | vkDown, 47},
    };
    for (const auto& s : singles) c->AddKeyPair(s[0], 0, s[1]);
    // Ctrl+K and Ctrl+Q only start sequences: Ctrl+K with I, U, P or a digit from 0 to 9 (commands
    // 20 to 29), and Ctrl+Q with a digit (commands 30 to 39).
    c->AddKeyPair(ctrl | 'K', 'I', 17);
    c->AddKeyPair(ctrl | 'K', 'U', 18);
    for (int i = 0; i < 10; ++i) c->AddKeyPair(ctrl | 'K', static_cast<uint16_t>('0' + i), 20 + i);
    for (int i = 0; i < 10; ++i) c->AddKeyPair(ctrl | 'Q', static_cast<uint16_t>('0' + i), 30 + i);
    c->AddKeyPair(ctrl | 'K', 'P', 44);
    return c;
  }();
  return *controller;
}
