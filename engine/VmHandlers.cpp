// The instruction handlers of TluVirtualMachine. Each takes the machine and
// its instruction; the common Integer cases of arithmetic, comparison and
// tests are handled inline before falling back to the variant operators.
#include "engine/HostBridge.h"
#include "engine/IndexedAccess.h"
#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/VariantConversions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace velmora {

namespace {

// Built once on first use and shared; callers copy their Boolean results from this finished value.
const Variant& FalseValue()
{
    static const Variant value(false);
    return value;
}

const Variant& TrueValue()
{
    static const Variant value(true);
    return value;
}

// A Boolean result copied from a constant: building Variant(bool) in place
// writes its payload in two parts, and the copy that follows stalls on them.
const Variant& BooleanValue(bool value)
{
    return value ? TrueValue() : FalseValue();
}

// True, False, Null, Empty, Byte 0.
const Variant& ConstTable(int selector)
{
    // Indexed by an instruction's ByteArg: selector 1, for example, yields False. The table is
    // built once and shared by every push and store of a constant.
    static const std::array<Variant, 5> table = {Variant(true), Variant(false), Variant::Null(), Variant(),
                                                 Variant::FromByte(0)};
    // A selector outside 0 to 4 throws instead of reading past the table.
    if (selector < 0 || selector >= int(table.size()))
        throw Exception(QStringLiteral("Invalid constant selector %1").arg(selector));
    return table[size_t(selector)];
}

// "top equals False" under variant equality; a value is true when it does not.
bool EqualsFalse(const Variant& value)
{
    // Boolean and Integer values are decided without general equality: Integer 0 and False count
    // as false, and any other Integer (say 7) as true. Other kinds, such as a Double or text, go
    // through variant equality with False.
    const Variant& v = value.Deref();
    switch (v.Type()) {
    case varBoolean:
        return !v.RawBool();
    case varInteger:
        return v.RawInt() == 0;
    default:
        return v == FalseValue();
    }
}

bool ValuesEqual(const Variant& left, const Variant& right)
{
    const Variant& a = left.Deref();
    const Variant& b = right.Deref();
    // Both sides are dereferenced first, so a reference to Integer 3 equals Integer 3 by the raw
    // comparison.
    if (a.Type() == varInteger && b.Type() == varInteger)
        return a.RawInt() == b.RawInt();
    return a == b;
}

bool BothInteger(const Variant& a, const Variant& b)
{
    // Checks the stored kinds without dereferencing, so a by-reference operand always takes its
    // caller's variant path.
    return a.Type() == varInteger && b.Type() == varInteger;
}

// The host conversion to floating point (Boolean True gives -1).
double FloatOf(const Variant& value)
{
    // Integer and Double are read raw; every other kind uses the variant's own conversion.
    const Variant& v = value.Deref();
    switch (v.Type()) {
    case varInteger:
        return v.RawInt();
    case varDouble:
        return v.RawDouble();
    default:
        return v.ToDouble();
    }
}

// The host conversion to a 32-bit integer.
int32_t IntOf(const Variant& value)
{
    const Variant& v = value.Deref();
    // A non-Integer, such as a Double or text, goes through ToInt.
    return v.Type() == varInteger ? v.RawInt() : v.ToInt();
}

// A finite result from finite operands, or the host's floating point error.
double CheckedFloat(double result, double x, double y)
{
    // A non-finite result passes unchanged when an operand was already non-finite; only finite
    // operands that give NaN or infinity raise. For example, 1e308 * 10 raises EOverflow, while
    // infinity * 0 returns NaN.
    if (std::isfinite(result) || !std::isfinite(x) || !std::isfinite(y))
        return result;
    if (std::isnan(result))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

// Rounds to a 64-bit integer, ties to even (integer kinds exactly).
int64_t RoundToInt64(const Variant& value)
{
    const Variant& v = value.Deref();
    if (v.Type() == varInteger)
        return v.RawInt();
    // Ordinal kinds convert exactly; only the rest are rounded through a double.
    if (v.IsOrdinal())
        return v.ToInt64();
    // nearbyint uses the current rounding mode, so under the default mode 2.5 gives 2 and 3.5
    // gives 4.
    const double rounded = std::nearbyint(v.ToDouble());
    // The bounds are -2^63 and 2^63. NaN fails both comparisons and is rejected as well, so the
    // int64 cast below only receives values in range.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return int64_t(rounded);
}

Variant LowInteger(int64_t value)
{
    // Keeps the low 32 bits as a signed value: 0x100000005 gives 5 and 0xFFFFFFFF gives -1. The
    // unsigned casts make the truncation well defined.
    return Variant(int32_t(uint32_t(uint64_t(value))));
}

} // namespace

// Every handler is a static function taking the machine and its instruction, so one table can list
// them all. They read and write the machine's cells, stack top and next-instruction pointer
// directly.
struct TluMachineOps {
    using VM = TluVirtualMachine;
    using Ins = TSimplifiedCode;

    // --- Cell access ---
    static void Need(VM& vm, int count)
    {
        // Cells are numbered from 1 and m_stackTop is the index of the top cell, so it is also the
        // number of cells in use. Having fewer than count cells raises underflow.
        if (vm.m_stackTop < count)
            vm.RaiseStackUnderflow();
    }
    static Variant& PushCell(VM& vm)
    {
        // m_dirtyTop marks the highest cell handed out so far, and only a push at or past it pays
        // for the limit check. A push when the top is already at StackLimit raises overflow before
        // the index moves.
        if (vm.m_stackTop >= vm.m_dirtyTop) [[unlikely]] {
            if (vm.m_stackTop >= VM::StackLimit)
                vm.RaiseStackOverflow();
            vm.m_dirtyTop = vm.m_stackTop + 1;
        }
        return vm.m_cells[++vm.m_stackTop];
    }
    // Room for count more cells above the stack top (frame allocation).
    static void Reserve(VM& vm, int count)
    {
        // The check is written as a subtraction so it cannot overflow, and a negative count is
        // rejected too. Reserve moves m_dirtyTop but never m_stackTop.
        if (count < 0 || count > VM::StackLimit - vm.m_stackTop)
            vm.RaiseStackOverflow();
        if (vm.m_stackTop + count > vm.m_dirtyTop)
            vm.m_dirtyTop = vm.m_stackTop + count;
    }
    // Has no underflow check; callers call Need first.
    static Variant& Top(VM& vm) { return vm.m_cells[vm.m_stackTop]; }
    static Variant& Local(VM& vm, int index)
    {
        // Operands come from compiled code, so the sum is formed without overflow.
        const int64_t cell = int64_t(vm.m_frameBase) + index + 1;
        // The unsigned comparison also catches a negative cell, which wraps to a huge value, so
        // both a cell below 0 and one above m_dirtyTop go to TouchCell.
        if (uint64_t(cell) > uint64_t(vm.m_dirtyTop)) [[unlikely]]
            vm.TouchCell(cell);
        return vm.m_cells[cell];
    }
    static Variant& Global(VM& vm, int index)
    {
        // Globals are addressed from cell 1 whatever the current frame is: global 0 is cell 1.
        const int64_t cell = int64_t(index) + 1;
        if (uint64_t(cell) > uint64_t(vm.m_dirtyTop)) [[unlikely]]
            vm.TouchCell(cell);
        return vm.m_cells[cell];
    }
    // The cell a variable's store goes to: its reference's target when it holds one.
    static Variant& Through(Variant& variable) { return variable.IsByRef() ? *variable.RefTarget() : variable; }
    static void JumpIf(VM& vm, Ins& ins, bool condition)
    {
        // A taken jump only replaces m_next; when the condition fails, m_next is left as it was.
        if (condition)
            vm.m_next = ins.Target;
    }

    // --- Routine frames and constants ---
    static void Prepare(VM& vm, Ins& ins) { vm.AllocateLocals(ins); }
    static void GlobalPrepare(VM& vm, Ins& ins)
    {
        // Reserves IntArg cells and raises the stack top over them, so the global cells sit below
        // everything pushed later.
        const int count = ins.IntArg;
        Reserve(vm, count);
        vm.m_stackTop += count;
    }
    static void PushInteger(VM& vm, Ins& ins) { PushCell(vm) = Variant(ins.IntArg); }
    static void PushDouble(VM& vm, Ins& ins) { PushCell(vm) = Variant(ins.DoubleArg()); }
    static void PushString(VM& vm, Ins& ins) { PushCell(vm) = ins.Constant; }
    static void PushConst(VM& vm, Ins& ins)
    {
        // A bad selector throws before any cell is pushed.
        const Variant& value = ConstTable(ins.ByteArg);
        PushCell(vm) = value;
    }
    static void PushOutput(VM& vm, Ins& ins)
    {
        // Reads result IntArg of the last call, counted from the m_outputBase that Call set: with
        // base 13 and IntArg 0 the value comes from cell 14. The unsigned check also rejects a
        // negative cell.
        const int64_t cell = int64_t(vm.m_outputBase) + ins.IntArg + 1;
        if (uint64_t(cell) > uint64_t(VM::StackLimit))
            vm.RaiseBadCell(cell);
        const Variant& value = vm.m_cells[cell];
        PushCell(vm) = value;
    }
    static int32_t ClassReference(VM& vm, Ins& ins)
    {
        // The class name is resolved once per instruction and cached in ClassValue, so later runs
        // skip the host lookup. A result of 0 means the name did not resolve, and it is reported
        // with the source position.
        if (!ins.ClassLinked) {
            const int32_t value = vm.Scripter().HostBridge().ResolveClassName(vm, ins.Text);
            if (value == 0)
                vm.m_script.RuntimeError(QStringLiteral("Invalid class reference '%1'").arg(ins.Text) +
                                         vm.m_script.SourcePosText(ins.SourcePos));
            ins.ClassValue = value;
            ins.ClassLinked = true;
        }
        return ins.ClassValue;
    }
    static void PushClass(VM& vm, Ins& ins)
    {
        const int32_t value = ClassReference(vm, ins);
        PushCell(vm) = Variant(value);
    }

    // --- Stack shuffles ---
    static void Duplicate(VM& vm, Ins&)
    {
        // Needs one cell, and pushes its copy above it.
        Need(vm, 1);
        const Variant& top = Top(vm);
        PushCell(vm) = top;
    }
    static void Duplicate2(VM& vm, Ins&)
    {
        Need(vm, 2);
        // The pair is copied in order, so a b becomes a b a b. The lower index is taken before
        // pushing because each push moves the top.
        const int below = vm.m_stackTop - 1;
        PushCell(vm) = vm.m_cells[below];
        PushCell(vm) = vm.m_cells[below + 1];
    }
    static void Drop2(VM& vm, Ins&)
    {
        Need(vm, 2);
        // Only the top is lowered; the dropped cells keep their values until they are overwritten.
        vm.m_stackTop -= 2;
    }
    static void Swap2(VM& vm, Ins&)
    {
        Need(vm, 2);
        // Exchanges the top two cells in place, without copying either value.
        vm.m_cells[vm.m_stackTop].Swap(vm.m_cells[vm.m_stackTop - 1]);
    }

    // --- Operators: below-top := below-top op top; pop ---
    template <typename IntCompare, typename VariantCompare>
    static void Compare(VM& vm, IntCompare intCompare, VariantCompare variantCompare)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        // Integer pairs compare raw. Anything else, including a by-reference Integer, is compared
        // after dereferencing with the variant operator.
        const bool result =
            BothInteger(a, b) ? intCompare(a.RawInt(), b.RawInt()) : variantCompare(a.Deref(), b.Deref());
        // The result replaces the lower operand, and the pop below removes the upper one.
        a = BooleanValue(result);
        --vm.m_stackTop;
    }
    static void OperNE(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x != y; }, [](const Variant& x, const Variant& y) { return x != y; });
    }
    static void OperGE(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x >= y; }, [](const Variant& x, const Variant& y) { return x >= y; });
    }
    static void OperLE(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x <= y; }, [](const Variant& x, const Variant& y) { return x <= y; });
    }
    static void OperEqual(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x == y; }, [](const Variant& x, const Variant& y) { return x == y; });
    }
    static void OperGreater(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x > y; }, [](const Variant& x, const Variant& y) { return x > y; });
    }
    static void OperLess(VM& vm, Ins&)
    {
        Compare(vm, [](int x, int y) { return x < y; }, [](const Variant& x, const Variant& y) { return x < y; });
    }

    static void OperAdd(VM& vm, Ins&)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        int32_t sum;
        // The fast path needs both operands to be Integers and no overflow. For example,
        // 2147483647 + 1 falls through to the variant addition, which decides the result's kind.
        if (BothInteger(a, b) && !__builtin_add_overflow(a.RawInt(), b.RawInt(), &sum))
            a = Variant(sum);
        else
            a = a.Deref() + b.Deref();
        --vm.m_stackTop;
    }
    static void OperSub(VM& vm, Ins&)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        int32_t difference;
        // Same split as OperAdd: -2147483648 - 1 overflows and uses the variant subtraction.
        if (BothInteger(a, b) && !__builtin_sub_overflow(a.RawInt(), b.RawInt(), &difference))
            a = Variant(difference);
        else
            a = a.Deref() - b.Deref();
        --vm.m_stackTop;
    }
    static void OperConcat(VM& vm, Ins&)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        // Both operands are converted by VarToText whatever their kind.
        const QString left = VarToText(a);
        const QString right = VarToText(b);
        // The combined length is charged before the new string is built, so if the charge throws,
        // the stack is left as it was.
        ChargeScriptText(left.size() + right.size());
        a = Variant(left + right);
        --vm.m_stackTop;
    }
    template <typename Combine>
    static void Bitwise(VM& vm, Combine combine)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        // Both operands are rounded to 64 bits, combined, and cut to the low 32 bits: 5 or 2.5
        // rounds to 5 or 2, giving 7.
        a = LowInteger(combine(RoundToInt64(a), RoundToInt64(b)));
        --vm.m_stackTop;
    }
    static void OperOr(VM& vm, Ins&) { Bitwise(vm, [](int64_t x, int64_t y) { return x | y; }); }
    static void OperXor(VM& vm, Ins&) { Bitwise(vm, [](int64_t x, int64_t y) { return x ^ y; }); }
    static void OperAnd(VM& vm, Ins&) { Bitwise(vm, [](int64_t x, int64_t y) { return x & y; }); }
    static void OperShl(VM& vm, Ins&)
    {
        // The count is masked to 0 to 63, so a shift by 64 shifts by 0. Also, 1 shl 32 yields
        // 2^32, whose low 32 bits are 0.
        Bitwise(vm, [](int64_t x, int64_t y) { return int64_t(uint64_t(x) << (uint64_t(y) & 63)); });
    }
    static void OperShr(VM& vm, Ins&)
    {
        // This is a logical shift of the 64-bit value: -1 shr 1 gives 0x7FFFFFFFFFFFFFFF, whose
        // low 32 bits make -1.
        Bitwise(vm, [](int64_t x, int64_t y) { return int64_t(uint64_t(x) >> (uint64_t(y) & 63)); });
    }
    template <typename Compute>
    static void Floating(VM& vm, Compute compute)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        // Both operands become doubles, so even two Integers give a Double result: 6 * 7 gives
        // Double 42.
        const double x = FloatOf(a);
        const double y = FloatOf(b);
        a = Variant(CheckedFloat(compute(x, y), x, y));
        --vm.m_stackTop;
    }
    static void OperMul(VM& vm, Ins&) { Floating(vm, [](double x, double y) { return x * y; }); }
    static void OperSlash(VM& vm, Ins&)
    {
        Floating(vm, [](double x, double y) {
            // A zero divisor is sorted out before dividing: 0/0 and NaN/0 raise EInvalidOp, while
            // 5/0 raises EZeroDivide.
            if (y == 0) {
                if (x == 0 || std::isnan(x))
                    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
                throw EZeroDivide(QStringLiteral("Floating point division by zero"));
            }
            return x / y;
        });
    }
    // The pow result goes through CheckedFloat, so 10^400 raises EOverflow and (-8)^0.5 raises
    // EInvalidOp.
    static void OperExp(VM& vm, Ins&) { Floating(vm, [](double x, double y) { return std::pow(x, y); }); }
    template <typename Compute>
    static void IntegerDivision(VM& vm, Compute compute)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        // Both operands are converted with IntOf first. A divisor that converts to 0 raises
        // EDivByZero and leaves the stack unchanged.
        const int32_t x = IntOf(a);
        const int32_t y = IntOf(b);
        if (y == 0)
            throw EDivByZero(QStringLiteral("Division by zero"));
        a = Variant(compute(x, y));
        --vm.m_stackTop;
    }
    static void OperDiv(VM& vm, Ins&)
    {
        IntegerDivision(vm, [](int32_t x, int32_t y) {
            // INT32_MIN / -1 has no 32-bit result, so it raises. Other quotients truncate toward
            // zero, so -7 div 2 gives -3.
            if (x == INT32_MIN && y == -1)
                throw EIntOverflow(QStringLiteral("Integer overflow"));
            return int32_t(x / y);
        });
    }
    static void OperMod(VM& vm, Ins&)
    {
        // The remainder takes the dividend's sign, so -7 mod 2 is -1. A divisor of -1 always
        // yields 0, which also keeps INT32_MIN % -1 from overflowing.
        IntegerDivision(vm, [](int32_t x, int32_t y) { return y == -1 ? 0 : int32_t(x % y); });
    }
    static void OperIs(VM& vm, Ins&)
    {
        Need(vm, 2);
        Variant& a = vm.m_cells[vm.m_stackTop - 1];
        const Variant& b = vm.m_cells[vm.m_stackTop];
        const int32_t object = VarToObjectHandle(a);
        // A nil object (handle 0) gives False without asking the host. Otherwise the host decides
        // whether the object inherits from the class number on top.
        const bool result = object != 0 && vm.Scripter().HostBridge().InheritsFrom(vm, object, VarToInteger(b));
        a = BooleanValue(result);
        --vm.m_stackTop;
    }
    static void OperNeg(VM& vm, Ins&)
    {
        Need(vm, 1);
        Variant& a = Top(vm);
        // INT32_MIN is excluded because its negation has no 32-bit value. It, and every
        // non-Integer, goes through variant negation.
        if (a.Type() == varInteger && a.RawInt() != INT32_MIN)
            a = Variant(-a.RawInt());
        else
            a = -a.Deref();
    }
    static void OperNot(VM& vm, Ins&)
    {
        Need(vm, 1);
        Variant& a = Top(vm);
        // This is a logical not on the rounded numeric value: 0 and 0.4 give True, while 5 and
        // True (which converts to -1) give False.
        a = BooleanValue(std::nearbyint(FloatOf(a)) == 0);
    }

    // --- Jumps ---
    static void JumpIfFalse(VM& vm, Ins& ins)
    {
        Need(vm, 1);
        // The condition is read before the pop, and the value is consumed whether or not the jump
        // is taken.
        const bool isFalse = EqualsFalse(Top(vm));
        --vm.m_stackTop;
        JumpIf(vm, ins, isFalse);
    }
    static void JumpIfTrue(VM& vm, Ins& ins)
    {
        Need(vm, 1);
        const bool isFalse = EqualsFalse(Top(vm));
        --vm.m_stackTop;
        JumpIf(vm, ins, !isFalse);
    }
    static void Jump(VM& vm, Ins& ins) { vm.m_next = ins.Target; }
    static void TestIfFalse(VM& vm, Ins& ins)
    {
        // Unlike JumpIfFalse, the tested value stays on the stack for code that still needs it
        // after the branch.
        Need(vm, 1);
        JumpIf(vm, ins, EqualsFalse(Top(vm)));
    }
    static void TestIfTrue(VM& vm, Ins& ins)
    {
        Need(vm, 1);
        JumpIf(vm, ins, !EqualsFalse(Top(vm)));
    }

    // --- Stores ---
    static void StoreVar(VM& vm, Ins& ins)
    {
        // The destination is located before the stack check. The top value is moved into the
        // variable, replacing any reference it held rather than writing through it.
        Variant& variable = Local(vm, ins.IntArg);
        Need(vm, 1);
        variable = std::move(Top(vm));
        --vm.m_stackTop;
    }
    static void StoreVarRef(VM& vm, Ins& ins)
    {
        // Writes through a reference held by the variable, so the referenced cell receives the
        // value.
        Variant& variable = Through(Local(vm, ins.IntArg));
        Need(vm, 1);
        variable = std::move(Top(vm));
        --vm.m_stackTop;
    }
    static void StoreIndexed(VM& vm, Variant& variable, int count)
    {
        Need(vm, count + 1);
        // The value must be pushed before its count indices. For count 2 the stack holds value, i,
        // j, and all three are popped, so cells[0] is the value and cells + 1 are the indices.
        vm.m_stackTop -= count + 1;
        const Variant* cells = &vm.m_cells[vm.m_stackTop + 1];
        IndexedStore(variable, cells + 1, count, cells[0]);
    }
    static void StoreIdxVar(VM& vm, Ins& ins) { StoreIndexed(vm, Local(vm, ins.IntArg), ins.ByteArg); }
    static void StoreIdxVarRef(VM& vm, Ins& ins) { StoreIndexed(vm, Through(Local(vm, ins.IntArg)), ins.ByteArg); }
    static void StoreGlobalIdxVar(VM& vm, Ins& ins) { StoreIndexed(vm, Global(vm, ins.IntArg), ins.ByteArg); }
    // IntArg selects the local and IntArg3 holds the constant. These constant stores need nothing
    // on the stack.
    static void StoreVarInteger(VM& vm, Ins& ins) { Local(vm, ins.IntArg) = Variant(ins.IntArg3); }
    static void StoreVarRefInteger(VM& vm, Ins& ins) { Through(Local(vm, ins.IntArg)) = Variant(ins.IntArg3); }
    static void StoreVarDouble(VM& vm, Ins& ins) { Local(vm, ins.IntArg) = Variant(ins.DoubleArg()); }
    static void StoreVarRefDouble(VM& vm, Ins& ins) { Through(Local(vm, ins.IntArg)) = Variant(ins.DoubleArg()); }
    static void StoreVarString(VM& vm, Ins& ins) { Local(vm, ins.IntArg) = ins.Constant; }
    static void StoreVarRefString(VM& vm, Ins& ins) { Through(Local(vm, ins.IntArg)) = ins.Constant; }
    static void StoreVarConst(VM& vm, Ins& ins) { Local(vm, ins.IntArg) = ConstTable(ins.ByteArg); }
    static void StoreVarRefConst(VM& vm, Ins& ins) { Through(Local(vm, ins.IntArg)) = ConstTable(ins.ByteArg); }
    static void CopyVar(VM& vm, Ins& ins)
    {
        // The source is dereferenced so the destination receives a value, never a reference.
        // IntArg names the source local and IntArg3 the destination.
        const Variant& source = Local(vm, ins.IntArg).Deref();
        Local(vm, ins.IntArg3) = source;
    }
    static void CopyVarRef(VM& vm, Ins& ins)
    {
        const Variant& source = Local(vm, ins.IntArg).Deref();
        Through(Local(vm, ins.IntArg3)) = source;
    }
    static void StoreInput(VM& vm, Ins& ins)
    {
        // Each StoreInput takes the next input cell after m_inputBase and advances m_inputIndex,
        // so a run of them copies successive input values into the locals they name.
        const int64_t cell = int64_t(vm.m_inputBase) + vm.m_inputIndex + 1;
        if (uint64_t(cell) > uint64_t(VM::StackLimit))
            vm.RaiseBadCell(cell);
        // The dereferenced value is stored, so the local never receives a reference held in the
        // input cell.
        Local(vm, ins.IntArg) = vm.m_cells[cell].Deref();
        ++vm.m_inputIndex;
    }
    static void StoreGlobalVar(VM& vm, Ins& ins)
    {
        Variant& variable = Global(vm, ins.IntArg);
        Need(vm, 1);
        variable = std::move(Top(vm));
        --vm.m_stackTop;
    }

    // --- Reads ---
    static void PushVar(VM& vm, Ins& ins)
    {
        // Pushes the value behind any reference, not the reference itself.
        const Variant& value = Local(vm, ins.IntArg).Deref();
        PushCell(vm) = value;
    }
    static void PushGlobalVar(VM& vm, Ins& ins)
    {
        const Variant& value = Global(vm, ins.IntArg).Deref();
        PushCell(vm) = value;
    }
    static void PushIndexed(VM& vm, const Variant& variable, int count)
    {
        Need(vm, count);
        vm.m_stackTop -= count;
        // The count indices are popped and the element is read with them. The element is then
        // pushed into the cell the first index used, so count indices become one element.
        Variant element = IndexedRead(variable, &vm.m_cells[vm.m_stackTop + 1], count);
        PushCell(vm) = std::move(element);
    }
    static void PushIdxVar(VM& vm, Ins& ins) { PushIndexed(vm, Local(vm, ins.IntArg), ins.ByteArg); }
    static void PushGlobalIdxVar(VM& vm, Ins& ins) { PushIndexed(vm, Global(vm, ins.IntArg), ins.ByteArg); }
    static void PushReference(VM& vm, Variant& variable)
    {
        // A variable that already holds a reference passes its target on, so references never
        // chain: pushing a by-reference parameter refers to the original cell.
        Variant* target = variable.IsByRef() ? variable.RefTarget() : &variable;
        PushCell(vm) = Variant::ByRef(target);
    }
    static void PushVarByRef(VM& vm, Ins& ins) { PushReference(vm, Local(vm, ins.IntArg)); }
    static void PushGlobalVarByRef(VM& vm, Ins& ins) { PushReference(vm, Global(vm, ins.IntArg)); }

    // --- Variable tests: jump when (variable = operand) equals the sense ---
    static void VarTest(VM& vm, Ins& ins)
    {
        // Compares local IntArg3 with the popped top. A ByteArg of 1 jumps when they are equal;
        // any other ByteArg jumps when they differ.
        const Variant& variable = Local(vm, ins.IntArg3);
        Need(vm, 1);
        const bool equal = ValuesEqual(variable, Top(vm));
        --vm.m_stackTop;
        JumpIf(vm, ins, equal == (ins.ByteArg == 1));
    }
    static void VarTestInteger(VM& vm, Ins& ins)
    {
        const Variant& variable = Local(vm, ins.IntArg3).Deref();
        // Compares against the constant IntArg4 with nothing on the stack. A non-Integer local,
        // such as Double 3.0, uses variant equality with Integer IntArg4.
        const bool equal = variable.Type() == varInteger ? variable.RawInt() == ins.IntArg4
                                                         : variable == Variant(ins.IntArg4);
        JumpIf(vm, ins, equal == (ins.ByteArg == 1));
    }
    static void VarTestDouble(VM& vm, Ins& ins)
    {
        // Reads local IntArg2 and compares it with the instruction's double constant through
        // ValuesEqual. The stack is untouched.
        const bool equal = ValuesEqual(Local(vm, ins.IntArg2), Variant(ins.DoubleArg()));
        JumpIf(vm, ins, equal == (ins.ByteArg == 1));
    }
    static void VarTestString(VM& vm, Ins& ins)
    {
        const bool equal = ValuesEqual(Local(vm, ins.IntArg3), ins.Constant);
        JumpIf(vm, ins, equal == (ins.ByteArg == 1));
    }
    static void VarTestVar(VM& vm, Ins& ins)
    {
        // Compares two locals; neither the stack nor the variables change.
        const bool equal = ValuesEqual(Local(vm, ins.IntArg3), Local(vm, ins.IntArg4));
        JumpIf(vm, ins, equal == (ins.ByteArg == 1));
    }

    // --- Calls ---
    static void Call(VM& vm, Ins& ins)
    {
        TSimplifiedCode* target = ins.Target;
        // The target must be a Prepare instruction, so every routine entry allocates its own
        // frame.
        if (!target || target->Inst != inPrepare)
            throw Exception(QStringLiteral("Invalid subroutine call. Entry point should be a \"Prepare\" instruction"));
        const int argc = ins.ByteArg;
        Need(vm, argc);
        const int top = vm.m_stackTop;
        // A frame size out of range fails in the callee's inPrepare; keep the sum in range until then.
        vm.m_outputBase = int(std::clamp<int64_t>(int64_t(target->IntArg) + top, 0, VM::StackLimit));
        vm.m_current = target;
        // Run executes the callee from m_current and returns how many results it left. For
        // example, top 10, argc 2 and frame size 3 give output base 13; with one result,
        // m_outputTop becomes 11 and the stack top returns to 8, dropping the arguments.
        const int count = vm.Run(argc);
        // The callee's results stay above the stack until inPushOutput reads them.
        vm.m_outputTop = top + count;
        vm.m_stackTop = top - argc;
        // m_current points back at the call, so the caller's chain resumes after it.
        vm.m_current = &ins;
    }
    // Leaves no next instruction, which ends the chain being run.
    static void Ret(VM& vm, Ins&) { vm.m_next = nullptr; }
    static void ExecFun(VM& vm, Ins&)
    {
        // Only shows the message; the stack is untouched.
        vm.Scripter().ShowMessage(QStringLiteral("Use methods instead of obsolete user functions"));
    }
    static void CallProc(VM& vm, Ins& ins) { vm.Scripter().HostBridge().CallProc(vm, ins); }
    static void CallClassProc(VM& vm, Ins& ins) { vm.Scripter().HostBridge().CallClassProc(vm, ins); }
    static void TryFinally(VM& vm, Ins& ins) { vm.RunTryFinally(ins); }
    static void TryExcept(VM& vm, Ins& ins) { vm.RunTryExcept(ins); }
    static void BreakPoint(VM& vm, Ins& ins) { vm.HitBreakPoint(ins); }
    static void Abort(VM&, Ins&) { throw EAbort(QStringLiteral("Operation aborted")); }

    // --- Arrays, classes, objects ---
    static void ArrayOf(VM& vm, Ins& ins)
    {
        const int count = ins.IntArg;
        // A negative count is rejected before the stack check.
        if (count < 0)
            throw Exception(QStringLiteral("Invalid element count %1").arg(count));
        Need(vm, count);
        Variant array = Variant::CreateArray({VarArrayBound{0, count}});
        // Elements run from the deepest cell to the top: for count 3 with x y z on the stack, the
        // array holds x, y and z at indices 0 to 2.
        const int first = vm.m_stackTop - count + 1;
        // Plain elements keep the array in its packed form.
        for (int i = 0; i < count; ++i) {
            const int index = i;
            // DerefAll stores plain values, never references to the stack cells about to be
            // popped.
            array.ArrayStore(&index, 1, vm.m_cells[first + i].DerefAll());
        }
        // The elements are popped and the array is pushed in their place.
        vm.m_stackTop -= count;
        PushCell(vm) = std::move(array);
    }
    static void CastClass(VM& vm, Ins& ins)
    {
        Need(vm, 1);
        TluScript& script = vm.m_script;
        // Resolves and caches the class as ClassReference does, but with its own error text.
        if (!ins.ClassLinked) {
            const int32_t value = vm.Scripter().HostBridge().ResolveClassName(vm, ins.Text);
            if (value == 0)
                script.RuntimeError(QStringLiteral("Invalid type cast. Class '%1' is not valid").arg(ins.Text) +
                                    script.SourcePosText(ins.SourcePos));
            ins.ClassValue = value;
            ins.ClassLinked = true;
        }
        // The object stays on the stack, since the cast only checks it. A nil handle, or an object
        // outside the class, is reported with the source position.
        const int32_t object = VarToObjectHandle(Top(vm));
        if (object == 0)
            script.RuntimeError(QStringLiteral("Invalid object to type cast (nil)") + script.SourcePosText(ins.SourcePos));
        if (!vm.Scripter().HostBridge().InheritsFrom(vm, object, ins.ClassValue))
            script.RuntimeError(QStringLiteral("Object is not of expected class '%1'").arg(ins.Text) +
                                script.SourcePosText(ins.SourcePos));
    }
    static void WithObject(VM& vm, Ins& ins)
    {
        // Hands the object handle in local IntArg to the next instruction's ObjectHandle; with no
        // next instruction the handle is dropped. The stack is not touched.
        const int32_t object = VarToObjectHandle(Local(vm, ins.IntArg));
        if (ins.Next)
            ins.Next->ObjectHandle = object;
    }
    static void Unlinked(VM&, Ins&) { throw Exception(QStringLiteral("Instruction is not linked")); }
    static void Invalid(VM&, Ins& ins)
    {
        throw Exception(QStringLiteral("Invalid instruction code %1").arg(int(ins.Inst)));
    }

    // MachineHandlerFor indexes this table by instruction code, so the entries must stay in the
    // order of the codes. InstructionCount fixes its size.
    static constexpr std::array<TInstructionHandler, InstructionCount> Table = {
        Prepare, PushInteger, PushDouble, PushString, PushConst, PushOutput, PushClass,
        Duplicate, Duplicate2, Drop2, Swap2,
        OperNE, OperGE, OperLE, OperEqual, OperGreater, OperLess,
        OperAdd, OperConcat, OperSub, OperOr, OperXor, OperMul, OperSlash, OperDiv, OperMod, OperAnd,
        OperShl, OperShr, OperExp, OperIs, OperNeg, OperNot,
        JumpIfFalse, JumpIfTrue, Jump,
        StoreVar, StoreVarRef, StoreIdxVar, StoreIdxVarRef,
        StoreVarInteger, StoreVarRefInteger, StoreVarDouble, StoreVarRefDouble,
        StoreVarString, StoreVarRefString, StoreVarConst, StoreVarRefConst,
        CopyVar, CopyVarRef, StoreInput, PushVar, PushIdxVar, PushVarByRef,
        VarTest, VarTestInteger, VarTestDouble, VarTestString, VarTestVar,
        StoreGlobalVar, StoreGlobalIdxVar, PushGlobalVar, PushGlobalIdxVar, PushGlobalVarByRef,
        Call, Ret, ExecFun, CallProc, TryFinally, TryExcept, CallClassProc, BreakPoint, Abort,
        ArrayOf, CastClass, WithObject, GlobalPrepare, TestIfFalse, TestIfTrue,
    };
};

TInstructionHandler MachineUnlinkedHandler()
{
    // The handler for an instruction that has not been linked; running it throws.
    return TluMachineOps::Unlinked;
}

TInstructionHandler MachineHandlerFor(int inst)
{
    // A code outside the table gets Invalid, which throws with the code when run, instead of
    // indexing past the table.
    if (inst < 0 || inst >= InstructionCount)
        return TluMachineOps::Invalid;
    return TluMachineOps::Table[size_t(inst)];
}

} // namespace velmora
