// The automation target of the program's main window: every member of the automation object that
// the main window serves is written in MainAutomation_w32.cpp, against the narrow part of the window
// below. A new member is its line in Marvane.idl, its one-line virtual in TMVLiteAutomationTarget
// (not served by default), its one-line forward in AutomationObject_w32.cpp, and its body in
// MainAutomation_w32.cpp; the window is not touched unless the member needs something of it that is
// not here yet.
#pragma once
#include <memory>
#include <string>

class THostCall;
class TMVLiteAutomationTarget;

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
};

// The target the main window hands the automation objects while it stands.
std::unique_ptr<TMVLiteAutomationTarget> MakeMainAutomation(TMainAutomationWindow& window);
