// Variant micro benchmarks: the arithmetic, comparison and copying that the
// virtual machine does on every instruction.
#include "host/rtl/Variant.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velmora;

static void BM_VariantIntegerAdd(benchmark::State& state)
{
    // The sum is reset past one million, so every iteration adds two small integers.
    Variant sum(0);
    const Variant one(1);
    for (auto _ : state) {
        sum = sum + one;
        if (sum.RawInt() > 1000000)
            sum = Variant(0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VariantIntegerAdd);

static void BM_VariantIntegerAddThroughReference(benchmark::State& state)
{
    Variant cell(0);
    // ref points at cell, so each addition reads the integer through the reference and stores the
    // result back in cell.
    const Variant ref = Variant::ByRef(&cell);
    const Variant one(1);
    for (auto _ : state) {
        cell = ref + one;
        if (cell.RawInt() > 1000000)
            cell = Variant(0);
        benchmark::DoNotOptimize(cell);
    }
}
BENCHMARK(BM_VariantIntegerAddThroughReference);

static void BM_VariantDoubleMul(benchmark::State& state)
{
    Variant product(1.0);
    // The product grows slowly: after 10,000,000 iterations it is about e, roughly 2.718, so it
    // stays a finite double.
    const Variant factor(1.0000001);
    for (auto _ : state) {
        product = product * factor;
        benchmark::DoNotOptimize(product);
    }
}
BENCHMARK(BM_VariantDoubleMul);

static void BM_VariantMixedAdd(benchmark::State& state)
{
    // A double plus an integer measures the mixed-type path of addition.
    Variant sum(0.0);
    const Variant one(1);
    for (auto _ : state) {
        sum = sum + one;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_VariantMixedAdd);

static void BM_VariantTextConcat(benchmark::State& state)
{
    const Variant left("hello, ");
    const Variant right("world");
    for (auto _ : state) {
        Variant joined = left + right;
        benchmark::DoNotOptimize(joined);
    }
}
BENCHMARK(BM_VariantTextConcat);

static void BM_VariantCompareIntegers(benchmark::State& state)
{
    const Variant a(41);
    const Variant b(42);
    for (auto _ : state) {
        bool less = a < b;
        benchmark::DoNotOptimize(less);
    }
}
BENCHMARK(BM_VariantCompareIntegers);

static void BM_VariantCompareTextWithNumber(benchmark::State& state)
{
    // Comparing the string "10" with the integer 9 measures the cost of comparing text with a
    // number.
    const Variant text("10");
    const Variant number(9);
    for (auto _ : state) {
        bool greater = text > number;
        benchmark::DoNotOptimize(greater);
    }
}
BENCHMARK(BM_VariantCompareTextWithNumber);

static void BM_VariantCompareTexts(benchmark::State& state)
{
    const Variant a("alpha");
    const Variant b("alpha");
    for (auto _ : state) {
        bool equal = a == b;
        benchmark::DoNotOptimize(equal);
    }
}
BENCHMARK(BM_VariantCompareTexts);

// Copies between the cells of a machine-sized array, the push/pop pattern.
static void BM_VariantCopyInteger(benchmark::State& state)
{
    // With 3001 cells the index wraps, so at i = 3000 the copy goes into cell 0. ClobberMemory
    // keeps every store.
    std::vector<Variant> cells(3001, Variant(7));
    size_t i = 0;
    for (auto _ : state) {
        cells[(i + 1) % cells.size()] = cells[i];
        i = (i + 1) % cells.size();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VariantCopyInteger);

static void BM_VariantCopyText(benchmark::State& state)
{
    std::vector<Variant> cells(3001, Variant("shared text"));
    size_t i = 0;
    for (auto _ : state) {
        cells[(i + 1) % cells.size()] = cells[i];
        i = (i + 1) % cells.size();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VariantCopyText);

static void BM_VariantMoveInteger(benchmark::State& state)
{
    Variant a(1);
    Variant b(2);
    for (auto _ : state) {
        // Three moves rotate the two values through t, a swap with no copies.
        Variant t(std::move(a));
        a = std::move(b);
        b = std::move(t);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_VariantMoveInteger);

static void BM_VariantArrayWrite(benchmark::State& state)
{
    // The index cycles through 0..999 with one subscript, so each write goes to a different
    // element.
    Variant array = Variant::CreateArray({{0, 1000}});
    const Variant value(3);
    int index = 0;
    for (auto _ : state) {
        array.ArrayAt(&index, 1) = value;
        index = (index + 1) % 1000;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VariantArrayWrite);
