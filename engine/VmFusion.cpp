// Superinstructions bound by the link step (see VmFusion.h).
//
// A fused handler sits on the first instruction of a sequence and reads the
// operands of the following records itself. Before changing anything it
// checks that the sequence is still intact (a breakpoint patches an
// instruction by changing its opcode), that no debugging checks are due
// between instructions, that the values are of the kinds its fast path
// handles and that the cells it addresses exist. If any check fails, it runs
// the first instruction's own handler and the run loop continues one
// instruction at a time, so every result, error and error position is that of
// the single instructions.
#include "engine/VmFusion.h"

#include "engine/ClassesMembers.h"
#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// Where an operand of a binary operator comes from: the evaluation stack, a
// preceding inPushVar of a local, or a preceding inPushInteger.
enum class Src : uint8_t { Stack, Var, Int };
// What happens to the result: pushed, stored into a local by a following
// inStoreVar, or (comparisons) a following inJumpIfFalse / inJumpIfTrue.
enum class Dst : uint8_t { Push, Store, IfFalse, IfTrue };
enum class Op : uint8_t { Add, Sub, Mul, Slash, Div, Mod, NE, GE, LE, EQ, GT, LT };

constexpr bool IsComparison(Op op)
{
    return op >= Op::NE;
}

constexpr uint8_t OpcodeOf(Op op)
{
    switch (op) {
    case Op::Add: return inOperAdd;
    case Op::Sub: return inOperSub;
    case Op::Mul: return inOperMul;
    case Op::Slash: return inOperSlash;
    case Op::Div: return inOperDiv;
    case Op::Mod: return inOperMod;
    case Op::NE: return inOperNE;
    case Op::GE: return inOperGE;
    case Op::LE: return inOperLE;
    case Op::EQ: return inOperEqual;
    case Op::GT: return inOperGreater;
    case Op::LT: return inOperLess;
    }
    return inOperAdd;
}

constexpr uint8_t OpcodeOf(Src src)
{
    return src == Src::Var ? inPushVar : inPushInteger;
}

constexpr uint8_t OpcodeOf(Dst dst)
{
    return dst == Dst::Store ? inStoreVar : dst == Dst::IfFalse ? inJumpIfFalse : inJumpIfTrue;
}

bool IsIntOrDouble(uint16_t type)
{
    return type == varInteger || type == varDouble;
}

// An operand as the fast paths read it: the kind and both readings of the
// payload word (only the one of the kind means anything).
struct Num {
    uint16_t type;
    int32_t i;
    double d;
};

[[gnu::always_inline]] inline Num NumOf(const Variant& v)
{
    return Num{v.Type(), v.RawInt(), v.RawDouble()};
}

[[gnu::always_inline]] inline Num NumOf(int32_t value)
{
    return Num{varInteger, value, 0};
}

[[gnu::always_inline]] inline double NumberOf(const Num& v)
{
    return v.type == varDouble ? v.d : double(v.i);
}

// The fast arithmetic of the operator handlers for Integer and Double
// operands. False when the handler would take another path (other kinds, an
// Integer overflow that widens, a division by zero, a result that is not
// finite and may raise): the caller then runs the single instructions.
template <Op O>
[[gnu::always_inline]] inline bool Arithmetic(const Num& a, const Num& b, Variant& out)
{
    if constexpr (O == Op::Add || O == Op::Sub) {
        if (a.type == varInteger && b.type == varInteger) {
            int32_t result;
            const bool overflow = O == Op::Add ? __builtin_add_overflow(a.i, b.i, &result)
                                               : __builtin_sub_overflow(a.i, b.i, &result);
            if (overflow)
                return false;
            out = Variant(result);
            return true;
        }
    }
    if constexpr (O == Op::Div || O == Op::Mod) {
        if (a.type != varInteger || b.type != varInteger)
            return false;
        const int32_t x = a.i;
        const int32_t y = b.i;
        if (y == 0 || (O == Op::Div && x == INT32_MIN && y == -1))
            return false;
        if constexpr (O == Op::Div)
            out = Variant(int32_t(x / y));
        else
            out = Variant(y == -1 ? 0 : int32_t(x % y));
        return true;
    } else {
        if (!IsIntOrDouble(a.type) || !IsIntOrDouble(b.type))
            return false;
        const double x = NumberOf(a);
        const double y = NumberOf(b);
        double result;
        if constexpr (O == Op::Add)
            result = x + y;
        else if constexpr (O == Op::Sub)
            result = x - y;
        else if constexpr (O == Op::Mul)
            result = x * y;
        else {
            if (y == 0)
                return false;
            result = x / y;
        }
        if (!std::isfinite(result))
            return false;
        out = Variant(result);
        return true;
    }
}

// Comparisons of Integer and Double operands; false for other kinds.
template <Op O>
[[gnu::always_inline]] inline bool Comparison(const Num& a, const Num& b, bool& result)
{
    auto decide = [&result](auto x, auto y) {
        if constexpr (O == Op::NE)
            result = x != y;
        else if constexpr (O == Op::GE)
            result = x >= y;
        else if constexpr (O == Op::LE)
            result = x <= y;
        else if constexpr (O == Op::EQ)
            result = x == y;
        else if constexpr (O == Op::GT)
            result = x > y;
        else
            result = x < y;
    };
    if (a.type == varInteger && b.type == varInteger) {
        decide(a.i, b.i);
        return true;
    }
    if (!IsIntOrDouble(a.type) || !IsIntOrDouble(b.type))
        return false;
    // Every Integer is exact in a double; unordered values compare as the
    // variant comparison does (only <> holds).
    decide(NumberOf(a), NumberOf(b));
    return true;
}

// --- Expression programs ---
//
// A run of local and constant pushes and arithmetic or comparison operators
// that together leave one value, followed by an inStoreVar, a conditional
// jump (after a comparison) or nothing, becomes one program: the operands
// are evaluated as plain Integer / Double / Boolean numbers on a small
// private stack, and only the final value is stored, tested or pushed. The
// program changes nothing until its last step, so when any step meets a
// value outside its fast path, the single instructions run from the start.

enum class XOp : uint8_t { Local, Integer, Float, Add, Sub, Mul, Slash, Div, Mod, NE, GE, LE, EQ, GT, LT };
enum class XEnd : uint8_t { Push, Store, IfFalse, IfTrue };

// Where an operator's right operand comes from: the program's stack, or a
// local or integer constant whose push was folded into the operator.
enum class XOperand : uint8_t { Stack, Local, Integer };

struct XStep {
    XOp op;
    uint8_t opcode;     // the record's opcode when linked: a breakpoint patch changes it
    bool check = false; // the record starts a source row, so a breakpoint may patch it
    XOperand right = XOperand::Stack;
    int32_t rightArg = 0; // the folded operand's local index or constant
    int32_t arg = 0;    // local index or integer constant
    double number = 0;  // float constant
    const TSimplifiedCode* source = nullptr;
};

struct XValue {
    enum Kind : uint8_t { Int, Dbl, Bool } kind;
    int32_t i;
    double d;
};

class TluExprProgram final : public IInterface {
public:
    static constexpr int kMaxDepth = 16;
    std::vector<XStep> steps;
    XEnd end = XEnd::Push;
    int32_t storeIndex = 0;              // XEnd::Store: the local
    bool checkLast = false;              // the ending record starts a source row
    const TSimplifiedCode* last = nullptr; // the sequence's last record (the store or jump, or the last step)
    int maxDepth = 0;                    // cells the single instructions would push at most
};

double AsDouble(const XValue& v)
{
    return v.kind == XValue::Dbl ? v.d : double(v.i);
}

// a := a op b on the program's stack, as the operator handlers compute it for
// Integer and Double operands; false when the handler would do anything else.
// One function per operator, so each step dispatches once.
inline bool Numbers(const XValue& a, const XValue& b)
{
    return a.kind != XValue::Bool && b.kind != XValue::Bool;
}

inline bool FloatResult(XValue& a, double result)
{
    if (!std::isfinite(result))
        return false;
    a.kind = XValue::Dbl;
    a.d = result;
    return true;
}

template <bool Add>
inline bool AddOrSub(XValue& a, const XValue& b)
{
    if (a.kind == XValue::Int && b.kind == XValue::Int) {
        int32_t result;
        if (Add ? __builtin_add_overflow(a.i, b.i, &result) : __builtin_sub_overflow(a.i, b.i, &result))
            return false;
        a.i = result;
        return true;
    }
    if (!Numbers(a, b))
        return false;
    return FloatResult(a, Add ? AsDouble(a) + AsDouble(b) : AsDouble(a) - AsDouble(b));
}

inline bool Multiply(XValue& a, const XValue& b)
{
    return Numbers(a, b) && FloatResult(a, AsDouble(a) * AsDouble(b));
}

inline bool Divide(XValue& a, const XValue& b)
{
    return Numbers(a, b) && AsDouble(b) != 0 && FloatResult(a, AsDouble(a) / AsDouble(b));
}

template <bool Quotient>
inline bool IntegerDivide(XValue& a, const XValue& b)
{
    if (a.kind != XValue::Int || b.kind != XValue::Int || b.i == 0 || (Quotient && a.i == INT32_MIN && b.i == -1))
        return false;
    a.i = Quotient ? a.i / b.i : (b.i == -1 ? 0 : a.i % b.i);
    return true;
}

template <typename Relation>
inline bool Compare(XValue& a, const XValue& b, Relation relation)
{
    if (!Numbers(a, b))
        return false;
    const bool result = a.kind == XValue::Int && b.kind == XValue::Int ? relation(a.i, b.i)
                                                                       : relation(AsDouble(a), AsDouble(b));
    a.kind = XValue::Bool;
    a.i = result;
    return true;
}

Variant ToVariant(const XValue& v)
{
    switch (v.kind) {
    case XValue::Int: return Variant(v.i);
    case XValue::Dbl: return Variant(v.d);
    default: return Variant(v.i != 0);
    }
}

// The handler a call instruction had before the link step fused it with the
// inPushOutput after it, kept in the call's Constant.
class TluCallThenPush final : public IInterface {
public:
    TInstructionHandler call = nullptr;
    bool moveResult = false; // no later instruction reads the result again
    uint8_t branch = 0;      // inJumpIfFalse / inJumpIfTrue right after the push, else 0
};

// What a binary sequence (see TluFusedOps::Binary) reads from its records
// besides their opcodes.
struct BinaryOperands {
    int32_t left = 0;  // Src::Var: the local; Src::Int: the constant
    int32_t right = 0;
    int32_t store = 0; // Dst::Store: the local
    TSimplifiedCode* target = nullptr; // Dst::IfFalse / IfTrue: the branch's target
    TSimplifiedCode* after = nullptr;  // the record after the sequence
};

// Those operands read once at link time, for a sequence none of whose
// records after the first can be patched.
class TluBinaryPlan final : public IInterface {
public:
    BinaryOperands operands;
};

// The records of a counted loop's step and test (see StepAndCompare), read
// once at link time so that the handler does not walk the chain of records
// on every iteration.
class TluLoopStep final : public IInterface {
public:
    int32_t step = 0;       // the inPushInteger's constant
    int32_t variable = 0;   // the local read (inPushVar v)
    int32_t head = 0;       // the local stored at the loop's head (inStoreVar v)
    int32_t limit = 0;      // the bound: a local index or an integer constant
    bool limitIsLocal = false;
    bool jumpIfFalse = true;
    TSimplifiedCode* taken = nullptr;       // the branch's target
    TSimplifiedCode* fallThrough = nullptr; // the record after the branch
};

// inPrepare's own handler: a script call whose entry still has it may set up
// the frame itself.
const TInstructionHandler kPrepareHandler = MachineHandlerFor(inPrepare);

} // namespace

struct TluFusedOps {
    using VM = TluVirtualMachine;
    using Ins = TSimplifiedCode;

    static void Plain(VM& vm, Ins& ins) { MachineHandlerFor(ins.Inst)(vm, ins); }

    // Where control goes after a fused sequence: an unconditional jump right
    // after it is taken at once, as its own handler would. The link step
    // marks the jumps this may skip (Target2 set): not one that starts or
    // ends a part of a try block, since the machine recognises the parts'
    // ends by those very records. A patched jump is not an inJump any more
    // and runs itself.
    static Ins* Skip(Ins* next)
    {
        return next && next->Inst == inJump && next->Target2 ? next->Target2 : next;
    }

    // A local's cell when a fast path may use it: one the machine has written
    // (reads above it are Null, writes above it must be recorded first).
    static Variant* LocalCell(VM& vm, int32_t index)
    {
        const int64_t cell = int64_t(vm.m_frameBase) + index + 1;
        return uint64_t(cell) <= uint64_t(vm.m_dirtyTop) ? &vm.m_cells[cell] : nullptr;
    }

    // The value inPushVar of the local would push, without pushing it.
    static const Variant* LocalValue(VM& vm, int32_t index)
    {
        const Variant* cell = LocalCell(vm, index);
        return cell ? &cell->Deref() : nullptr;
    }

    // Room for count more cells, as the pushes of the single instructions
    // would need; a full stack is left to them and their error.
    static bool Room(const VM& vm, int count) { return vm.m_stackTop + count <= VM::StackLimit; }

    static void PushResult(VM& vm, Variant&& value)
    {
        const int cell = ++vm.m_stackTop;
        if (cell > vm.m_dirtyTop)
            vm.m_dirtyTop = cell;
        vm.m_cells[cell] = std::move(value);
    }

    // x := a + b where a is x's own text (the variable itself or a copy on the
    // stack that shares its storage) and both are texts whose sum keeps x's
    // kind: b is appended to x in place. aOnStack is the stack cell holding
    // the copy; it lets go of its share first so that x may hold its storage
    // alone. False when the shapes do not fit.
    static bool AppendText(Variant& x, Variant* aOnStack, const Variant& a, const Variant& b)
    {
        if (!a.IsText() || !b.IsText() || x.Type() != a.Type())
            return false;
        if (a.Type() != b.Type() && a.Type() != varUString)
            return false;
        if (&x != &a && !x.SharesText(a))
            return false;
        if (aOnStack && aOnStack != &x)
            aOnStack->Clear();
        x.AppendText(b);
        return true;
    }

    // Walks the sequence, checking that each record still is what the link
    // step saw; false when one was patched.
    template <Src L, Src R, Op O, Dst D>
    static bool ReadBinaryRecords(Ins& ins, BinaryOperands& operands)
    {
        Ins* at = &ins;
        if constexpr (L != Src::Stack) {
            operands.left = at->IntArg;
            at = at->Next;
        }
        if constexpr (R != Src::Stack) {
            if (at != &ins && at->Inst != OpcodeOf(R))
                return false;
            operands.right = at->IntArg;
            at = at->Next;
        }
        if (at != &ins && at->Inst != OpcodeOf(O))
            return false;
        Ins* last = at;
        if constexpr (D != Dst::Push) {
            last = at->Next;
            if (last->Inst != OpcodeOf(D))
                return false;
            operands.store = last->IntArg;
            operands.target = last->Target;
        }
        operands.after = last->Next;
        return true;
    }

    // [push L] [push R] operator [store | branch]: one dispatch instead of up
    // to five, without the pushes. When no record after the first starts a
    // source row, none can be patched, and the link step's plan of the
    // operands (TluBinaryPlan) replaces the walk over the records.
    template <Src L, Src R, Op O, Dst D>
    static void Binary(VM& vm, Ins& ins)
    {
        constexpr int stackOperands = (L == Src::Stack) + (R == Src::Stack);
        constexpr int pushes = (L != Src::Stack) + (R != Src::Stack);
        if (vm.m_debugChecks) [[unlikely]]
            return Plain(vm, ins);
        const int top = vm.m_stackTop;
        if (top < stackOperands || !Room(vm, pushes))
            return Plain(vm, ins);
        BinaryOperands operands;
        if (ins.Constant.Type() == varUnknown)
            operands = static_cast<const TluBinaryPlan*>(ins.Constant.RawInterface())->operands;
        else if (!ReadBinaryRecords<L, R, O, D>(ins, operands))
            return Plain(vm, ins);

        // The operands; a and b stay null for integer constants.
        Variant* aCell = nullptr;
        const Variant* a = nullptr;
        const Variant* b = nullptr;
        Num x;
        Num y;
        if constexpr (L == Src::Stack) {
            aCell = &vm.m_cells[top - stackOperands + 1];
            a = &aCell->Deref();
        } else if constexpr (L == Src::Var) {
            a = LocalValue(vm, operands.left);
            if (!a)
                return Plain(vm, ins);
        }
        if constexpr (R == Src::Stack) {
            b = &vm.m_cells[top].Deref();
        } else if constexpr (R == Src::Var) {
            b = LocalValue(vm, operands.right);
            if (!b)
                return Plain(vm, ins);
        }
        if constexpr (L == Src::Int)
            x = NumOf(operands.left);
        else
            x = NumOf(*a);
        if constexpr (R == Src::Int)
            y = NumOf(operands.right);
        else
            y = NumOf(*b);

        if constexpr (IsComparison(O)) {
            bool result;
            if (!Comparison<O>(x, y, result))
                return Plain(vm, ins);
            if constexpr (D == Dst::Push) {
                vm.m_stackTop = top - stackOperands;
                PushResult(vm, Variant(result));
                vm.m_next = Skip(operands.after);
            } else if constexpr (D == Dst::Store) {
                Variant* target = LocalCell(vm, operands.store);
                if (!target)
                    return Plain(vm, ins);
                vm.m_stackTop = top - stackOperands;
                *target = Variant(result);
                vm.m_next = Skip(operands.after);
            } else {
                vm.m_stackTop = top - stackOperands;
                const bool jump = D == Dst::IfFalse ? !result : result;
                vm.m_next = Skip(jump ? operands.target : operands.after);
            }
        } else {
            static_assert(D == Dst::Push || D == Dst::Store);
            Variant result;
            if constexpr (D == Dst::Store) {
                Variant* target = LocalCell(vm, operands.store);
                if (!target)
                    return Plain(vm, ins);
                if (!Arithmetic<O>(x, y, result)) {
                    if constexpr (O != Op::Add || L == Src::Int || R == Src::Int) {
                        return Plain(vm, ins);
                    } else {
                        const Variant* aSource = aCell;
                        if constexpr (L == Src::Var)
                            aSource = LocalCell(vm, operands.left);
                        if (aSource != a || !AppendText(*target, aCell, *a, *b))
                            return Plain(vm, ins);
                    }
                    vm.m_stackTop = top - stackOperands;
                    vm.m_next = Skip(operands.after);
                    return;
                }
                vm.m_stackTop = top - stackOperands;
                *target = std::move(result);
                // `Result := a + b` before the routine's closing push and return: both at once.
                Ins* next = Skip(operands.after);
                if (next && next->Handler == &PushAndReturn)
                    return Continue(vm, *next);
                vm.m_next = next;
                return;
            } else {
                if (!Arithmetic<O>(x, y, result))
                    return Plain(vm, ins);
                vm.m_stackTop = top - stackOperands;
                PushResult(vm, std::move(result));
            }
            vm.m_next = Skip(operands.after);
        }
    }

    // Runs the fused handler of the instruction after ins as the run loop would.
    static void Continue(VM& vm, Ins& next)
    {
        vm.m_current = &next;
        vm.m_next = next.Next;
        next.Handler(vm, next);
    }

    // The head of a counted loop: inStoreVar of the loop variable followed by
    // its fused test; the store runs here and the test right after it.
    static void StoreThenTest(VM& vm, Ins& ins)
    {
        Variant* x = LocalCell(vm, ins.IntArg);
        if (vm.m_debugChecks || !x || vm.m_stackTop < 1) [[unlikely]]
            return Plain(vm, ins);
        *x = std::move(vm.m_cells[vm.m_stackTop]);
        --vm.m_stackTop;
        Continue(vm, *ins.Next);
    }

    // The step of a counted loop: inPushInteger k; inPushVar v; inOperAdd;
    // inJump to the loop's head (inStoreVar v and its test). The sum goes
    // straight into the variable and the test runs at once.
    static void StepAndTest(VM& vm, Ins& ins)
    {
        Ins* var = ins.Next;
        Ins* add = var->Next;
        Ins* jump = add->Next;
        Ins* head = jump->Target;
        if (vm.m_debugChecks || var->Inst != inPushVar || add->Inst != inOperAdd || jump->Inst != inJump ||
            head->Inst != inStoreVar || !Room(vm, 2)) [[unlikely]]
            return Plain(vm, ins);
        const Variant* value = LocalValue(vm, var->IntArg);
        Variant* x = LocalCell(vm, head->IntArg);
        Variant sum;
        if (!value || !x || !Arithmetic<Op::Add>(NumOf(ins.IntArg), NumOf(*value), sum))
            return Plain(vm, ins);
        *x = std::move(sum);
        Continue(vm, *head->Next);
    }

    // The step and test of a counted loop in one: inPushInteger k; inPushVar v;
    // inOperAdd; inJump to the head inStoreVar v; inPushVar v; inPushVar
    // stop (or inPushInteger); the comparison O; inJumpIfFalse / inJumpIfTrue.
    // Checked: some record after the first starts a source row, so a
    // breakpoint may have patched it; otherwise none can have changed.
    template <Op O, bool Checked>
    static void StepAndCompare(VM& vm, Ins& ins)
    {
        if constexpr (!Checked) {
            // No record after the first starts a row, so none can have been
            // patched: the plan the link step made holds.
            const auto* plan = static_cast<const TluLoopStep*>(ins.Constant.RawInterface());
            if (!vm.m_debugChecks && plan) [[likely]] {
                const Variant* value = LocalValue(vm, plan->variable);
                Variant* x = LocalCell(vm, plan->head);
                const Variant* bound = plan->limitIsLocal ? LocalValue(vm, plan->limit) : nullptr;
                const bool boundReady = !plan->limitIsLocal || (bound && plan->limit != plan->head);
                int32_t next;
                bool result;
                if (value && x && boundReady && value->Type() == varInteger && Room(vm, 2) &&
                    !__builtin_add_overflow(plan->step, value->RawInt(), &next) &&
                    Comparison<O>(NumOf(next), bound ? NumOf(*bound) : NumOf(plan->limit), result)) {
                    *x = Variant(next);
                    const bool taken = plan->jumpIfFalse ? !result : result;
                    vm.m_next = Skip(taken ? plan->taken : plan->fallThrough);
                    return;
                }
            }
        }
        StepAndCompareRecords<O, Checked>(vm, ins);
    }

    // StepAndCompare reading the records themselves.
    template <Op O, bool Checked>
    [[gnu::noinline]] static void StepAndCompareRecords(VM& vm, Ins& ins)
    {
        Ins* var = ins.Next;
        Ins* add = var->Next;
        Ins* jump = add->Next;
        Ins* head = jump->Target;
        Ins* reread = head->Next;
        Ins* limit = reread->Next;
        Ins* compare = limit->Next;
        Ins* branch = compare->Next;
        if (vm.m_debugChecks || !Room(vm, 2)) [[unlikely]]
            return Plain(vm, ins);
        if constexpr (Checked) {
            if (var->Inst != inPushVar || add->Inst != inOperAdd || jump->Inst != inJump || head->Inst != inStoreVar ||
                reread->Inst != inPushVar || compare->Inst != OpcodeOf(O) ||
                (branch->Inst != inJumpIfFalse && branch->Inst != inJumpIfTrue))
                return Plain(vm, ins);
        }
        const Variant* value = LocalValue(vm, var->IntArg);
        Variant* x = LocalCell(vm, head->IntArg);
        if (!value || !x)
            return Plain(vm, ins);
        // The common case: an Integer variable, an Integer bound, no overflow.
        int32_t next;
        if (value->Type() == varInteger && limit->Inst == inPushInteger &&
            !__builtin_add_overflow(ins.IntArg, value->RawInt(), &next)) {
            bool result;
            Comparison<O>(NumOf(next), NumOf(limit->IntArg), result);
            *x = Variant(next);
            const bool taken = branch->Inst == inJumpIfFalse ? !result : result;
            vm.m_next = Skip(taken ? branch->Target : branch->Next);
            return;
        }
        if (value->Type() == varInteger && limit->Inst == inPushVar && limit->IntArg != head->IntArg &&
            !__builtin_add_overflow(ins.IntArg, value->RawInt(), &next)) {
            const Variant* bound = LocalValue(vm, limit->IntArg);
            bool result;
            if (bound && Comparison<O>(NumOf(next), NumOf(*bound), result)) {
                *x = Variant(next);
                const bool taken = branch->Inst == inJumpIfFalse ? !result : result;
                vm.m_next = Skip(taken ? branch->Target : branch->Next);
                return;
            }
        }
        Variant sum;
        if (!Arithmetic<Op::Add>(NumOf(ins.IntArg), NumOf(*value), sum))
            return Plain(vm, ins);
        Num stop;
        if (limit->Inst == inPushInteger) {
            stop = NumOf(limit->IntArg);
        } else if (limit->Inst == inPushVar) {
            if (limit->IntArg == head->IntArg) {
                stop = NumOf(sum);
            } else {
                const Variant* stopValue = LocalValue(vm, limit->IntArg);
                if (!stopValue)
                    return Plain(vm, ins);
                stop = NumOf(*stopValue);
            }
        } else {
            return Plain(vm, ins);
        }
        bool result;
        if (!Comparison<O>(NumOf(sum), stop, result))
            return Plain(vm, ins);
        *x = std::move(sum);
        const bool taken = branch->Inst == inJumpIfFalse ? !result : result;
        vm.m_next = Skip(taken ? branch->Target : branch->Next);
    }

    // inPushOutput whose result no later instruction of the routine can read
    // again: the result moves to the stack instead of being copied, so the
    // output cell does not keep a second reference (which would make the
    // first write to a returned array copy it).
    static void MoveOutput(VM& vm, Ins& ins)
    {
        const int64_t cell = int64_t(vm.m_outputBase) + ins.IntArg + 1;
        const int top = vm.m_stackTop;
        if (uint64_t(cell) > uint64_t(VM::StackLimit) || cell == top + 1 || top >= VM::StackLimit) [[unlikely]]
            return Plain(vm, ins);
        PushResult(vm, std::move(vm.m_cells[cell]));
    }

    // A call followed by inPushOutput: the call runs with its own handler,
    // then the result is pushed here unless the call left the machine
    // anywhere but at the push (a halt, a pause, a debugging check).
    static void CallThenPush(VM& vm, Ins& ins)
    {
        const auto* fused = static_cast<const TluCallThenPush*>(ins.Constant.RawInterface());
        fused->call(vm, ins);
        AfterCall(vm, ins);
    }

    // A script call followed by inPushOutput whose entry is its routine's
    // unpatched inPrepare: what inCall does, with the frame's locals set up
    // without a trip through the run loop, then the result pushed. Anything
    // else (a patched entry, a debugging check due, a short stack) takes
    // the general path, which raises the errors.
    static void ScriptCallThenPush(VM& vm, Ins& ins)
    {
        Ins* entry = ins.Target;
        const int argc = ins.ByteArg;
        const int top = vm.m_stackTop;
        if (vm.m_debugChecks || !entry || entry->Handler != PrepareHandler() || top < argc) [[unlikely]]
            return CallThenPush(vm, ins);
        const int outputBase = int(std::clamp<int64_t>(int64_t(entry->IntArg) + top, 0, VM::StackLimit));
        const int count = vm.RunRoutine(*entry, argc, outputBase);
        // The callee's results stay above the stack until inPushOutput reads them.
        vm.m_outputTop = top + count;
        vm.m_stackTop = top - argc;
        vm.m_current = &ins;
        AfterCall(vm, ins);
    }
    static TInstructionHandler PrepareHandler() { return kPrepareHandler; }

    // The part of CallThenPush after the call.
    static void AfterCall(VM& vm, Ins& ins)
    {
        const auto* fused = static_cast<const TluCallThenPush*>(ins.Constant.RawInterface());
        Ins* push = ins.Next;
        if (vm.m_next != push || vm.m_debugChecks || vm.m_halting || push->Inst != inPushOutput) [[unlikely]]
            return;
        if (fused->branch && TestResult(vm, *push, fused->branch))
            return;
        vm.m_current = push;
        vm.m_next = push->Next;
        if (fused->moveResult)
            MoveOutput(vm, *push);
        else
            Plain(vm, *push);
    }

    // A pure host function (see TluHostLink::Pure) called on a bound target
    // and followed by inPushOutput: the function reads its arguments where
    // they are and its result takes their place on the stack, without the
    // host-call registers, the output cell and the wrapper. When the function
    // declines the arguments, the call runs as CallThenPush.
    static void PureCallThenPush(VM& vm, Ins& ins)
    {
        const auto* fused = static_cast<const TluCallThenPush*>(ins.Constant.RawInterface());
        Ins* push = ins.Next;
        const int argc = ins.ByteArg;
        const int top = vm.m_stackTop;
        if (vm.m_debugChecks || top < argc || push->Inst != inPushOutput || push->IntArg != 0) [[unlikely]]
            return CallThenPush(vm, ins);
        Variant result;
        if (!ins.HostLink->Pure(&vm.m_cells[top - argc + 1], result))
            return CallThenPush(vm, ins);
        vm.m_stackTop = top - argc;
        vm.m_current = push;
        vm.m_next = push->Next;
        if (fused->branch && Decide(vm, *push, result, fused->branch))
            return;
        PushResult(vm, std::move(result));
    }

    // The conditional jump after a call's result push, on a Boolean or
    // Integer result: decided at once, without pushing and popping the
    // result. False (nothing done) for other values.
    static bool TestResult(VM& vm, Ins& push, uint8_t opcode)
    {
        const int64_t cell = int64_t(vm.m_outputBase) + push.IntArg + 1;
        if (uint64_t(cell) > uint64_t(VM::StackLimit))
            return false;
        return Decide(vm, push, vm.m_cells[cell], opcode);
    }
    static bool Decide(VM& vm, Ins& push, const Variant& result, uint8_t opcode)
    {
        Ins* branch = push.Next;
        if (branch->Inst != opcode || vm.m_stackTop >= VM::StackLimit)
            return false;
        const Variant& value = result.Deref();
        bool isFalse;
        if (value.Type() == varBoolean)
            isFalse = !value.RawBool();
        else if (value.Type() == varInteger)
            isFalse = value.RawInt() == 0;
        else
            return false;
        const bool jump = opcode == inJumpIfFalse ? isFalse : !isFalse;
        vm.m_next = Skip(jump ? branch->Target : branch->Next);
        return true;
    }

    // inPushVar x; inRet: a function's result pushed and its activation ended.
    static void PushAndReturn(VM& vm, Ins& ins)
    {
        const Variant* value = LocalValue(vm, ins.IntArg);
        const int cell = vm.m_stackTop + 1;
        if (vm.m_debugChecks || !value || ins.Next->Inst != inRet || cell > VM::StackLimit) [[unlikely]]
            return Plain(vm, ins);
        if (cell > vm.m_dirtyTop)
            vm.m_dirtyTop = cell;
        vm.m_cells[cell] = *value;
        vm.m_stackTop = cell;
        vm.m_next = nullptr;
    }

    // inCopyVar followed by an unconditional jump: the copy, then the jump's target.
    static void CopyThenJump(VM& vm, Ins& ins)
    {
        const Variant* source = LocalValue(vm, ins.IntArg);
        Variant* target = LocalCell(vm, ins.IntArg3);
        if (vm.m_debugChecks || !source || !target) [[unlikely]]
            return Plain(vm, ins);
        if (target != source)
            *target = *source;
        Ins* next = Skip(ins.Next);
        // `Result := x` before the routine's closing push and return: both at once.
        if (next && next->Handler == &PushAndReturn)
            return Continue(vm, *next);
        vm.m_next = next;
    }

    // inPushVar i; inPushIdxVar a (one index): the element of a one-dimensional array.
    static void PushElement(VM& vm, Ins& ins)
    {
        Ins* read = ins.Next;
        if (vm.m_debugChecks || read->Inst != inPushIdxVar || read->ByteArg != 1 || !Room(vm, 1)) [[unlikely]]
            return Plain(vm, ins);
        const Variant* index = LocalValue(vm, ins.IntArg);
        const Variant* array = LocalValue(vm, read->IntArg);
        if (!index || !array || index->Type() != varInteger)
            return Plain(vm, ins);
        Variant element;
        if (!array->LoadArrayElement1(index->RawInt(), element))
            return Plain(vm, ins);
        PushResult(vm, std::move(element));
        vm.m_next = read->Next;
    }

    // A local's Integer or Double value as an expression operand; false for other kinds.
    static bool LoadNumber(VM& vm, int32_t index, XValue& out)
    {
        const Variant* cell = LocalCell(vm, index);
        if (!cell)
            return false;
        const Variant& value = cell->Deref();
        if (value.Type() == varInteger)
            out = XValue{XValue::Int, value.RawInt(), 0};
        else if (value.Type() == varDouble)
            out = XValue{XValue::Dbl, 0, value.RawDouble()};
        else
            return false;
        return true;
    }

    // An operator step: its right operand (popped, a local or a constant),
    // then the operation on the value below it. One dispatch per step.
    template <typename Operation>
    [[gnu::always_inline]] static bool Operate(VM& vm, const XStep& step, XValue* stack, int& depth, Operation op)
    {
        XValue b;
        if (step.right == XOperand::Stack)
            b = stack[--depth];
        else if (step.right == XOperand::Integer)
            b = XValue{XValue::Int, step.rightArg, 0};
        else if (!LoadNumber(vm, step.rightArg, b))
            return false;
        return op(stack[depth - 1], b);
    }

    // Checked: some record after the first starts a source row, so its
    // opcode is compared with the one the link step saw.
    template <bool Checked>
    static void Expression(VM& vm, Ins& ins)
    {
        const auto* program = static_cast<const TluExprProgram*>(ins.Constant.RawInterface());
        if (vm.m_debugChecks || !Room(vm, program->maxDepth)) [[unlikely]]
            return Plain(vm, ins);
        XValue stack[TluExprProgram::kMaxDepth];
        int depth = 0;
        for (const XStep& step : program->steps) {
            if constexpr (Checked) {
                if (step.check && step.source->Inst != step.opcode) [[unlikely]]
                    return Plain(vm, ins);
            }
            switch (step.op) {
            case XOp::Local:
                if (!LoadNumber(vm, step.arg, stack[depth]))
                    return Plain(vm, ins);
                ++depth;
                continue;
            case XOp::Integer:
                stack[depth++] = XValue{XValue::Int, step.arg, 0};
                continue;
            case XOp::Float:
                stack[depth++] = XValue{XValue::Dbl, 0, step.number};
                continue;
            case XOp::Add:
                if (!Operate(vm, step, stack, depth, AddOrSub<true>))
                    return Plain(vm, ins);
                continue;
            case XOp::Sub:
                if (!Operate(vm, step, stack, depth, AddOrSub<false>))
                    return Plain(vm, ins);
                continue;
            case XOp::Mul:
                if (!Operate(vm, step, stack, depth, Multiply))
                    return Plain(vm, ins);
                continue;
            case XOp::Slash:
                if (!Operate(vm, step, stack, depth, Divide))
                    return Plain(vm, ins);
                continue;
            case XOp::Div:
                if (!Operate(vm, step, stack, depth, IntegerDivide<true>))
                    return Plain(vm, ins);
                continue;
            case XOp::Mod:
                if (!Operate(vm, step, stack, depth, IntegerDivide<false>))
                    return Plain(vm, ins);
                continue;
            case XOp::NE:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x != y; });
                    }))
                    return Plain(vm, ins);
                continue;
            case XOp::GE:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x >= y; });
                    }))
                    return Plain(vm, ins);
                continue;
            case XOp::LE:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x <= y; });
                    }))
                    return Plain(vm, ins);
                continue;
            case XOp::EQ:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x == y; });
                    }))
                    return Plain(vm, ins);
                continue;
            case XOp::GT:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x > y; });
                    }))
                    return Plain(vm, ins);
                continue;
            case XOp::LT:
                if (!Operate(vm, step, stack, depth, [](XValue& a, const XValue& b) {
                        return Compare(a, b, [](auto x, auto y) { return x < y; });
                    }))
                    return Plain(vm, ins);
                continue;
            }
        }
        const XValue& result = stack[0];
        const TSimplifiedCode* last = program->last;
        switch (program->end) {
        case XEnd::Store: {
            Variant* x = LocalCell(vm, program->storeIndex);
            if (!x || (program->checkLast && last->Inst != inStoreVar))
                return Plain(vm, ins);
            *x = ToVariant(result);
            vm.m_next = Skip(last->Next);
            return;
        }
        case XEnd::IfFalse:
        case XEnd::IfTrue: {
            if (result.kind != XValue::Bool ||
                (program->checkLast && last->Inst != (program->end == XEnd::IfFalse ? inJumpIfFalse : inJumpIfTrue)))
                return Plain(vm, ins);
            const bool jump = program->end == XEnd::IfFalse ? result.i == 0 : result.i != 0;
            vm.m_next = Skip(jump ? last->Target : last->Next);
            return;
        }
        case XEnd::Push:
            PushResult(vm, ToVariant(result));
            vm.m_next = Skip(last->Next);
            return;
        }
    }

    // inPush… value; inPushVar i; inStoreIdxVar a (one index): the element
    // of a one-dimensional array the variable holds alone is written in place.
    template <uint8_t ValueOpcode>
    static void StoreElement(VM& vm, Ins& ins)
    {
        Ins* indexIns = ins.Next;
        Ins* store = indexIns->Next;
        if (vm.m_debugChecks || indexIns->Inst != inPushVar || store->Inst != inStoreIdxVar || store->ByteArg != 1 ||
            !Room(vm, 2)) [[unlikely]]
            return Plain(vm, ins);
        const Variant* index = LocalValue(vm, indexIns->IntArg);
        Variant* variable = LocalCell(vm, store->IntArg);
        if (!index || !variable || index->Type() != varInteger)
            return Plain(vm, ins);
        bool stored;
        if constexpr (ValueOpcode == inPushInteger) {
            stored = variable->Deref().StoreArrayElement1(index->RawInt(), Variant(ins.IntArg));
        } else {
            const Variant* value = ValueOpcode == inPushVar ? LocalValue(vm, ins.IntArg) : &ins.Constant;
            // An array stored into an element is left to the single
            // instructions: their copy of the array keeps it from holding itself.
            if (!value || value->IsArray())
                return Plain(vm, ins);
            stored = variable->Deref().StoreArrayElement1(index->RawInt(), *value);
        }
        if (!stored)
            return Plain(vm, ins);
        vm.m_next = Skip(store->Next);
    }
};

namespace {

using VM = TluVirtualMachine;
using Ins = TSimplifiedCode;
using Ops = TluFusedOps;

// The protected parts of try blocks, per instruction: a sequence is fused only
// when all of it lies in one part, because the machine runs each part on its
// own and stops at the part's end.
class Regions {
public:
    explicit Regions(TSimplifiedCode* first)
    {
        int count = 0;
        for (Ins* ins = first; ins; ins = ins->Next)
            count = std::max(count, ins->Index + 1);
        m_region.assign(size_t(count), 0);
        m_starts.assign(size_t(count) + 1, false);
        // Blocks nest, and an inner block comes after the one enclosing it: a
        // later block's parts overwrite the earlier ones.
        for (Ins* ins = first; ins; ins = ins->Next) {
            if (ins->Inst != inTryFinally && ins->Inst != inTryExcept)
                continue;
            Mark(ins->Index + 1, ins->IntArg, 2 * ins->Index + 1);
            Mark(ins->IntArg, ins->IntArg3, 2 * ins->Index + 2);
            for (const int start : {ins->Index + 1, ins->IntArg, ins->IntArg3}) {
                if (start >= 0 && size_t(start) < m_starts.size())
                    m_starts[size_t(start)] = true;
            }
        }
    }
    bool Same(const Ins* a, const Ins* b) const { return Of(a) >= 0 && Of(a) == Of(b); }
    // Whether a protected part, a handler part or a block ends right before the record.
    bool StartsPart(const Ins* ins) const
    {
        return ins->Index >= 0 && size_t(ins->Index) < m_starts.size() && m_starts[size_t(ins->Index)];
    }
    // Outside every protected part, where an exception cannot send control elsewhere.
    bool Unprotected(const Ins* ins) const { return Of(ins) == 0; }

private:
    void Mark(int from, int to, int region)
    {
        from = std::max(from, 0);
        to = std::min<int>(to, int(m_region.size()));
        for (int i = from; i < to; ++i)
            m_region[size_t(i)] = region;
    }
    int Of(const Ins* ins) const
    {
        if (!ins || ins->Index < 0 || size_t(ins->Index) >= m_region.size())
            return -1;
        return m_region[size_t(ins->Index)];
    }
    std::vector<int> m_region;
    std::vector<bool> m_starts;
};

// The next n records after ins (null where the list ends).
const Ins* Nth(const Ins* ins, int n)
{
    for (int i = 0; i < n && ins; ++i)
        ins = ins->Next;
    return ins;
}

bool IsPush(const Ins* ins, Src src)
{
    return ins && ins->Inst == OpcodeOf(src);
}

template <Src L, Src R, Op O>
TInstructionHandler BinaryFor(Dst dst)
{
    if constexpr (IsComparison(O)) {
        switch (dst) {
        case Dst::Push: return Ops::Binary<L, R, O, Dst::Push>;
        case Dst::Store: return Ops::Binary<L, R, O, Dst::Store>;
        case Dst::IfFalse: return Ops::Binary<L, R, O, Dst::IfFalse>;
        case Dst::IfTrue: return Ops::Binary<L, R, O, Dst::IfTrue>;
        }
        return nullptr;
    } else {
        switch (dst) {
        case Dst::Push: return Ops::Binary<L, R, O, Dst::Push>;
        case Dst::Store: return Ops::Binary<L, R, O, Dst::Store>;
        default: return nullptr;
        }
    }
}

template <Src L, Src R>
TInstructionHandler BinaryFor(uint8_t opcode, Dst dst)
{
    switch (opcode) {
    case inOperAdd: return BinaryFor<L, R, Op::Add>(dst);
    case inOperSub: return BinaryFor<L, R, Op::Sub>(dst);
    case inOperMul: return BinaryFor<L, R, Op::Mul>(dst);
    case inOperSlash: return BinaryFor<L, R, Op::Slash>(dst);
    case inOperDiv: return BinaryFor<L, R, Op::Div>(dst);
    case inOperMod: return BinaryFor<L, R, Op::Mod>(dst);
    case inOperNE: return BinaryFor<L, R, Op::NE>(dst);
    case inOperGE: return BinaryFor<L, R, Op::GE>(dst);
    case inOperLE: return BinaryFor<L, R, Op::LE>(dst);
    case inOperEqual: return BinaryFor<L, R, Op::EQ>(dst);
    case inOperGreater: return BinaryFor<L, R, Op::GT>(dst);
    case inOperLess: return BinaryFor<L, R, Op::LT>(dst);
    default: return nullptr;
    }
}

TInstructionHandler BinaryFor(Src left, Src right, uint8_t opcode, Dst dst)
{
    if (left == Src::Stack)
        return right == Src::Stack ? BinaryFor<Src::Stack, Src::Stack>(opcode, dst)
               : right == Src::Var ? BinaryFor<Src::Stack, Src::Var>(opcode, dst)
                                   : BinaryFor<Src::Stack, Src::Int>(opcode, dst);
    if (left == Src::Var)
        return right == Src::Var ? BinaryFor<Src::Var, Src::Var>(opcode, dst)
               : right == Src::Int ? BinaryFor<Src::Var, Src::Int>(opcode, dst)
                                   : nullptr;
    return right == Src::Var ? BinaryFor<Src::Int, Src::Var>(opcode, dst) : nullptr;
}

Dst DestinationAfter(const Ins* op)
{
    const Ins* next = op->Next;
    if (next) {
        if (next->Inst == inStoreVar)
            return Dst::Store;
        if (next->Inst == inJumpIfFalse)
            return Dst::IfFalse;
        if (next->Inst == inJumpIfTrue)
            return Dst::IfTrue;
    }
    return Dst::Push;
}

bool IsComparisonOpcode(uint8_t opcode)
{
    return opcode >= inOperNE && opcode <= inOperLess;
}

// The operands of the binary sequence BinaryHandler fused at ins, read from
// its records; returns the sequence's last record.
const Ins* ReadBinaryPlan(Ins& ins, BinaryOperands& operands)
{
    const Ins* op = &ins;
    if (IsPush(&ins, Src::Var) || IsPush(&ins, Src::Int)) {
        const Ins* second = ins.Next;
        if (IsPush(second, Src::Var) || IsPush(second, Src::Int)) {
            operands.left = ins.IntArg;
            operands.right = second->IntArg;
            op = second->Next;
        } else {
            operands.right = ins.IntArg;
            op = second;
        }
    }
    Dst dst = DestinationAfter(op);
    if (!IsComparisonOpcode(op->Inst) && (dst == Dst::IfFalse || dst == Dst::IfTrue))
        dst = Dst::Push;
    Ins* last = dst == Dst::Push ? const_cast<Ins*>(op) : op->Next;
    if (dst != Dst::Push) {
        operands.store = last->IntArg;
        operands.target = last->Target;
    }
    operands.after = last->Next;
    return last;
}

// The binary handler for the sequence that starts at ins, or null.
TInstructionHandler BinaryHandler(Ins& ins, const Regions& regions)
{
    Src left = Src::Stack;
    Src right = Src::Stack;
    const Ins* op = &ins;
    if (IsPush(&ins, Src::Var) || IsPush(&ins, Src::Int)) {
        const Src first = ins.Inst == inPushVar ? Src::Var : Src::Int;
        const Ins* second = ins.Next;
        if (IsPush(second, Src::Var) || IsPush(second, Src::Int)) {
            left = first;
            right = second->Inst == inPushVar ? Src::Var : Src::Int;
            op = second->Next;
        } else {
            right = first;
            op = second;
        }
    }
    if (!op || !BinaryFor(Src::Stack, Src::Stack, op->Inst, Dst::Push))
        return nullptr;
    Dst dst = DestinationAfter(op);
    if (!IsComparisonOpcode(op->Inst) && (dst == Dst::IfFalse || dst == Dst::IfTrue))
        dst = Dst::Push;
    // Nothing to gain from an operator alone.
    if (left == Src::Stack && right == Src::Stack && dst == Dst::Push)
        return nullptr;
    const Ins* last = dst == Dst::Push ? op : op->Next;
    if (!regions.Same(&ins, last))
        return nullptr;
    return BinaryFor(left, right, op->Inst, dst);
}

template <bool Checked>
TInstructionHandler StepAndCompareFor(uint8_t opcode)
{
    switch (opcode) {
    case inOperNE: return Ops::StepAndCompare<Op::NE, Checked>;
    case inOperGE: return Ops::StepAndCompare<Op::GE, Checked>;
    case inOperLE: return Ops::StepAndCompare<Op::LE, Checked>;
    case inOperEqual: return Ops::StepAndCompare<Op::EQ, Checked>;
    case inOperGreater: return Ops::StepAndCompare<Op::GT, Checked>;
    case inOperLess: return Ops::StepAndCompare<Op::LT, Checked>;
    default: return nullptr;
    }
}

bool IsFusedTest(const Ins* ins)
{
    if (!ins || (ins->Inst != inPushVar && ins->Inst != inPushInteger))
        return false;
    const Ins* op = Nth(ins, 2);
    const Ins* branch = Nth(ins, 3);
    return op && IsComparisonOpcode(op->Inst) && branch &&
           (branch->Inst == inJumpIfFalse || branch->Inst == inJumpIfTrue);
}

// The constant table of inPushConst: True, False, Null, Empty, Byte 0.
Variant ConstantOf(int selector)
{
    switch (selector) {
    case 0: return Variant(true);
    case 1: return Variant(false);
    case 2: return Variant::Null();
    case 4: return Variant::FromByte(0);
    default: return Variant();
    }
}

// The pushed values of integer and constant pushes, for the fused handlers to read.
// Whether no instruction reachable from an inPushOutput (within its routine,
// up to the next call, which replaces the results) is another inPushOutput:
// then the result it reads is read once. Unprotected code only, and a
// bounded search.
class Reachability {
public:
    explicit Reachability(int count) : m_marks(size_t(std::max(count, 0)), 0) {}
    bool OutputReadOnce(const Ins& pushOutput, const Regions& regions);

private:
    std::vector<uint32_t> m_marks; // the search that last visited each instruction
    uint32_t m_search = 0;
};

bool Reachability::OutputReadOnce(const Ins& pushOutput, const Regions& regions)
{
    if (!regions.Unprotected(&pushOutput))
        return false;
    constexpr int kMaxVisited = 512;
    const uint32_t search = ++m_search;
    int visited = 0;
    std::vector<const Ins*> work{pushOutput.Next};
    while (!work.empty()) {
        const Ins* at = work.back();
        work.pop_back();
        if (!at)
            continue;
        if (at->Index < 0 || size_t(at->Index) >= m_marks.size())
            return false;
        uint32_t& mark = m_marks[size_t(at->Index)];
        if (mark == search)
            continue;
        if (++visited > kMaxVisited)
            return false;
        mark = search;
        switch (at->Inst) {
        case inPushOutput:
        case inPrepare:
        case inGlobalPrepare:
            return false;
        case inRet:
            break;
        case inCall:
        case inCallProc:
        case inCallClassProc:
            // A later inPushOutput reads that call's results, not these.
            break;
        case inJump:
            work.push_back(at->Target);
            break;
        case inTryFinally:
        case inTryExcept:
            work.push_back(at->Next);
            work.push_back(at->Target);
            work.push_back(at->Target2);
            break;
        default:
            work.push_back(at->Next);
            if (IsJumpInstruction(at->Inst) && at->Inst != inCall)
                work.push_back(at->Target);
            break;
        }
    }
    return true;
}

// The source row of a record, from its offset (or its packed position once
// positions are resolved).
class RowsOf {
public:
    explicit RowsOf(const TluScript& script) : m_script(script) {}
    int operator()(const Ins* ins) const
    {
        if (m_script.PositionsResolved())
            return ins->Row();
        int row = 0;
        int column = 0;
        m_script.OffsetToRowCol(ins->SourcePos, row, column);
        return row;
    }

private:
    const TluScript& m_script;
};

XOp ExpressionOpOf(uint8_t opcode)
{
    switch (opcode) {
    case inOperAdd: return XOp::Add;
    case inOperSub: return XOp::Sub;
    case inOperMul: return XOp::Mul;
    case inOperSlash: return XOp::Slash;
    case inOperDiv: return XOp::Div;
    case inOperMod: return XOp::Mod;
    case inOperNE: return XOp::NE;
    case inOperGE: return XOp::GE;
    case inOperLE: return XOp::LE;
    case inOperEqual: return XOp::EQ;
    case inOperGreater: return XOp::GT;
    default: return XOp::LT;
    }
}

bool IsExpressionOperator(uint8_t opcode)
{
    return (opcode >= inOperNE && opcode <= inOperAdd) || opcode == inOperSub || opcode == inOperMul ||
           opcode == inOperSlash || opcode == inOperDiv || opcode == inOperMod;
}

// A local or integer push right before an operator becomes the operator's
// right operand, one step fewer. Pushes that start a source row stay, since
// their record must be checked for a breakpoint.
void FoldOperands(std::vector<XStep>& steps)
{
    std::vector<XStep> folded;
    folded.reserve(steps.size());
    for (const XStep& step : steps) {
        const bool isOperator = step.op != XOp::Local && step.op != XOp::Integer && step.op != XOp::Float;
        if (isOperator && !folded.empty() && !folded.back().check &&
            (folded.back().op == XOp::Local || folded.back().op == XOp::Integer)) {
            XStep merged = step;
            merged.right = folded.back().op == XOp::Local ? XOperand::Local : XOperand::Integer;
            merged.rightArg = folded.back().arg;
            folded.back() = merged;
            continue;
        }
        folded.push_back(step);
    }
    steps = std::move(folded);
}

// The longest expression program starting at ins that covers at least
// minRecords records, or null.
TluExprProgram* BuildExpression(const Ins& ins, const Regions& regions, const RowsOf& rows, int minRecords)
{
    std::vector<XStep> steps;
    int depth = 0;
    int maxDepth = 0;
    size_t bestSteps = 0;
    const Ins* bestLast = nullptr;
    const Ins* previous = &ins;
    for (const Ins* at = &ins; at && regions.Same(&ins, at); at = at->Next) {
        XStep step{XOp::Local, at->Inst};
        step.source = at;
        if (at->Inst == inPushVar) {
            step.arg = at->IntArg;
        } else if (at->Inst == inPushInteger) {
            step.op = XOp::Integer;
            step.arg = at->IntArg;
        } else if (at->Inst == inPushDouble) {
            step.op = XOp::Float;
            step.number = at->DoubleArg();
        } else if (IsExpressionOperator(at->Inst) && depth >= 2) {
            step.op = ExpressionOpOf(at->Inst);
        } else {
            break;
        }
        // A breakpoint patches the first record of a row: only such records can change.
        step.check = at != &ins && rows(at) != rows(previous);
        previous = at;
        const bool push = step.op == XOp::Local || step.op == XOp::Integer || step.op == XOp::Float;
        depth += push ? 1 : -1;
        if (depth > TluExprProgram::kMaxDepth)
            break;
        maxDepth = std::max(maxDepth, depth);
        steps.push_back(step);
        if (depth == 1) {
            bestSteps = steps.size();
            bestLast = at;
        }
    }
    if (!bestLast)
        return nullptr;
    steps.resize(bestSteps);
    const int records = int(steps.size());
    FoldOperands(steps);
    auto program = std::make_unique<TluExprProgram>();
    program->last = bestLast;
    const Ins* next = bestLast->Next;
    const bool comparison = IsComparisonOpcode(bestLast->Inst);
    int covered = records;
    if (next && next->Inst == inStoreVar && regions.Same(&ins, next)) {
        program->end = XEnd::Store;
        program->storeIndex = next->IntArg;
        program->last = next;
        program->checkLast = rows(next) != rows(bestLast);
        ++covered;
    } else if (next && comparison && (next->Inst == inJumpIfFalse || next->Inst == inJumpIfTrue) &&
               regions.Same(&ins, next)) {
        program->end = next->Inst == inJumpIfFalse ? XEnd::IfFalse : XEnd::IfTrue;
        program->last = next;
        program->checkLast = rows(next) != rows(bestLast);
        ++covered;
    }
    if (covered < minRecords)
        return nullptr;
    program->steps = std::move(steps);
    program->maxDepth = maxDepth;
    return program.release();
}

// The pushed values of constant pushes, for the fused handlers to read.
void PrepareConstants(Ins* first)
{
    for (Ins* ins = first; ins; ins = ins->Next) {
        switch (ins->Inst) {
        case inPushConst:
            ins->Constant = ConstantOf(ins->ByteArg);
            break;
        default:
            break;
        }
    }
}

// The plan of a counted loop's step and test that starts at step (an
// inPushInteger the link step gives StepAndCompare).
TluLoopStep* LoopStepPlan(const Ins& step)
{
    const Ins* variable = step.Next;
    const Ins* head = Nth(&step, 3)->Target;
    const Ins* limit = Nth(head, 2);
    const Ins* branch = Nth(head, 4);
    auto* plan = new TluLoopStep;
    plan->step = step.IntArg;
    plan->variable = variable->IntArg;
    plan->head = head->IntArg;
    plan->limit = limit->IntArg;
    plan->limitIsLocal = limit->Inst == inPushVar;
    plan->jumpIfFalse = branch->Inst == inJumpIfFalse;
    plan->taken = branch->Target;
    plan->fallThrough = branch->Next;
    return plan;
}

// A call of a pure host function with arguments, no indexes and a target
// bound at link time (the object is then not on the stack).
bool IsPureCall(const Ins& ins)
{
    return ins.Inst == inCallProc && ins.HostLink && ins.HostLink->Pure && ins.ByteArg >= 1 &&
           ins.ByteArg != 255 && ins.IntArg2 == 0 && ins.Handler == BoundHostCallHandler();
}

} // namespace

void FuseInstructions(const TluScript& script, TSimplifiedCode* first)
{
    const RowsOf rows(script);
    std::vector<const Ins*> byIndex; // the records by position
    for (const Ins* ins = first; ins; ins = ins->Next) {
        if (ins->Index >= 0) {
            if (size_t(ins->Index) >= byIndex.size())
                byIndex.resize(size_t(ins->Index) + 1, nullptr);
            byIndex[size_t(ins->Index)] = ins;
        }
    }
    const Regions regions(first);
    int count = 0;
    for (const Ins* ins = first; ins; ins = ins->Next)
        count = std::max(count, ins->Index + 1);
    Reachability reachability(count);
    PrepareConstants(first);
    for (Ins* ins = first; ins; ins = ins->Next) {
        if (ins->Inst == inJump)
            ins->Target2 = regions.StartsPart(ins) ? nullptr : ins->Target;
    }
    // A record that starts a source row may carry a breakpoint patch, and so
    // may the record after a routine's entry that starts its row (the entry
    // itself is never patched).
    auto recordBefore = [&](const Ins* at) -> const Ins* {
        return at->Index >= 1 && size_t(at->Index) <= byIndex.size() ? byIndex[size_t(at->Index) - 1] : nullptr;
    };
    auto firstOfRow = [&](const Ins* at) {
        const Ins* before = recordBefore(at);
        return !before || rows(at) != rows(before);
    };
    auto startsRow = [&](const Ins* at) {
        const Ins* before = recordBefore(at);
        return firstOfRow(at) || (before->Inst == inPrepare && firstOfRow(before));
    };
    // Plain binary sequences first: the loop heads and steps below build on them.
    std::vector<std::pair<Ins*, TInstructionHandler>> binaries;
    for (Ins* ins = first; ins; ins = ins->Next) {
        if (TInstructionHandler handler = BinaryHandler(*ins, regions)) {
            ins->Handler = handler;
            binaries.emplace_back(ins, handler);
        }
    }
    // Longer arithmetic than the binary handlers cover: whole expressions.
    constexpr int kLongerThanBinary = 7;
    for (Ins* ins = first; ins; ins = ins->Next) {
        if (ins->Inst != inPushVar && ins->Inst != inPushInteger && ins->Inst != inPushDouble)
            continue;
        if (TluExprProgram* program = BuildExpression(*ins, regions, rows, kLongerThanBinary)) {
            ins->Constant = Variant::FromUnknown(program);
            const bool patchable = std::any_of(program->steps.begin(), program->steps.end(),
                                               [](const XStep& step) { return step.check; });
            ins->Handler = patchable ? Ops::Expression<true> : Ops::Expression<false>;
        }
    }
    for (Ins* ins = first; ins; ins = ins->Next) {
        const Ins* next = ins->Next;
        switch (ins->Inst) {
        case inStoreVar:
            // A head whose test reads the variable just stored: for loops.
            if (IsFusedTest(next) && next->Inst == inPushVar && next->IntArg == ins->IntArg &&
                regions.Same(ins, Nth(ins, 4)))
                ins->Handler = Ops::StoreThenTest;
            break;
        case inPushInteger: {
            const Ins* jump = Nth(ins, 3);
            if (IsPush(next, Src::Var) && Nth(ins, 2)->Inst == inOperAdd && jump && jump->Inst == inJump &&
                jump->Target && jump->Target->Inst == inStoreVar && jump->Target->IntArg == next->IntArg &&
                IsFusedTest(jump->Target->Next) && jump->Target->Next->IntArg == next->IntArg &&
                regions.Same(ins, jump) && regions.Same(ins, Nth(jump->Target, 4))) {
                const Ins* reread = jump->Target->Next;
                const Ins* limit = reread->Next;
                const bool simple = reread->Inst == inPushVar && (limit->Inst == inPushVar || limit->Inst == inPushInteger);
                bool patchable = false;
                for (const Ins* at : std::initializer_list<const Ins*>{next, Nth(ins, 2), jump, jump->Target, reread, limit,
                                                                       Nth(reread, 2), Nth(reread, 3)})
                    patchable = patchable || startsRow(at);
                TInstructionHandler compare = !simple ? nullptr
                                              : patchable ? StepAndCompareFor<true>(Nth(reread, 2)->Inst)
                                                          : StepAndCompareFor<false>(Nth(reread, 2)->Inst);
                ins->Handler = compare ? compare : Ops::StepAndTest;
                if (compare && !patchable)
                    ins->Constant = Variant::FromUnknown(LoopStepPlan(*ins));
            }
            else if (IsPush(next, Src::Var) && Nth(ins, 2) && Nth(ins, 2)->Inst == inStoreIdxVar &&
                     Nth(ins, 2)->ByteArg == 1 && regions.Same(ins, Nth(ins, 2)))
                ins->Handler = Ops::StoreElement<inPushInteger>;
            break;
        }
        case inPushConst:
            if (ins->ByteArg <= 1 && IsPush(next, Src::Var) && Nth(ins, 2) && Nth(ins, 2)->Inst == inStoreIdxVar &&
                Nth(ins, 2)->ByteArg == 1 && regions.Same(ins, Nth(ins, 2)))
                ins->Handler = Ops::StoreElement<inPushConst>;
            break;
        case inCopyVar:
            if (next && next->Inst == inJump && next->Target2)
                ins->Handler = Ops::CopyThenJump;
            break;
        case inPushOutput:
            if (reachability.OutputReadOnce(*ins, regions))
                ins->Handler = Ops::MoveOutput;
            break;
        case inCall:
        case inCallProc:
        case inCallClassProc:
            if (next && next->Inst == inPushOutput && ins->Handler && regions.Same(ins, next)) {
                auto* fused = new TluCallThenPush;
                fused->call = ins->Handler;
                fused->moveResult = reachability.OutputReadOnce(*next, regions);
                const Ins* after = next->Next;
                if (after && (after->Inst == inJumpIfFalse || after->Inst == inJumpIfTrue) && regions.Same(ins, after))
                    fused->branch = after->Inst;
                ins->Constant = Variant::FromUnknown(fused);
                if (ins->Inst == inCall)
                    ins->Handler = Ops::ScriptCallThenPush;
                else if (IsPureCall(*ins) && fused->moveResult) // no later read of the output cell
                    ins->Handler = Ops::PureCallThenPush;
                else
                    ins->Handler = Ops::CallThenPush;
            }
            break;
        case inPushVar:
            if (next && next->Inst == inRet && regions.Same(ins, next))
                ins->Handler = Ops::PushAndReturn;
            else if (next && next->Inst == inPushIdxVar && next->ByteArg == 1 && regions.Same(ins, next))
                ins->Handler = Ops::PushElement;
            else if (IsPush(next, Src::Var) && Nth(ins, 2) && Nth(ins, 2)->Inst == inStoreIdxVar &&
                     Nth(ins, 2)->ByteArg == 1 && regions.Same(ins, Nth(ins, 2)))
                ins->Handler = Ops::StoreElement<inPushVar>;
            break;
        default:
            break;
        }
    }
    // Binary sequences that kept their handler and cannot be patched read a plan.
    for (const auto& [ins, handler] : binaries) {
        if (ins->Handler != handler)
            continue;
        BinaryOperands operands;
        const Ins* last = ReadBinaryPlan(*ins, operands);
        bool patchable = false;
        for (const Ins* at = ins->Next; at && at != last->Next && !patchable; at = at->Next)
            patchable = startsRow(at);
        if (!patchable) {
            auto* plan = new TluBinaryPlan;
            plan->operands = operands;
            ins->Constant = Variant::FromUnknown(plan);
        }
    }
}

} // namespace velmora
