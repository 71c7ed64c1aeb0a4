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
// The program ends for want of hosts: the class object is revoked first of all (SuspendActivation),
// then end runs once the calls that reached the program before are handled. A host whose request for
// an object arrives before that keeps the program: the end is called off (end does not run) and the
// host is served. From the moment end runs, a request for an object is told that the server is
// stopping (CO_E_SERVER_STOPPING: the system, or the host, asks a new server).
void BeginEnding(std::function<void()> end);
// The program is going: no host gets an object here any more (the class object is revoked).
void StopServing();
// The same at the end of the process, and the calls that reached it meanwhile are answered before
// the apartment goes (left in the queue, they would break with the process).
void EndServing();
// Tests meet the program at a point of its start or its end with a host's call: the environment
// variable MV_HOLD_<point> names an event. The program sets the event "<name>-held" when it gets
// there, and handles its messages (hosts' calls among them) until the named event is set.
void HoldForTests(const char* point);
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
