// The automation server of mvlite2: the dual interface IApplication that host HTML editors call,
// the class object COM asks for a new automation object per client connection, and the process-wide
// server object that counts the live automation objects. Every call arrives on the user-interface
// thread (apartment threading) and goes to the main window (MainAutomation.h).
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

#include <functional>
#include <string>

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
// The user closed the window: the clients' hold on the automation objects is cut (as soon as no
// call is in progress), so that a host that died holding an object keeps the program no longer. A
// live host's next call on its object fails as disconnected; it makes a new one.
void DisconnectClients();
// The program begins to end: the class object is revoked at once, so that a host that comes now
// gets a new server rather than this one as it goes. Resumed (registered again) when the end is
// called off.
void SuspendActivation();
void ResumeActivation();
}  // namespace ComServer
bool HasActiveComObjects();

// A new automation object, as the class object makes one for a client (AddRef'ed).
HRESULT CreateApplicationObject(IApplication** result);
// The type library in the running program's resources (loaded once, owned here; nullptr when absent).
ITypeLib* ProgramTypeLib();

// Text across the COM boundary: wide strings there, the system code page here.
std::string FromBstr(BSTR text);
BSTR ToBstr(const std::string& text);
// An [in, out] string given back: the caller's string freed and replaced by text.
void ReplaceBstr(BSTR* where, const std::string& text);
inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
