// The main window as the automation objects see it: the narrow part of the window their members
// need, and the window they call. Every member's body is in MainAutomation_w32.cpp, the automation
// object's own method: a new member is its line in Marvane.idl and its method there; the window is not
// touched unless the member needs something of it that is not below yet.
#pragma once
#include <string>

class THostCall;

// The text a host is given when the user keeps their own file, with unsaved changes, at the save
// question a host's text asked.
constexpr int kUserKeptFile = 62270;

// What the automation members need of the main window.
class TMainAutomationWindow {
public:
  virtual ~TMainAutomationWindow() = default;
  // The start-up is done; StartupFailure: why it stopped (empty when it did not).
  virtual bool IsInitialized() const = 0;
  virtual const std::string& StartupFailure() const = 0;
  // Shows the window (started by COM it is hidden) in front of the others.
  virtual void BringToFront() = 0;
  // The editor's whole text.
  virtual std::string StyleText() = 0;
  // The editor's text as a host's inline style (the host's own text while it is shown unedited).
  virtual std::string InlineStyleText() = 0;
  virtual void SetStyleText(const std::string& text) = 0;
  // Opens a document in file mode (an empty name asks with the open dialog); false when it did not.
  virtual bool OpenDocument(const std::string& name) = 0;
  // The document's file name (empty for a new one).
  virtual const std::string& DocumentFileName() const = 0;
  // A host's inline style or style block into the editor; false when the user kept the open document.
  virtual bool EditInlineText(const std::string& text) = 0;
  virtual bool EditBlockText(const std::string& text) = 0;
  // The host call in progress.
  virtual THostCall& HostCall() = 0;
  // Another text is about to take the editor (another host's, a file): a host's text holding edits
  // that were neither given back with Done nor dropped with Cancel is the user's to drop. They are
  // asked; when they keep their edits this throws, with the text that tells the caller the editor is
  // busy.
  virtual void ClaimEditor() = 0;
  // The user is answering something of the program's (a modal dialog, a message box, a menu, a drag
  // of text out of the editor) or is giving an inspector cell a value not yet written into the text:
  // a host must not change the editor or the document under that answer.
  virtual bool AnsweringModalLoop() = 0;
};

// The window the automation objects call while it stands. None: every call fails with E_UNEXPECTED
// (Initialized answers false).
void SetAutomationWindow(TMainAutomationWindow* window);
TMainAutomationWindow* AutomationWindow();
// A program whose start-up failed serves its client without a window: every call but Initialized is
// refused with the reason as the error's text, until a window (or none) is set again.
void RefuseAutomationCalls(const std::string& reason);
// The reason calls are refused without a window; empty when none was given.
const std::string& AutomationRefusal();
// The program is starting up and its window is not there yet: calls are refused with "try again"
// until a window (or none) is set.
void AutomationStarting();
// The program is starting up: its window is not there yet, or not up.
bool AutomationStartingUp();
