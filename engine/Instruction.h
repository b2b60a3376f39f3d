#pragma once
// The machine's instruction set. The ordinals are part of the compiled-code
// format: never reorder or insert.

#include <QString>
#include <cstdint>

namespace velmora {

enum TInstruction : uint8_t {
    inPrepare,
    inPushInteger,
    inPushDouble,
    inPushString,
    inPushConst,
    inPushOutput,
    inPushClass,
    inDuplicate,
    inDuplicate2,
    inDrop2,
    inSwap2,
    inOperNE,
    inOperGE,
    inOperLE,
    inOperEqual,
    inOperGreater,
    inOperLess,
    inOperAdd,
    inOperConcat,
    inOperSub,
    inOperOr,
    inOperXor,
    inOperMul,
    inOperSlash,
    inOperDiv,
    inOperMod,
    inOperAnd,
    inOperShl,
    inOperShr,
    inOperExp,
    inOperIs,
    inOperNeg,
    inOperNot,
    inJumpIfFalse,
    inJumpIfTrue,
    inJump,
    inStoreVar,
    inStoreVarRef,
    inStoreIdxVar,
    inStoreIdxVarRef,
    inStoreVarInteger,
    inStoreVarRefInteger,
    inStoreVarDouble,
    inStoreVarRefDouble,
    inStoreVarString,
    inStoreVarRefString,
    inStoreVarConst,
    inStoreVarRefConst,
    inCopyVar,
    inCopyVarRef,
    inStoreInput,
    inPushVar,
    inPushIdxVar,
    inPushVarByRef,
    inVarTest,
    inVarTestInteger,
    inVarTestDouble,
    inVarTestString,
    inVarTestVar,
    inStoreGlobalVar,
    inStoreGlobalIdxVar,
    inPushGlobalVar,
    inPushGlobalIdxVar,
    inPushGlobalVarByRef,
    inCall,
    inRet,
    inExecFun,
    inCallProc,
    inTryFinally,
    inTryExcept,
    inCallClassProc,
    inBreakPoint,
    inAbort,
    inArrayOf,
    inCastClass,
    inWithObject,
    inGlobalPrepare,
    inTestIfFalse,
    inTestIfTrue,
};

inline constexpr int InstructionCount = inTestIfTrue + 1;
static_assert(InstructionCount == 79);

// "inPushVar" for inPushVar; "" for a code outside the set.
QString InstructionName(int inst);
// The name without its leading "in" ("PushVar"), as runtime error dumps show it.
QString InstructionShortName(int inst);
// The opcode of a name such as "inPushVar" (case-insensitive), or -1.
int InstructionByName(const QString& name);

// Whether IntArg of the instruction addresses another instruction once linked.
constexpr bool IsJumpInstruction(int inst)
{
    switch (inst) {
    case inJumpIfFalse:
    case inJumpIfTrue:
    case inJump:
    case inVarTest:
    case inVarTestInteger:
    case inVarTestDouble:
    case inVarTestString:
    case inVarTestVar:
    case inCall:
    case inTestIfFalse:
    case inTestIfTrue:
    case inTryFinally:
    case inTryExcept:
        return true;
    default:
        return false;
    }
}

} // namespace velmora
