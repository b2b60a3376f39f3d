#pragma once
// What library authors use besides TluScripterLibrary (languages/ScripterLibrary.h):
// the kinds of results and properties, short forms of the registration
// operations, and the registration of this program's libraries.

#include "engine/Classes.h"
#include "engine/MachineInterface.h"
#include "languages/ScripterLibrary.h"

#include <QString>
#include <initializer_list>

namespace velmora {

// Result and property kinds of library members (the host type-kind numbers).
enum TluResultKind : uint8_t {
    rkNone = 0,
    rkInteger = 1,
    rkBoolean = 3, // an enumeration
    rkFloat = 4,
    rkString = 5,
    rkSet = 6,
    rkObject = 7,
    rkVariant = 12,
};

// A function of a library class: argCount arguments (the last defArgCount of
// them optional), the positions of var arguments, and the routine.
TluMethod& DefineFunction(TluClass& entry, const QString& name, int argCount, TluResultKind result,
                          const TluHostLink& routine, std::initializer_list<int> varArgs = {}, int defArgCount = 0);
// The same as a class method (called on a class reference).
TluMethod& DefineClassFunction(TluClass& entry, const QString& name, int argCount, TluResultKind result,
                               const TluHostLink& routine, TClass resultClass = nullptr);
// A property that scripts can read but not write.
TluProperty& DefineReadOnlyProperty(TluClass& entry, const QString& name, TluResultKind kind,
                                    const TluHostLink& getter);

// The library whose function is running. Wrappers find their library this
// way, never through a pointer bound at registration: code linked before the
// library was removed then fails with "Invalid object reference" instead of
// reaching a freed library.
template <class L>
L& LibraryOf(TluVirtualMachine& machine)
{
    return *CurrentObjectAs<L>(machine);
}

// Registers the libraries of this program in the global library list, in
// order: the system library (loaded by every scripter) first. Called once
// from main and from the test binaries; later calls do nothing.
void RegisterStandardLibraries();

} // namespace velmora
