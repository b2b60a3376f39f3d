/*
 * Maps opcodes to their names and back through one table indexed by ordinal. Forward lookup checks
 * the range first, the short name drops the two-character prefix, and reverse lookup scans the
 * table case-insensitively, returning the first matching ordinal or -1.
 */
#include "engine/Instruction.h"

#include <array>

namespace velmora {

namespace {

// Each name must sit at its opcode's ordinal. The array is sized by InstructionCount, so its order
// and length must change in step with TInstruction.
constexpr std::array<const char*, InstructionCount> kNames = {
    "inPrepare", "inPushInteger", "inPushDouble", "inPushString", "inPushConst", "inPushOutput",
    "inPushClass", "inDuplicate", "inDuplicate2", "inDrop2", "inSwap2", "inOperNE", "inOperGE",
    "inOperLE", "inOperEqual", "inOperGreater", "inOperLess", "inOperAdd", "inOperConcat",
    "inOperSub", "inOperOr", "inOperXor", "inOperMul", "inOperSlash", "inOperDiv", "inOperMod",
    "inOperAnd", "inOperShl", "inOperShr", "inOperExp", "inOperIs", "inOperNeg", "inOperNot",
    "inJumpIfFalse", "inJumpIfTrue", "inJump", "inStoreVar", "inStoreVarRef", "inStoreIdxVar",
    "inStoreIdxVarRef", "inStoreVarInteger", "inStoreVarRefInteger", "inStoreVarDouble",
    "inStoreVarRefDouble", "inStoreVarString", "inStoreVarRefString", "inStoreVarConst",
    "inStoreVarRefConst", "inCopyVar", "inCopyVarRef", "inStoreInput", "inPushVar", "inPushIdxVar",
    "inPushVarByRef", "inVarTest", "inVarTestInteger", "inVarTestDouble", "inVarTestString",
    "inVarTestVar", "inStoreGlobalVar", "inStoreGlobalIdxVar", "inPushGlobalVar",
    "inPushGlobalIdxVar", "inPushGlobalVarByRef", "inCall", "inRet", "inExecFun", "inCallProc",
    "inTryFinally", "inTryExcept", "inCallClassProc", "inBreakPoint", "inAbort", "inArrayOf",
    "inCastClass", "inWithObject", "inGlobalPrepare", "inTestIfFalse", "inTestIfTrue",
};

} // namespace

QString InstructionName(int inst)
{
    // Codes outside 0..78 give an empty text instead of reading past the table.
    if (inst < 0 || inst >= InstructionCount)
        return QString();
    return QString::fromLatin1(kNames[size_t(inst)]);
}

QString InstructionShortName(int inst)
{
    // mid(2) of "inPushVar" is "PushVar". An out-of-range code gives empty text, and mid of that
    // stays empty.
    return InstructionName(inst).mid(2);
}

int InstructionByName(const QString& name)
{
    // Only full names match. "INPUSHVAR" finds inPushVar, but "PushVar" without its prefix gives
    // -1.
    for (int i = 0; i < InstructionCount; ++i) {
        if (name.compare(QLatin1String(kNames[size_t(i)]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace velmora
