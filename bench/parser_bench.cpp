// Speed of the grammar-driven syntax parser on the Pascal grammar: a
// generated program of about 10,000 lines in the shape of the compile
// workload (bench/workloads/gen_compile.py), parsed into a tree.

#include "languages/LanguageSyntax.h"
#include "languages/PascalGrammar.h"
#include "languages/SyntaxParser.h"

#include <QString>

#include <benchmark/benchmark.h>


namespace {

using namespace velmora;

// One routine of the compile workload: 13 lines.
QString Routine(int i)
{
    // QString::arg fills the lowest-numbered placeholder, so both %1 get the routine number. %2
    // gets 1..13 and %3 gets 1..5, so neither is ever zero.
    return QStringLiteral("function Work%1(a, b: Integer): Integer;\n"
                          "var x, y: Integer;\n"
                          "begin\n"
                          "  x := a * %2 + b;\n"
                          "  y := 0;\n"
                          "  while x > 0 do\n"
                          "  begin\n"
                          "    if x mod 2 = 0 then y := y + x div 2 else y := y - 1;\n"
                          "    x := x - %3;\n"
                          "  end;\n"
                          "  { keep the result small }\n"
                          "  Result := y + Length('routine %1');\n"
                          "end;\n")
        .arg(i)
        .arg(i % 13 + 1)
        .arg(i % 5 + 1);
}

QString PascalProgram(int lines)
{
    QString source;
    int written = 0;
    // The loop stops once the routines reach lines - 3, which leaves room for the three-line main
    // block. For 10000 lines that is 769 routines: 769 × 13 = 9997, plus 3 gives exactly 10000.
    for (int i = 0; written < lines - 3; ++i) {
        source += Routine(i);
        written += 13;
    }
    // The main block calls Work1, so at least two routines must have been generated (i = 0 and i =
    // 1).
    source += QStringLiteral("begin\n  ShowMessage(IntToStr(Work1(3, 4)));\nend.\n");
    return source;
}

// The grammar as the Pascal compiler sets it up.
void LoadPascal(TluSyntaxParser& parser)
{
    SetUpLanguageParser(parser, PascalLanguage());
}

// Loading the grammar and generating the text happen before the timed loop, so only Parse is
// measured.
void ParsePascal(benchmark::State& state, bool shortcuts)
{
    TluSyntaxParser parser;
    LoadPascal(parser);
    parser.SetMatchShortcuts(shortcuts);
    parser.SetInputText(PascalProgram(10000));
    // The size is taken once. QString counts UTF-16 code units, so the reported "bytes" are really
    // characters.
    const qsizetype characters = parser.InputText().size();
    for (auto _ : state) {
        TParseResult result;
        parser.Parse(result);
        // After SkipWithError the benchmark must leave the loop, hence the return.
        if (result.State != msComplete) {
            state.SkipWithError("the generated program did not parse");
            return;
        }
        // Keeps the built tree observable, so the parse cannot be optimised away.
        benchmark::DoNotOptimize(parser.RootNode());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * characters);
    state.counters["lines"] = double(parser.Input().size());
}

void BM_ParsePascal10kLines(benchmark::State& state)
{
    ParsePascal(state, true);
}
BENCHMARK(BM_ParsePascal10kLines)->Unit(benchmark::kMillisecond);

// The same without the matcher's shortcuts: every alternative is run and
// every character test has its own frame.
void BM_ParsePascal10kLinesWithoutShortcuts(benchmark::State& state)
{
    ParsePascal(state, false);
}
BENCHMARK(BM_ParsePascal10kLinesWithoutShortcuts)->Unit(benchmark::kMillisecond);

void BM_WalkPascalTree10kLines(benchmark::State& state)
{
    TluSyntaxParser parser;
    LoadPascal(parser);
    int exits = 0;
    // Every nonterminal gets an OnExit hook, so one walk increments exits once per nonterminal
    // node it leaves.
    for (int rule = 0; rule < parser.NoTerminals().Count(); ++rule) {
        parser.NoTerminals()[rule].OnExit = [&exits](TNoTerminalNode*) { ++exits; };
    }
    parser.SetInputText(PascalProgram(10000));
    // The tree is parsed once, outside the timing, and each iteration walks that same tree.
    if (parser.Parse().State != msComplete) {
        state.SkipWithError("the generated program did not parse");
        return;
    }
    for (auto _ : state) {
        // The counter is reset so that after the loop it holds the count of a single walk.
        exits = 0;
        parser.WalkTree();
        benchmark::DoNotOptimize(exits);
    }
    state.counters["nodes"] = exits;
}
BENCHMARK(BM_WalkPascalTree10kLines)->Unit(benchmark::kMillisecond);

void BM_LoadPascalGrammar(benchmark::State& state)
{
    TluSyntaxParser parser;
    // The grammar is decoded from UTF-8 once, so each iteration times only SetGrammarText
    // reloading the same parser.
    const QString grammar = QString::fromUtf8(PascalSyntaxGrammar);
    for (auto _ : state) {
        parser.SetGrammarText(grammar);
        benchmark::DoNotOptimize(parser.NoTerminals().Count());
    }
}
BENCHMARK(BM_LoadPascalGrammar)->Unit(benchmark::kMicrosecond);

} // namespace
