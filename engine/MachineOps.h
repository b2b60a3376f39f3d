#pragma once
// The machine's instruction handlers, one per opcode (internal to the engine).

#include "engine/SimplifiedCode.h"

namespace velmora {

// The handler of an opcode; codes outside the set get one that raises a runtime error.
TInstructionHandler MachineHandlerFor(int inst);

} // namespace velmora
