#pragma once
// Superinstructions: the link step gives the first instruction of a common
// sequence (push two operands, operate, store or branch; the step and test of
// a counted loop; text appends; element reads and writes) a handler that runs
// the whole sequence at once when its operands allow it. Whenever they do not
// (another kind of value, an overflow, a patched or stepped-through
// instruction, a stack at its limit), the handler runs only the first
// instruction's own handler, so the result is always what the single
// instructions would have computed.

#include "engine/SimplifiedCode.h"

namespace velmora {

class TluScript;

// Rebinds the handlers of the script's linked code list that starts at first.
void FuseInstructions(const TluScript& script, TSimplifiedCode* first);

} // namespace velmora
