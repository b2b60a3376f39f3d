#pragma once
// The machine's instruction handlers, one per opcode (internal to the engine).

#include "engine/SimplifiedCode.h"

namespace velmora {

// The handler of an opcode; codes outside the set get one that raises a runtime error.
TInstructionHandler MachineHandlerFor(int inst);
// The handler of a host call whose target is bound at link time (a default
// instance or a with-object), none taken from the stack.
TInstructionHandler BoundHostCallHandler();
// The handler of an instruction not linked yet: running it is a runtime error, not a jump into nowhere.
TInstructionHandler MachineUnlinkedHandler();

} // namespace velmora
