/*
 * Checks loaded instruction records in a single pass, in list order, starting from a given index.
 * Each record's opcode must be in the instruction set, jump targets must lie within the checked
 * range, and call targets must land on an inPrepare. Variable indexes are checked against the
 * current frame or the global limit, and counts and selectors against fixed maximums. The frame
 * size comes from the most recent inPrepare and is kept between records, so a routine's
 * instructions must follow their own inPrepare. The first failure raises through FailAt, naming
 * the instruction's index, its short name and its byte offset.
 */
#include "engine/CompiledCodeVerify.h"

#include "engine/CompiledCodeBytes.h"
#include "engine/Instruction.h"
#include "engine/VirtualMachine.h"

namespace velmora::compiled_code {

namespace {

// Counts a ByteArg carries: arguments and indexes (255 marks a property write).
constexpr int MaxCount = 254;
// The largest ByteArg accepted by the constant push and store instructions.
constexpr int MaxConstSelector = 4;
// The machine's stack limit bounds frame and global counts as well as global indexes.
constexpr int MaxCells = TluVirtualMachine::StackLimit;

class TVerifier {
public:
    // m_count is the number of records checked, which is also the largest valid jump operand.
    TVerifier(const TCodeList& code, int first, const std::vector<int64_t>& offsets)
        : m_code(code), m_first(first), m_offsets(offsets), m_count(int64_t(code.Count() - first))
    {
    }

    // m_index is relative to first, so Fail can locate both the record and its offset. offsets
    // must therefore hold one entry per checked record.
    void Run()
    {
        for (int i = m_first; i < m_code.Count(); ++i) {
            m_index = size_t(i - m_first);
            Check(*m_code.At(i));
        }
    }

private:
    // An opcode outside the set has no short name, so it is reported by its number.
    [[noreturn]] void Fail(const QString& problem) const
    {
        const TSimplifiedCode& ins = *m_code.At(m_first + int(m_index));
        TByteReader::FailAt(QStringLiteral("instruction %1 (%2): %3")
                                .arg(m_index)
                                .arg(ins.Inst < InstructionCount ? InstructionShortName(ins.Inst)
                                                                 : QStringLiteral("opcode %1").arg(ins.Inst))
                                .arg(problem),
                            m_offsets[m_index]);
    }
    // Both bounds are inclusive.
    void Range(int64_t value, int64_t low, int64_t high, const char* what) const
    {
        if (value < low || value > high)
            Fail(QStringLiteral("%1 %2 outside %3..%4").arg(QLatin1String(what)).arg(value).arg(low).arg(high));
    }
    // A jump operand: index + 1 of an instruction, or the count (the end).
    void Target(int32_t operand, const char* what) const { Range(operand, 1, m_count, what); }
    // A routine variable: arguments below 0, the frame's other variables from 0.
    void Local(int32_t index) const { Range(index, -MaxCount, int64_t(m_frameLocals) - 1, "variable index"); }
    // Global indexes run from 0 to MaxCells - 1, while a global count may reach MaxCells.
    void Global(int32_t index) const { Range(index, 0, MaxCells - 1, "global index"); }
    // IntArg4 may be anything from 0 up to the text's full length.
    void TextLength(const TSimplifiedCode& ins) const
    {
        Range(ins.IntArg4, 0, ins.Text.size(), "text length");
    }
    // The low two bits must be nonzero. For example, code 5 has kind 1 and passes, while code 4
    // has kind 0 and fails.
    void MemberCode(int32_t code) const
    {
        const int kind = code & 3;
        if (kind == 0)
            Fail(QStringLiteral("member code %1 has no kind").arg(code));
    }

    // The opcode is checked first, because IsJumpInstruction, the switch and Fail's naming all
    // assume it is in the set.
    void Check(const TSimplifiedCode& ins)
    {
        if (ins.Inst >= InstructionCount)
            Fail(QStringLiteral("unknown opcode"));
        if (IsJumpInstruction(ins.Inst))
            Target(ins.IntArg, "target");
        switch (ins.Inst) {
        // Sets the frame size used by every later Local check until the next inPrepare. Any record
        // before the first inPrepare is checked against a frame of 0.
        case inPrepare:
            Range(ins.IntArg, 0, MaxCells, "variable count");
            m_frameLocals = ins.IntArg;
            break;
        case inGlobalPrepare:
            Range(ins.IntArg, 0, MaxCells, "global count");
            break;
        case inPushOutput:
        case inArrayOf:
            Range(ins.IntArg, 0, MaxCells, "count");
            break;
        case inPushConst:
        case inStoreVarConst:
        case inStoreVarRefConst:
            Range(ins.ByteArg, 0, MaxConstSelector, "constant selector");
            // Only the store variants address a variable; inPushConst has only the selector.
            if (ins.Inst != inPushConst)
                Local(ins.IntArg);
            break;
        case inStoreVarString:
        case inStoreVarRefString:
            TextLength(ins);
            Local(ins.IntArg);
            break;
        case inStoreVar:
        case inStoreVarRef:
        case inStoreVarInteger:
        case inStoreVarRefInteger:
        case inStoreVarDouble:
        case inStoreVarRefDouble:
        case inStoreInput:
        case inPushVar:
        case inPushVarByRef:
        case inWithObject:
            Local(ins.IntArg);
            break;
        case inStoreIdxVar:
        case inStoreIdxVarRef:
        case inPushIdxVar:
            Range(ins.ByteArg, 0, MaxCount, "index count");
            Local(ins.IntArg);
            break;
        case inCopyVar:
        case inCopyVarRef:
            Range(ins.IntArg4, 0, ins.Text.size(), "name length");
            Local(ins.IntArg);
            Local(ins.IntArg3);
            break;
        case inStoreGlobalVar:
        case inPushGlobalVar:
        case inPushGlobalVarByRef:
            Global(ins.IntArg);
            break;
        case inStoreGlobalIdxVar:
        case inPushGlobalIdxVar:
            Range(ins.ByteArg, 0, MaxCount, "index count");
            Global(ins.IntArg);
            break;
        case inVarTest:
        case inVarTestInteger:
            Local(ins.IntArg3);
            break;
        case inVarTestDouble:
            Local(ins.IntArg2);
            break;
        case inVarTestString:
            TextLength(ins);
            Local(ins.IntArg3);
            break;
        case inVarTestVar:
            Local(ins.IntArg3);
            Local(ins.IntArg4);
            break;
        // IntArg is a record index relative to first, and the record it names must be a routine
        // entry.
        case inCall:
            Range(ins.ByteArg, 0, MaxCount, "argument count");
            if (ins.IntArg >= m_count || m_code.At(m_first + ins.IntArg)->Inst != inPrepare)
                Fail(QStringLiteral("call target %1 is not a routine entry").arg(ins.IntArg));
            break;
        case inTryFinally:
        case inTryExcept:
            // The protected block's end in IntArg3 follows the same 1..count rule as a jump
            // target.
            Target(ins.IntArg3, "end of the protected block");
            break;
        case inCallProc:
            // 255 is accepted here, because it marks a property write.
            if (ins.ByteArg != 255)
                Range(ins.ByteArg, 0, MaxCount, "argument count");
            Range(ins.IntArg2, 0, MaxCount, "index count");
            MemberCode(ins.IntArg4);
            break;
        case inCallClassProc:
            Range(ins.ByteArg, 0, MaxCount, "argument count");
            Range(ins.IntArg2, 0, MaxCount, "index count");
            MemberCode(ins.IntArg4);
            break;
        case inBreakPoint:
            // Fail does not return, so no break is needed.
            Fail(QStringLiteral("breakpoint patches are never stored"));
        // The remaining opcodes have no operand checks beyond the opcode and any jump target.
        default:
            break;
        }
    }

    const TCodeList& m_code;
    const int m_first;
    const std::vector<int64_t>& m_offsets;
    const int64_t m_count;
    size_t m_index = 0;
    int m_frameLocals = 0; // the non-argument variables of the routine being checked
};

} // namespace

// Builds a fresh verifier for each call, so no frame state carries over from an earlier check.
void VerifyInstructions(const TCodeList& code, int first, const std::vector<int64_t>& offsets)
{
    TVerifier(code, first, offsets).Run();
}

} // namespace velmora::compiled_code
