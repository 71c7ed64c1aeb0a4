// A host editor's call into the program: its owner window and name for the length of the call, the
// text it hands over put into the editor, and the nested wait for the user's Done or Cancel that ends
// it. Also the edit state Done and Cancel and the window's close leave behind for that wait. The main
// window owns one; it does the window's part (the editor, the message loop) through THostCallWindow.
// No window here.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The host's window as the system names it (an HWND), never looked into here.
struct HWND__;
using THostWindow = HWND__*;

// What a host call needs of the main window.
class THostCallWindow {
public:
  virtual ~THostCallWindow() = default;
  // owner is an existing window: the program comes to the front for it. False when there is no such
  // window (it is then no owner).
  virtual bool TakeOwner(THostWindow owner) = 0;
  // The indentation unit the host's text is shown with now, and the editor's tab width.
  virtual std::string IndentUnit() = 0;
  virtual int TabWidth() = 0;
  // The host's inline style or the editor's form of its style block into the editor; false when the
  // user kept the open document (nothing changed).
  virtual bool PutInlineText(const std::string& hostText) = 0;
  virtual bool PutBlockText(const std::string& editorText) = 0;
  // Opens the sheet in file mode where the user sees it; false when it did not open.
  virtual bool OpenSheet(const std::string& fileName) = 0;
  // The editor's whole text.
  virtual std::string EditorText() = 0;
  // The last write of a file; 0 when there is no such file.
  virtual uint64_t LastWriteOf(const std::string& fileName) = 0;
  // Handles one message of the program's loop (waiting for one when there is none).
  virtual void HandleMessage() = 0;
  // The program is ending.
  virtual bool Terminated() = 0;
  // The program (process id) a window belongs to; 0 for none, or for this program's own.
  virtual uint32_t ProgramOfWindow(THostWindow) { return 0; }
  // A watch on a running program (nullptr when it cannot be watched), whether the program has
  // ended since, and the end of the watch.
  virtual void* WatchProgram(uint32_t) { return nullptr; }
  virtual bool ProgramEnded(void*) { return false; }
  virtual void EndWatch(void*) {}
  // The host whose call was answered last (the editor still shows that call's text) let go of its
  // object: nothing more of that edit is asked for.
  virtual void AnsweredHostLetGo() {}
};

class THostCall {
public:
  explicit THostCall(THostCallWindow& window) : window_(window) {}
  THostCall(const THostCall&) = delete;
  THostCall& operator=(const THostCall&) = delete;

  // ---- The host of the call ----
  THostWindow Owner() const { return owner_; }
  const std::string& HostName() const { return hostName_; }
  // A window that does not exist is no owner.
  void SetOwner(THostWindow owner);
  void SetHostName(const std::string& name) { hostName_ = name; }
  // No owner and no host name: the text that comes next is no waiting host's.
  void ForgetHost();

  // The program the call coming in now was made from, as the call's own context tells it (0 when
  // it does not). A call that names an owner window is taken to come from that window's program
  // when its context does not tell.
  void SetCallerProgram(uint32_t processId) { callerProgram_ = processId; }
  // The program of the innermost waiting call has ended: nobody is left to take its text.
  bool WaitingHostGone() const;
  // The call that ended its wait last found its program gone; the answer is given once.
  bool TakeHostGone() { return std::exchange(hostGone_, false); }

  // ---- The host's side after the answer ----
  // The client (the host's automation object) the call coming in now is made from; a call from the
  // client whose receipt of Done's text was awaited shows that the text arrived.
  void HeardFrom(const void* client);
  // The client's object went: let go by the host itself (letGo), or cut off or given up by this
  // program, which tells nothing of the host.
  void ClientGone(const void* client, bool letGo);
  // The innermost waiting call's program is known and watched: Done's answer reaches a program
  // that is there.
  bool WaitingHostKnown() const;
  // Done's answer goes to a host whose program is not known: whether it arrives shows only when the
  // host calls again or lets go of its object. Until then, or until another text takes the editor,
  // the text counts as received by nobody.
  void AwaitReceipt();
  bool AwaitingReceipt() const { return receiptAwaited_; }
  // The user dropped that text for another: nothing is awaited any more.
  void ReceiptDropped() {
    awaitedClient_ = nullptr;
    receiptAwaited_ = false;
  }

  // ---- The edit state ----
  // The window is open for the user's edit (false once it was closed or asked to go).
  bool Running() const { return running_; }
  bool Cancelled() const { return cancelled_; }
  bool Done() const { return done_; }
  // A call waits for the user's Done or Cancel.
  bool Waiting() const { return waiting_ > 0; }
  // Counts the texts put into the editor: a waiting call whose text was replaced ends.
  uint64_t Generation() const { return generation_; }
  // The window came up: running, neither done nor cancelled.
  void Started();
  // Another text went into the editor (a mode switch): neither done nor cancelled, and whatever text
  // a waiting call put in is no longer the one being edited.
  void NewText();
  void MarkDone();
  void MarkCancelled();
  void SetRunning(bool running) { running_ = running; }

  // ---- The calls ----
  // The nested wait: true when Done ended it; false on Cancel, a close without Done, the program
  // ending, or when the text the call waits on left the editor.
  bool WaitForEditEnd() { return WaitForEditEnd(0); }
  // A host's inline style (block false) or style block into the editor for owner and hostName; after
  // Done styleText is the edited text in the host's shape, else it is left as the host passed it.
  // False when the user kept the open document, cancelled, or the text left the editor.
  bool EditStyle(std::string& styleText, bool block, THostWindow owner, const std::string& hostName);
  // The sheet opened for the user; true when Done ended the edit and the file was written meanwhile.
  bool EditStyleSheet(const std::string& fileName);

private:
  // The wait of a call from program (0: not known).
  bool WaitForEditEnd(uint32_t program);
  // The program the call in progress comes from: its context's, else its owner window's.
  uint32_t CallingProgram();

  THostCallWindow& window_;
  uint32_t callerProgram_ = 0;
  const void* callerClient_ = nullptr;
  // The watched programs of the waiting calls, the innermost last (nullptr: not known), and their
  // clients.
  std::vector<void*> waitingPrograms_;
  std::vector<const void*> waitingClients_;
  // The client whose receipt of Done's text is awaited, and the one whose call was answered last
  // (its text still in the editor).
  const void* awaitedClient_ = nullptr;
  const void* answeredClient_ = nullptr;
  bool receiptAwaited_ = false;
  bool hostGone_ = false;
  THostWindow owner_ = nullptr;
  std::string hostName_;
  bool running_ = false, done_ = false, cancelled_ = false;
  uint64_t generation_ = 0;
  // Calls waiting in WaitForEditEnd (a call made while another waits runs inside its wait).
  int waiting_ = 0;
};
