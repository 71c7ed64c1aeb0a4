#include "app/host/HostCall.h"

#include "app/host/HostStyleText.h"
#include "core/HtmlUtils.h"

namespace {

// A host call's owner window and host name last only as long as the call.
struct THostCallHostScope {
  THostCall& Call;
  ~THostCallHostScope() { Call.ForgetHost(); }
};

}  // namespace

void THostCall::SetOwner(THostWindow owner) {
  owner_ = owner && window_.TakeOwner(owner) ? owner : nullptr;
}

void THostCall::ForgetHost() {
  owner_ = nullptr;
  hostName_.clear();
}

void THostCall::Started() {
  running_ = true;
  done_ = cancelled_ = false;
}

void THostCall::NewText() {
  done_ = cancelled_ = false;
  ++generation_;
  // The text the last answer left in the editor is gone from it.
  awaitedClient_ = answeredClient_ = nullptr;
  receiptAwaited_ = false;
}

void THostCall::MarkDone() {
  done_ = true;
  cancelled_ = false;
}

void THostCall::MarkCancelled() {
  cancelled_ = true;
  done_ = false;
}

uint32_t THostCall::CallingProgram() {
  const uint32_t program = callerProgram_ ? callerProgram_ : window_.ProgramOfWindow(owner_);
  callerProgram_ = 0;
  return program;
}

void THostCall::HeardFrom(const void* client) {
  callerClient_ = client;
  if (!client || client != awaitedClient_) return;
  awaitedClient_ = nullptr;
  receiptAwaited_ = false;
}

void THostCall::ClientGone(const void* client, bool letGo) {
  if (!client) return;
  if (callerClient_ == client) callerClient_ = nullptr;
  // Only a host that let go itself was there after its answer; a client cut off or given up says
  // nothing of the text it was sent.
  if (client == awaitedClient_) {
    awaitedClient_ = nullptr;
    receiptAwaited_ = receiptAwaited_ && !letGo;
  }
  if (client == answeredClient_) {
    answeredClient_ = nullptr;
    if (letGo) window_.AnsweredHostLetGo();
  }
}

bool THostCall::WaitingHostKnown() const { return !waitingPrograms_.empty() && waitingPrograms_.back(); }

void THostCall::AwaitReceipt() {
  awaitedClient_ = waitingClients_.empty() ? nullptr : waitingClients_.back();
  receiptAwaited_ = true;
}

bool THostCall::WaitingHostGone() const {
  return !waitingPrograms_.empty() && waitingPrograms_.back() && window_.ProgramEnded(waitingPrograms_.back());
}

bool THostCall::WaitForEditEnd(uint32_t program) {
  const uint64_t generation = generation_;
  ++waiting_;
  // The calling program is watched from now on: a program that ends while its call waits (killed,
  // crashed) leaves a text nobody takes.
  waitingPrograms_.push_back(program ? window_.WatchProgram(program) : nullptr);
  waitingClients_.push_back(std::exchange(callerClient_, nullptr));
  struct TCount {
    THostCall& call;
    const uint64_t generation;
    ~TCount() {
      --call.waiting_;
      const void* client = call.waitingClients_.back();
      call.waitingClients_.pop_back();
      // The call's own text is still in the editor: its host is the one the answer went to.
      if (call.generation_ == generation) call.answeredClient_ = client;
      void* watch = call.waitingPrograms_.back();
      call.waitingPrograms_.pop_back();
      if (!watch) return;
      call.hostGone_ = call.window_.ProgramEnded(watch);
      call.window_.EndWatch(watch);
    }
  } count{*this, generation};
  auto ended = [&] {
    // Another text went into the editor (a file, another host's style): this call's text is gone.
    return cancelled_ || window_.Terminated() || generation_ != generation;
  };
  while (running_) {
    window_.HandleMessage();
    if (ended()) return false;
  }
  // A Cancel handled while the text was being put in ended the edit before the wait began.
  return !ended();
}

bool THostCall::EditStyle(std::string& styleText, bool block, THostWindow owner, const std::string& hostName) {
  // The unit the text went in with is the one it comes back with, whatever the options say by then.
  const std::string unit = window_.IndentUnit();
  const int tabWidth = window_.TabWidth();
  THostCallHostScope scope{*this};
  SetOwner(owner);
  SetHostName(hostName);
  const uint32_t program = CallingProgram();
  // Every call waits for its own Done: a host that keeps its object gets a real edit each time.
  running_ = true;
  // The host's text stays where it is until Done: the editor's copy is the only one made.
  const bool putIn = block ? window_.PutBlockText(BlockEditorText(styleText, unit)) : window_.PutInlineText(styleText);
  // The user kept their open document: nothing was edited, the host keeps its text.
  if (!putIn) return false;
  if (!WaitForEditEnd(program)) return false;
  std::string edited = window_.EditorText();
  styleText = block ? HostBlockResult(edited, styleText, unit, tabWidth) : InlineStyleResult(edited, styleText, unit);
  return true;
}

bool THostCall::EditStyleSheet(const std::string& fileName) {
  std::string name = fileName;
  FileURLToPath(name);
  const uint64_t before = window_.LastWriteOf(name);
  THostCallHostScope scope{*this};
  ForgetHost();
  const uint32_t program = CallingProgram();
  running_ = true;
  if (!window_.OpenSheet(name)) return false;
  if (!WaitForEditEnd(program)) return false;
  const uint64_t after = window_.LastWriteOf(name);
  return after != 0 && after != before;
}
