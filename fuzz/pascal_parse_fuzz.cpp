// libFuzzer target for the grammar parser with the Pascal grammar, loaded as
// the compiler loads it (comments with a comment handler, reserved words
// refused as identifiers unless they name a member after a dot, comments
// inside a word ignored when telling reserved words).
// Any text parses or fails to parse without crashing; a parse with the
// matcher's shortcuts gives exactly the result of one without; a complete
// tree is well formed and can be walked.
#include "fuzz/ParseChecks.h"
#include "languages/PascalGrammar.h"
#include "languages/PascalLexemes.h"

#include <cstdint>

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr int IdRule = 52;

bool ValidateIdentifier(TNoTerminalNode* node)
{
    const QStringView text = node->TextView();
    const bool reserved = pascal::IsPlainWord(text) ? pascal::IsReservedWord(text)
                                                    : pascal::IsReservedWord(pascal::TokenText(text));
    if (!reserved)
        return true;
    const TNoTerminalNode* parent = node->Parent();
    const TNoTerminalNode* grandparent = parent ? parent->Parent() : nullptr;
    return grandparent && parent->RuleIndex() == grandparent->RuleIndex();
}

void LoadPascalGrammar(TluSyntaxParser& parser)
{
    parser.SetGrammarText(QString::fromLatin1(PascalSyntaxGrammar));
    parser.SetQuoteChar(u'\'');
    parser.Comments().Clear();
    parser.Comments().Add(QStringLiteral("{"), QStringLiteral("}"));
    parser.Comments().Add(QStringLiteral("(*"), QStringLiteral("*)"));
    parser.Comments().Add(QStringLiteral("//"), QStringLiteral("\r"));
    // The compiler reads directives in comments; having a handler changes how
    // runs of comments are skipped.
    parser.OnComment = [](TluSyntaxParser&, int, int) {};
    parser.NoTerminals()[IdRule].OnValidate = &ValidateIdentifier;
}

TluSyntaxParser& Parser(bool shortcuts)
{
    static TluSyntaxParser* parsers[2] = {nullptr, nullptr};
    TluSyntaxParser*& parser = parsers[shortcuts ? 1 : 0];
    if (!parser) {
        parser = new TluSyntaxParser;
        LoadPascalGrammar(*parser);
        parser->SetMatchShortcuts(shortcuts);
    }
    return *parser;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TluSyntaxParser& fast = Parser(true);
    TluSyntaxParser& plain = Parser(false);
    fast.SetInputText(source);
    const ParseOutcome fastOutcome = ParseAndDescribe(fast);
    // An input that exhausts the budget says nothing more when parsed again.
    if (!TooComplex(fastOutcome)) {
        plain.SetInputText(source);
        CheckSameOutcome(fastOutcome, ParseAndDescribe(plain));
    }

    if (fastOutcome.result.State == msComplete && !fastOutcome.raised) {
        int entered = 0;
        int exited = 0;
        for (int rule = 0; rule < fast.NoTerminals().Count(); ++rule) {
            fast.NoTerminals()[rule].OnEnter = [&](TNoTerminalNode*) { ++entered; };
            fast.NoTerminals()[rule].OnExit = [&](TNoTerminalNode*) { ++exited; };
        }
        fast.WalkTree();
        Check(entered == exited, "every entered node is left");
        for (int rule = 0; rule < fast.NoTerminals().Count(); ++rule) {
            fast.NoTerminals()[rule].OnEnter = nullptr;
            fast.NoTerminals()[rule].OnExit = nullptr;
        }
    }
    return 0;
}
