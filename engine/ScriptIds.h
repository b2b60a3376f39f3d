#pragma once
// Script identifiers: every script gets a number when it is made, from a
// process-wide counter that never hands out a number twice, and the registry
// finds the living script of a number. Event bindings name their script by
// this number ("[12]Button1Click"), so a key that outlives its script finds
// nothing instead of another script at the same address.

#include <cstdint>

namespace velmora {

class TluScript;

namespace ScriptIds {

// A new identifier registered for the script.
int64_t Register(TluScript* script);
// Forgets the identifier (the script is being destroyed).
void Unregister(int64_t id) noexcept;
// The living script of the identifier; nullptr when none.
TluScript* Find(int64_t id) noexcept;

} // namespace ScriptIds
} // namespace velmora
