/*
 * Gives the two test libraries their members and registers them. Each Init adds host-linked
 * members to the library's own class. Each callback reaches the live library instance through the
 * calling machine, so state such as the greeter's call counter belongs to the instance bound to
 * that machine.
 */
#include "TestLibraries.h"

#include "engine/MachineInterface.h"
#include "languages/Scripter.h"
#include "libraries/LibraryFramework.h"

namespace velmora::test {

VELMORA_IMPLEMENT_CLASS(TGreeterLibrary)
VELMORA_IMPLEMENT_CLASS(TProbeLibrary)

void TGreeterLibrary::Init()
{
    TluClass& entry = OwnClass();
    // Greet takes one argument. It increments calls on the instance tied to this machine before
    // returning the greeting, so Count only sees calls made through that same instance.
    DefineFunction(entry, QStringLiteral("Greet"), 1, rkString, TluHostLink([](TluVirtualMachine& machine) {
                       ++LibraryOf<TGreeterLibrary>(machine).calls;
                       ReturnOutputArg(machine, Variant(QStringLiteral("Hello, ") + GetInputArgAsString(machine, 0)));
                   }));
    // Read-only property; it returns the current counter without changing it.
    DefineReadOnlyProperty(entry, QStringLiteral("Count"), rkInteger, TluHostLink([](TluVirtualMachine& machine) {
                               ReturnOutputArg(machine, Variant(LibraryOf<TGreeterLibrary>(machine).calls));
                           }));
}

void TProbeLibrary::Init()
{
    DefineFunction(OwnClass(), QStringLiteral("Poke"), 0, rkNone, TluHostLink([](TluVirtualMachine& machine) {
                       // Action is static and shared by every Probe instance. While it is empty,
                       // Poke does nothing.
                       if (Action)
                           Action(machine);
                   }));
}

void RegisterTestLibraries()
{
    RegisterScripterLibrary<TGreeterLibrary>(true);
    RegisterScripterLibrary<TProbeLibrary>(true);
}

} // namespace velmora::test
