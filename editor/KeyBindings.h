// Key bindings: one key chord or a sequence of two chords (Ctrl+K then I) to a numbered editor
// command, the process-wide default key map, the key-name table and short-cut texts.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/Menus.h"
#include "editor/SMStreams.h"

// A chord: the virtual-key code in the low byte plus the shortcut modifier bits (scShift, scCtrl,
// scAlt).
constexpr uint16_t scModifiers = scShift | scCtrl | scAlt;

// Modifier keys as the memo's key handlers report them.
struct TSMShift {
  static constexpr unsigned Shift = 1, Alt = 2, Ctrl = 4;
};

uint16_t ShortCutOf(uint16_t key, unsigned shift);

// Short-cut texts such as "Ctrl+Shift+Z" or "F5"; unknown text gives 0.
std::string SMShortCutToText(uint16_t shortCut);
uint16_t SMTextToShortCut(const std::string& text);

// The key names used in key specifiers ("return", "f1" ...), in sorted order, with their key codes.
const std::vector<std::pair<std::string, int>>& KeyNameList();
// The key code of a name, compared in lower case; -1 when unknown.
int KeyCodeOfName(const std::string& name);

constexpr int kEditorCommandCount = 48;

class TKeyboardActionContoller;

class TKeyStore {
public:
  explicit TKeyStore(TKeyboardActionContoller* owner) : owner_(owner) {}
  TKeyStore(const TKeyStore&) = delete;
  TKeyStore& operator=(const TKeyStore&) = delete;

  // Binds a chord, or a chord and a second chord (0 for none; its modifiers are dropped).
  // Conflicting bindings raise EAmbigiousKeyPair and leave the earlier one in place.
  void AddKeyPair(uint16_t first, uint16_t second, int command);
  // 0: wait for the next chord; 1: no binding; 2: a command was found (LastCommand).
  int KeyPress(uint16_t chord);
  void ResetCursor() { cursor_ = nullptr; }
  bool Waiting() const { return cursor_ != nullptr; }
  int LastCommand() const { return lastCommand_; }

  struct Binding {
    uint16_t First, Second;
    int Command;
  };
  // The bound nodes in their saved order: a list's nodes, then the lists of their children.
  std::vector<Binding> Bindings() const;

private:
  struct Node {
    uint16_t Chord = 0;
    Node* Parent = nullptr;
    std::vector<std::unique_ptr<Node>> Children;
    bool Bound = false;
    int Command = -1;
  };
  using List = std::vector<std::unique_ptr<Node>>;
  static Node* FindIn(const List& list, uint16_t chord);
  [[noreturn]] void RaiseAmbiguous(int newCommand, int oldCommand) const;
  static void CollectBindings(const List& list, std::vector<Binding>& out);

  TKeyboardActionContoller* owner_;
  List roots_;
  List* cursor_ = nullptr;
  int lastCommand_ = -1;
};

using TKeyCommandEvent = std::function<void(TObject* sender, int& command)>;

class TKeyboardActionContoller : public TSM_Base {
public:
  TKeyboardActionContoller();

  // Called when a binding completes; the handler may change the command.
  TKeyCommandEvent OnCommand;

  TKeyStore& Keys() { return *keys_; }
  const TKeyStore& Keys() const { return *keys_; }
  void AddKeyPair(uint16_t first, uint16_t second, int command) { keys_->AddKeyPair(first, second, command); }

  // Turns a key press into a command: swallows the first chord of a sequence, fires OnCommand on a
  // complete binding (Key and Shift cleared, Handled set), lets unbound keys pass.
  void KeyDown(uint16_t& key, unsigned& shift, bool& handled);

  // Replaces the name of the command when it has one.
  void AddCommandName(int command, const std::string& name);
  // Empty when unknown.
  std::string CommandName(int command) const;
  const std::vector<std::pair<int, std::string>>& CommandNames() const { return names_; }

  // The bindings of a command one after the other, in saved order; false (and 0 chords) when none
  // is left.
  bool FirstKey(int command, uint16_t& first, uint16_t& second) const;
  bool NextKey(int command, uint16_t& first, uint16_t& second) const;

  void Clear();
  void Assign(const TObject& source) override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override {
    return std::make_unique<TKeyboardActionContoller>();
  }

private:
  std::unique_ptr<TKeyStore> keys_;
  std::vector<std::pair<int, std::string>> names_;
  mutable size_t enumIndex_ = 0;
};

// The editor component's version text, "<TSourceMemo>:" and the release.
std::string SourceMemoVersionText();

// The controller with the 48 default commands and bindings, built on first use.
const TKeyboardActionContoller& DefaultKeyController();
