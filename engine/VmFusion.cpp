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

#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/VirtualMachine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

double NumberOf(const Variant& v)
{
    return v.Type() == varDouble ? v.RawDouble() : double(v.RawInt());
}

// The fast arithmetic of the operator handlers for Integer and Double
// operands. False when the handler would take another path (other kinds, an
// Integer overflow that widens, a division by zero, a result that is not
// finite and may raise): the caller then runs the single instructions.
template <Op O>
bool Arithmetic(const Variant& a, const Variant& b, Variant& out)
{
    const uint16_t ta = a.Type();
    const uint16_t tb = b.Type();
    if constexpr (O == Op::Add || O == Op::Sub) {
        if (ta == varInteger && tb == varInteger) {
            int32_t result;
            const bool overflow = O == Op::Add ? __builtin_add_overflow(a.RawInt(), b.RawInt(), &result)
                                               : __builtin_sub_overflow(a.RawInt(), b.RawInt(), &result);
            if (overflow)
                return false;
            out = Variant(result);
            return true;
        }
    }
    if constexpr (O == Op::Div || O == Op::Mod) {
        if (ta != varInteger || tb != varInteger)
            return false;
        const int32_t x = a.RawInt();
        const int32_t y = b.RawInt();
        if (y == 0 || (O == Op::Div && x == INT32_MIN && y == -1))
            return false;
        if constexpr (O == Op::Div)
            out = Variant(int32_t(x / y));
        else
            out = Variant(y == -1 ? 0 : int32_t(x % y));
        return true;
    } else {
        if (!IsIntOrDouble(ta) || !IsIntOrDouble(tb))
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
bool Comparison(const Variant& a, const Variant& b, bool& result)
{
    const uint16_t ta = a.Type();
    const uint16_t tb = b.Type();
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
    if (ta == varInteger && tb == varInteger) {
        decide(a.RawInt(), b.RawInt());
        return true;
    }
    if (!IsIntOrDouble(ta) || !IsIntOrDouble(tb))
        return false;
    // Every Integer is exact in a double; unordered values compare as the
    // variant comparison does (only <> holds).
    decide(NumberOf(a), NumberOf(b));
    return true;
}

} // namespace

struct TluFusedOps {
    using VM = TluVirtualMachine;
    using Ins = TSimplifiedCode;

    static void Plain(VM& vm, Ins& ins) { MachineHandlerFor(ins.Inst)(vm, ins); }

    // A local's cell when a fast path may use it: one the machine has written
    // (reads above it are Null, writes above it must be recorded first).
    static Variant* LocalCell(VM& vm, int32_t index)
    {
        const int64_t cell = int64_t(vm.m_frameBase) + index + 1;
        return uint64_t(cell) <= uint64_t(vm.m_dirtyTop) ? &vm.m_cells[cell] : nullptr;
    }

    // The value a push instruction would push, without pushing it.
    template <Src S>
    static const Variant* Pushed(VM& vm, const Ins& ins)
    {
        if constexpr (S == Src::Var) {
            const Variant* cell = LocalCell(vm, ins.IntArg);
            return cell ? &cell->Deref() : nullptr;
        } else {
            return &ins.Constant;
        }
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

    // [push L] [push R] operator [store | branch]: one dispatch instead of up
    // to five, without the pushes.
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

        // Walk the sequence, checking that each record still is what the link step saw.
        Ins* at = &ins;
        const Ins* leftIns = nullptr;
        const Ins* rightIns = nullptr;
        if constexpr (L != Src::Stack) {
            leftIns = at;
            at = at->Next;
        }
        if constexpr (R != Src::Stack) {
            if (at != &ins && at->Inst != OpcodeOf(R))
                return Plain(vm, ins);
            rightIns = at;
            at = at->Next;
        }
        if (at != &ins && at->Inst != OpcodeOf(O))
            return Plain(vm, ins);
        Ins* last = at;
        if constexpr (D != Dst::Push) {
            last = at->Next;
            if (last->Inst != OpcodeOf(D))
                return Plain(vm, ins);
        }

        Variant* aCell = nullptr;
        const Variant* a;
        const Variant* b;
        if constexpr (L == Src::Stack) {
            aCell = &vm.m_cells[top - stackOperands + 1];
            a = &aCell->Deref();
        } else {
            a = Pushed<L>(vm, *leftIns);
        }
        if constexpr (R == Src::Stack)
            b = &vm.m_cells[top].Deref();
        else
            b = Pushed<R>(vm, *rightIns);
        if (!a || !b)
            return Plain(vm, ins);

        if constexpr (IsComparison(O)) {
            bool result;
            if (!Comparison<O>(*a, *b, result))
                return Plain(vm, ins);
            if constexpr (D == Dst::Push) {
                vm.m_stackTop = top - stackOperands;
                PushResult(vm, Variant(result));
                vm.m_next = last->Next;
            } else if constexpr (D == Dst::Store) {
                Variant* x = LocalCell(vm, last->IntArg);
                if (!x)
                    return Plain(vm, ins);
                vm.m_stackTop = top - stackOperands;
                *x = Variant(result);
                vm.m_next = last->Next;
            } else {
                vm.m_stackTop = top - stackOperands;
                const bool jump = D == Dst::IfFalse ? !result : result;
                vm.m_next = jump ? last->Target : last->Next;
            }
        } else {
            static_assert(D == Dst::Push || D == Dst::Store);
            Variant result;
            if constexpr (D == Dst::Store) {
                Variant* x = LocalCell(vm, last->IntArg);
                if (!x)
                    return Plain(vm, ins);
                if (!Arithmetic<O>(*a, *b, result)) {
                    if constexpr (O != Op::Add)
                        return Plain(vm, ins);
                    const Variant* aSource = aCell;
                    if constexpr (L == Src::Var)
                        aSource = LocalCell(vm, leftIns->IntArg);
                    if (aSource != a || !AppendText(*x, aCell, *a, *b))
                        return Plain(vm, ins);
                    vm.m_stackTop = top - stackOperands;
                    vm.m_next = last->Next;
                    return;
                }
                vm.m_stackTop = top - stackOperands;
                *x = std::move(result);
            } else {
                if (!Arithmetic<O>(*a, *b, result))
                    return Plain(vm, ins);
                vm.m_stackTop = top - stackOperands;
                PushResult(vm, std::move(result));
            }
            vm.m_next = last->Next;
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
        const Variant* value = Pushed<Src::Var>(vm, *var);
        Variant* x = LocalCell(vm, head->IntArg);
        Variant sum;
        if (!value || !x || !Arithmetic<Op::Add>(ins.Constant, *value, sum))
            return Plain(vm, ins);
        *x = std::move(sum);
        Continue(vm, *head->Next);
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

    // inPushVar i; inPushIdxVar a (one index): the element of a one-dimensional array.
    static void PushElement(VM& vm, Ins& ins)
    {
        Ins* read = ins.Next;
        if (vm.m_debugChecks || read->Inst != inPushIdxVar || read->ByteArg != 1 || !Room(vm, 1)) [[unlikely]]
            return Plain(vm, ins);
        const Variant* index = Pushed<Src::Var>(vm, ins);
        const Variant* array = Pushed<Src::Var>(vm, *read);
        if (!index || !array || index->Type() != varInteger)
            return Plain(vm, ins);
        const Variant* element = array->ArrayElement1(index->RawInt());
        if (!element)
            return Plain(vm, ins);
        PushResult(vm, Variant(*element));
        vm.m_next = read->Next;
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
        const Variant* value;
        if constexpr (ValueOpcode == inPushVar)
            value = Pushed<Src::Var>(vm, ins);
        else
            value = &ins.Constant;
        const Variant* index = Pushed<Src::Var>(vm, *indexIns);
        Variant* variable = LocalCell(vm, store->IntArg);
        if (!value || !index || !variable || index->Type() != varInteger)
            return Plain(vm, ins);
        Variant* element = variable->Deref().UniqueArrayElement1(index->RawInt());
        if (!element || element == value)
            return Plain(vm, ins);
        *element = *value;
        vm.m_next = store->Next;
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
        // Blocks nest, and an inner block comes after the one enclosing it: a
        // later block's parts overwrite the earlier ones.
        for (Ins* ins = first; ins; ins = ins->Next) {
            if (ins->Inst != inTryFinally && ins->Inst != inTryExcept)
                continue;
            Mark(ins->Index + 1, ins->IntArg, 2 * ins->Index + 1);
            Mark(ins->IntArg, ins->IntArg3, 2 * ins->Index + 2);
        }
    }
    bool Same(const Ins* a, const Ins* b) const { return Of(a) >= 0 && Of(a) == Of(b); }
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
// not following calls into their callees) is another inPushOutput: then the
// result it reads is read once. Unprotected code only, and a bounded search.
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

void PrepareConstants(Ins* first)
{
    for (Ins* ins = first; ins; ins = ins->Next) {
        switch (ins->Inst) {
        case inPushInteger:
            ins->Constant = Variant(ins->IntArg);
            break;
        case inPushConst:
            ins->Constant = ConstantOf(ins->ByteArg);
            break;
        default:
            break;
        }
    }
}

} // namespace

void FuseInstructions(TSimplifiedCode* first)
{
    const Regions regions(first);
    int count = 0;
    for (const Ins* ins = first; ins; ins = ins->Next)
        count = std::max(count, ins->Index + 1);
    Reachability reachability(count);
    PrepareConstants(first);
    // Plain binary sequences first: the loop heads and steps below build on them.
    for (Ins* ins = first; ins; ins = ins->Next) {
        if (TInstructionHandler handler = BinaryHandler(*ins, regions))
            ins->Handler = handler;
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
                regions.Same(ins, jump) && regions.Same(ins, Nth(jump->Target, 4)))
                ins->Handler = Ops::StepAndTest;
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
        case inPushOutput:
            if (reachability.OutputReadOnce(*ins, regions))
                ins->Handler = Ops::MoveOutput;
            break;
        case inPushVar:
            if (next && next->Inst == inPushIdxVar && next->ByteArg == 1 && regions.Same(ins, next))
                ins->Handler = Ops::PushElement;
            else if (IsPush(next, Src::Var) && Nth(ins, 2) && Nth(ins, 2)->Inst == inStoreIdxVar &&
                     Nth(ins, 2)->ByteArg == 1 && regions.Same(ins, Nth(ins, 2)))
                ins->Handler = Ops::StoreElement<inPushVar>;
            break;
        default:
            break;
        }
    }
}

} // namespace velmora
