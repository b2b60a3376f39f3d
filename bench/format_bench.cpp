// Text conversion costs that scripts pay per call: Format, float and date texts.
#include "host/rtl/DateFormat.h"
#include "host/rtl/FloatFormat.h"
#include "host/rtl/Format.h"
#include "host/rtl/IntConv.h"

#include <benchmark/benchmark.h>

using namespace velmora;

static void BM_FormatMixed(benchmark::State& state)
{
    // Each argument feeds one specifier in order: 42 to %d, the text left-justified in 8 columns
    // by %-8s, 3.14159 to %.2f, 255 to %x.
    const std::vector<Variant> args = {42, QStringLiteral("name"), 3.14159, 255};
    const QString format = QStringLiteral("%d: %-8s|%.2f|%x");
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(format, args));
}
BENCHMARK(BM_FormatMixed);

static void BM_FloatToStr(benchmark::State& state)
{
    double value = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(value));
        // The value moves by 1.37 each iteration, so each call formats a different number.
        value += 1.37;
    }
}
BENCHMARK(BM_FloatToStr);

static void BM_FormatFloatPicture(benchmark::State& state)
{
    // Three sections split by ';' for positive, negative and zero values; starting at -5000.125
    // and adding 13.7, the value stays negative for the first 365 iterations and is 0.375 at the
    // next.
    const QString picture = QStringLiteral("#,##0.00;(#,##0.00);\"zero\"");
    double value = -5000.125;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(picture, value));
        value += 13.7;
    }
}
BENCHMARK(BM_FormatFloatPicture);

static void BM_StrToFloat(benchmark::State& state)
{
    const QString text = QStringLiteral("  -12345.6789e-3 ");
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToFloat(text));
}
BENCHMARK(BM_StrToFloat);

static void BM_StrToInt(benchmark::State& state)
{
    // The lowest 32-bit signed integer, whose magnitude has no positive counterpart.
    const QString text = QStringLiteral("-2147483648");
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToInt(text));
}
BENCHMARK(BM_StrToInt);

static void BM_FormatDateTime(benchmark::State& state)
{
    // February 29 of a leap year.
    const double value = EncodeDateTime(2024, 2, 29, 14, 5, 9, 7);
    const QString pattern = QStringLiteral("dddd, mmmm d, yyyy hh:nn:ss.zzz am/pm");
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDateTime(pattern, value));
}
BENCHMARK(BM_FormatDateTime);

static void BM_StrToDateTime(benchmark::State& state)
{
    const QString text = QStringLiteral("2/29/2024 2:05:09 PM");
    for (auto _ : state)
        benchmark::DoNotOptimize(StrToDateTime(text));
}
BENCHMARK(BM_StrToDateTime);
