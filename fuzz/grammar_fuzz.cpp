// libFuzzer target for the grammar notation itself: the input is a grammar
// and a text to parse with it, separated by the first NUL byte (no NUL: the
// whole input is the grammar and the text is empty). Loading a broken
// grammar raises EParserError; parsing with any grammar, left-recursive and
// empty-repeating ones included, ends with a result or EParserError, and the
// matcher's shortcuts never change that result.
#include "fuzz/ParseChecks.h"

#include <cstdint>
#include <cstring>

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// A bounded depth keeps left-recursive grammars quick to refuse.
constexpr int FuzzNestingDepth = 2000;

bool Load(TluSyntaxParser& parser, const QString& grammar, const QString& input, bool shortcuts)
{
    parser.SetCharClass(0, QStringLiteral("+-"));
    parser.SetCharClass(1, QStringLiteral("abc"));
    parser.SetMaxNestingDepth(FuzzNestingDepth);
    try {
        parser.SetMatchShortcuts(shortcuts);
        parser.SetGrammarText(grammar);
    } catch (const EParserError&) {
        return false;
    }
    parser.SetInputText(input);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t grammarSize = nul ? size_t(static_cast<const char*>(nul) - bytes) : size;
    const QString grammar = QString::fromUtf8(bytes, qsizetype(grammarSize));
    const QString input = nul ? QString::fromUtf8(bytes + grammarSize + 1, qsizetype(size - grammarSize - 1)) : QString();

    TluSyntaxParser fast;
    TluSyntaxParser plain;
    const bool fastLoaded = Load(fast, grammar, input, true);
    const bool plainLoaded = Load(plain, grammar, input, false);
    Check(fastLoaded == plainLoaded, "shortcuts change whether the grammar loads");
    if (!fastLoaded)
        return 0;
    const ParseOutcome fastOutcome = ParseAndDescribe(fast);
    if (!TooComplex(fastOutcome))
        CheckSameOutcome(fastOutcome, ParseAndDescribe(plain));
    if (fast.NoTerminals().Count() > 0)
        fast.WalkTree();
    return 0;
}
