// The automation server of mvlite2: the dual interface IApplication that host HTML editors call,
// the class object COM asks for a new automation object per client connection, and the process-wide
// server object that counts the live automation objects. Every call arrives on the user-interface
// thread (apartment threading) and goes to the program's automation target, the main window.
#pragma once
#include <windows.h>
#include <oaidl.h>

// The interface IApplication, the enumeration MVStyleEditType and the GUIDs, as widl makes them of
// app/host/Marvane.idl. Its coclass is named Application, as the program's application object is: the
// name of the coclass's forward declaration is moved out of the way.
// The header gives the members' default values (an empty string literal as a BSTR) as widl writes
// them.
#define Application MarvaneLiteApplicationCoclass
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wwrite-strings"
#include "Marvane.h"
#pragma GCC diagnostic pop
#undef Application

#include <exception>
#include <functional>
#include <string>

// Raised by a target for a member it does not serve.
class ENotServed : public std::exception {
public:
  const char* what() const noexcept override { return "not served"; }
};

// What the automation object asks of the program. The main window's target is in MainAutomation_w32.cpp;
// a member that a target does not serve raises, and the call fails with E_NOTIMPL.
class TMVLiteAutomationTarget {
public:
  virtual ~TMVLiteAutomationTarget() = default;
  virtual bool Initialized() = 0;
  // False while the program is coming up (or when it failed to): every member but Initialized is
  // then refused, with NotReadyReason as the error's text.
  virtual bool AcceptsCalls() { return true; }
  virtual std::string NotReadyReason();
  virtual void BringToFront() = 0;
  virtual std::string StyleText() = 0;
  virtual void SetStyleText(const std::string& text) = 0;
  virtual void EditInlineStyle(const std::string&) { throw ENotServed(); }
  virtual void EditStyleText(const std::string&) { throw ENotServed(); }
  virtual std::string GetStyleTextAsInlineStyle() { throw ENotServed(); }
  // fileName: in, the name passed (a file URL already made a path); out, the name opened.
  virtual bool OpenFile(std::string&) { throw ENotServed(); }
  virtual bool EditStyle(std::string&, MVStyleEditType, HWND, const std::string&) { throw ENotServed(); }
  virtual bool EditStyleSheet(const std::string&) { throw ENotServed(); }
};
// The target the automation objects call; none: every call fails with E_UNEXPECTED.
void SetAutomationTarget(TMVLiteAutomationTarget* target);
TMVLiteAutomationTarget* AutomationTarget();

// The process-wide server object.
namespace ComServer {
// Live automation objects.
int ObjectCount();
// Registers the class object with COM for local-server activation, multiple use; false when COM
// refused. Revoked by RevokeClassObject (or at the end of the process).
bool RegisterClassObject();
void RevokeClassObject();
// Called when the last automation object is released (the program started by COM then closes).
extern std::function<void()> OnLastRelease;
}  // namespace ComServer
bool HasActiveComObjects();

// A new automation object, as the class object makes one for a client (AddRef'ed).
HRESULT CreateApplicationObject(IApplication** result);
// The type library in the running program's resources (loaded once, owned here; nullptr when absent).
ITypeLib* ProgramTypeLib();

// Text across the COM boundary: wide strings there, the system code page here.
std::string FromBstr(BSTR text);
BSTR ToBstr(const std::string& text);
