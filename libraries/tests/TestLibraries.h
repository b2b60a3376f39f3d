#pragma once
// Libraries registered by the tests themselves: a greeter loaded only when a
// script names it, and a probe whose one function runs what the test sets.

#include "languages/ScripterLibrary.h"

#include <functional>

namespace velmora {

class TluVirtualMachine;

namespace test {

// "Greeter": Greet(Name) returns "Hello, " + Name; Count counts the calls.
class TGreeterLibrary : public TluScripterLibrary {
    VELMORA_CLASS(TGreeterLibrary, TluScripterLibrary)
    explicit TGreeterLibrary(TluCustomScripter* scripter) : TluScripterLibrary(scripter) {}
    void Init() override;
    void Finalize() override { ++finalized; }
    int calls = 0;
    static inline int finalized = 0;
};

// "Probe": Poke() runs Action with the calling machine.
class TProbeLibrary : public TluScripterLibrary {
    VELMORA_CLASS(TProbeLibrary, TluScripterLibrary)
    explicit TProbeLibrary(TluCustomScripter* scripter) : TluScripterLibrary(scripter) {}
    static QString ClassLibraryName() { return QStringLiteral("Probe"); }
    void Init() override;
    static inline std::function<void(TluVirtualMachine&)> Action;
};

// Registers both as explicit-only libraries (once).
void RegisterTestLibraries();

} // namespace test
} // namespace velmora
