#pragma once
// The operand checks of loaded instructions: opcodes in the set, jump and
// call targets inside the list, variable indexes inside their frame, counts
// and selectors within what the machine and the compilers produce.

#include "engine/CodeList.h"
#include "engine/CompiledCode.h"

#include <vector>

namespace velmora::compiled_code {

// Raises EluInternalError "Unable to read stream (...)" naming the first
// faulty instruction and its byte offset.
// The records from index first of the list are checked; offsets[i] is where
// record first + i starts in the stream.
void VerifyInstructions(const TCodeList& code, int first, const std::vector<int64_t>& offsets);

} // namespace velmora::compiled_code
