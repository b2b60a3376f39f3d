// The machine allocates nothing per instruction, push, call or store: every
// heap allocation of the process is counted (malloc is interposed, which also
// covers operator new and Qt's string data), and a loop run for 10 and for
// 20000 iterations must allocate exactly the same.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

static std::atomic<long> g_allocations{0};

void* malloc(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(pointer, size);
}
}

namespace velmora::test {
namespace {

long AllocationsDuring(const std::function<void()>& run)
{
    const long before = g_allocations.load();
    run();
    return g_allocations.load() - before;
}

// Loop(n): a loop whose body exercises pushes, stores, fused stores and
// tests, integer and float arithmetic, a script call with its result, an
// indexed store and read on an array, and a try-finally block.
void EmitLoop(Emitter& e)
{
    e.Begin(QStringLiteral("Inc"), {QStringLiteral("v")});
    e.PushVar(QStringLiteral("v"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.End();

    e.Begin(QStringLiteral("Loop"), {QStringLiteral("n")},
            {QStringLiteral("i"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("d"), QStringLiteral("arr"),
             QStringLiteral("hits")});
    const int arr = e.s.FindVariable(QStringLiteral("arr"))->VariableIndex();
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.PushInt(0);
    e.Store(QStringLiteral("hits"));
    e.PushDouble(1.0);
    e.Store(QStringLiteral("d"));
    e.PushInt(0);
    e.PushInt(0);
    e.Op(inArrayOf, 2);
    e.Store(QStringLiteral("arr"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    TSimplifiedCode& block = e.Try(inTryFinally);
    e.PushVar(QStringLiteral("i"));
    e.Call(QStringLiteral("Inc"), 1);
    e.Op(inPushOutput, 0);
    e.Store(QStringLiteral("i"));
    e.PushString(QStringLiteral("text"));
    e.Store(QStringLiteral("s"));
    e.PushVar(QStringLiteral("s"));
    e.Store(QStringLiteral("t"));
    e.PushVar(QStringLiteral("d"));
    e.PushDouble(1.5);
    e.Op(inOperMul);
    e.PushDouble(1.5);
    e.Op(inOperSlash);
    e.Store(QStringLiteral("d"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inStoreIdxVar, arr).ByteArg = 1;
    e.PushInt(1);
    e.Op(inPushIdxVar, arr).ByteArg = 1;
    e.Op(inDuplicate);
    e.Op(inDrop2);
    e.Handler(block);
    e.PushInt(3);
    e.s.EmitVarTest(e.s.FindVariable(QStringLiteral("i"))->VariableIndex(), QStringLiteral("i"), 0,
                    QStringLiteral("NotThree"));
    e.PushInt(1);
    e.Store(QStringLiteral("hits"));
    e.s.DefineLabel(QStringLiteral("NotThree"));
    e.EndTry(block);
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.End();
}

TEST(EngineAllocations, RunningLongerAllocatesNothingMore)
{
    ScriptFixture f(EmitLoop);
    ASSERT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(5)).ToInt(), 5); // compiles and links
    const long shortRun = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(10)); });
    const long longRun = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(20000)); });
    EXPECT_EQ(longRun, shortRun);
    // The counter sees both C++ and Qt allocations.
    EXPECT_GT(AllocationsDuring([] {
                  auto* values = new std::vector<int>(64);
                  asm volatile("" : : "r"(values) : "memory");
                  delete values;
              }),
              0);
    EXPECT_GT(AllocationsDuring([] { EXPECT_EQ(QString::number(12345).size(), 5); }), 0);
}

// The instruction budget and the memory limit are checked between
// instructions without allocating.
TEST(EngineAllocations, LimitsAllocateNothingPerInstruction)
{
    ScriptFixture f(EmitLoop);
    f.vm().SetMaxSteps(int64_t(1) << 40);
    f.vm().SetMaxMemory(int64_t(1) << 40);
    ASSERT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(5)).ToInt(), 5);
    const long shortRun = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(10)); });
    const long longRun = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Loop"), Variant(20000)); });
    EXPECT_EQ(longRun, shortRun);
    EXPECT_LT(f.vm().StepsLeft(), f.vm().MaxSteps()); // the budget was counted
}

// i := 0; while i < n do begin <body>; i := 1 + i end, with the locals i and n.
void EmitCountedLoop(Emitter& e, const std::function<void()>& body)
{
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    body();
    e.PushInt(1);
    e.PushVar(QStringLiteral("i"));
    e.Op(inOperAdd);
    e.Store(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
}

// Make: returns a four-element array. Fill(n): arr := Make(); then n element
// stores arr[i mod 4] := i. The returned array reaches arr without a second
// reference, so no store copies it.
void EmitFill(Emitter& e)
{
    e.Begin(QStringLiteral("Make"));
    for (int i = 0; i < 4; ++i)
        e.PushInt(0);
    e.Op(inArrayOf, 4);
    e.End();

    e.Begin(QStringLiteral("Fill"), {QStringLiteral("n")}, {QStringLiteral("i"), QStringLiteral("arr")});
    const int arr = e.s.FindVariable(QStringLiteral("arr"))->VariableIndex();
    e.Call(QStringLiteral("Make"), 0);
    e.Op(inPushOutput, 0);
    e.Store(QStringLiteral("arr"));
    EmitCountedLoop(e, [&] {
        e.PushVar(QStringLiteral("i"));
        e.PushVar(QStringLiteral("i"));
        e.PushInt(4);
        e.Op(inOperMod);
        e.Op(inStoreIdxVar, arr).ByteArg = 1;
    });
    e.PushVar(QStringLiteral("arr"));
    e.End();
}

TEST(EngineAllocations, ElementStoresIntoAReturnedArrayCopyNothing)
{
    ScriptFixture f(EmitFill);
    const Variant filled = f.vm().ExecuteSubroutine(QStringLiteral("Fill"), Variant(6));
    ASSERT_EQ(filled.ArrayGet({1}).ToInt(), 5);
    ASSERT_EQ(filled.ArrayGet({3}).ToInt(), 3);
    const long noStores = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Fill"), Variant(0)); });
    const long oneStore = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Fill"), Variant(1)); });
    const long manyStores = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Fill"), Variant(20000)); });
    EXPECT_EQ(oneStore, noStores);
    EXPECT_EQ(manyStores, noStores);
}

// Mark(n, arr): n times, with k := i mod 4: arr[k] := True and a read of
// arr[k] (the fused element store and read), then arr[(i + 1) mod 4] := 2.5
// and a read of it (the general store and read, the index being an
// expression). The array is passed in packed; plain stores keep it packed.
void EmitMark(Emitter& e)
{
    e.Begin(QStringLiteral("Mark"), {QStringLiteral("n"), QStringLiteral("arr")},
            {QStringLiteral("i"), QStringLiteral("k")});
    const int arr = e.s.FindVariable(QStringLiteral("arr"))->VariableIndex();
    EmitCountedLoop(e, [&] {
        e.PushVar(QStringLiteral("i"));
        e.PushInt(4);
        e.Op(inOperMod);
        e.Store(QStringLiteral("k"));
        e.PushConst(0); // True
        e.PushVar(QStringLiteral("k"));
        e.Op(inStoreIdxVar, arr).ByteArg = 1;
        e.PushDouble(2.5);
        e.PushVar(QStringLiteral("i"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.PushInt(4);
        e.Op(inOperMod);
        e.Op(inStoreIdxVar, arr).ByteArg = 1;
        e.PushVar(QStringLiteral("k"));
        e.Op(inPushIdxVar, arr).ByteArg = 1;
        e.PushVar(QStringLiteral("k"));
        e.PushInt(1);
        e.Op(inOperAdd);
        e.PushInt(4);
        e.Op(inOperMod);
        e.Op(inPushIdxVar, arr).ByteArg = 1;
        e.Op(inDrop2);
    });
    e.PushVar(QStringLiteral("arr"));
    e.End();
}

TEST(EngineAllocations, ElementStoresAndReadsKeepAPackedArrayPackedWithoutAllocating)
{
    ScriptFixture f(EmitMark);
    // The arguments n and arr; the caller keeps a share of arr, so the first
    // store copies it once (packed, as it was).
    const auto arguments = [](int n) {
        return Variant::ArrayOf({Variant(n), Variant::CreateArray({VarArrayBound{0, 4}})});
    };
    const Variant marked = f.vm().ExecuteSubroutine(QStringLiteral("Mark"), arguments(6));
    ASSERT_TRUE(marked.IsArray());
    EXPECT_TRUE(marked.ArrayData()->IsPacked());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(marked.ArrayGet({k}).DumpText(), k == 6 % 4 ? QStringLiteral("Double:2.5") : QStringLiteral("Boolean:True"))
            << k;

    const Variant one = arguments(1);
    const Variant many = arguments(20000);
    const long oneRound = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Mark"), one); });
    const long manyRounds = AllocationsDuring([&] { f.vm().ExecuteSubroutine(QStringLiteral("Mark"), many); });
    EXPECT_EQ(manyRounds, oneRound);
}

// Append(n): s := ''; n times s := s + 'x'; the result's length. The text
// grows in place, so the allocations grow with the logarithm of n, not with n.
void EmitAppend(Emitter& e)
{
    e.Begin(QStringLiteral("Append"), {QStringLiteral("n")}, {QStringLiteral("i"), QStringLiteral("s")});
    e.PushString(QString());
    e.Store(QStringLiteral("s"));
    EmitCountedLoop(e, [&] {
        e.PushVar(QStringLiteral("s"));
        e.PushString(QStringLiteral("x"));
        e.Op(inOperAdd);
        e.Store(QStringLiteral("s"));
    });
    e.PushVar(QStringLiteral("s"));
    e.End();
}

TEST(EngineAllocations, TextAppendsGrowInPlace)
{
    ScriptFixture f(EmitAppend);
    ASSERT_EQ(f.vm().ExecuteSubroutine(QStringLiteral("Append"), Variant(3)).ToString(), QStringLiteral("xxx"));
    Variant result;
    const long appends = AllocationsDuring([&] { result = f.vm().ExecuteSubroutine(QStringLiteral("Append"), Variant(20000)); });
    EXPECT_EQ(result.ToString().size(), 20000);
    // Doubling from one character to 20000 takes about 15 steps; a copy per append would take 20000.
    EXPECT_LT(appends, 100);
}

} // namespace
} // namespace velmora::test
