#pragma once
// The parse fuzz targets of both script syntaxes: the grammar parser loaded
// with a language as its compiler loads it (comments with a comment handler,
// reserved words refused as identifiers unless they name a member after a
// dot, comments inside a word ignored when telling reserved words).
#include "fuzz/ParseChecks.h"
#include "languages/LanguageSyntax.h"

#include <cstdint>

namespace velmora::fuzz {

inline TluSyntaxParser& Parser(const TluLanguageSyntax& language, bool shortcuts)
{
    static TluSyntaxParser* parsers[2] = {nullptr, nullptr};
    TluSyntaxParser*& parser = parsers[shortcuts ? 1 : 0];
    if (!parser) {
        parser = new TluSyntaxParser;
        SetUpLanguageParser(*parser, language);
        // The compiler reads directives in comments; having a handler changes how
        // runs of comments are skipped.
        parser->OnComment = [](TluSyntaxParser&, int, int) {};
        parser->SetMatchShortcuts(shortcuts);
    }
    return *parser;
}

// Any text parses or fails to parse without crashing; a parse with the
// matcher's shortcuts gives exactly the result of one without; a complete
// tree is well formed and can be walked.
inline int ParseOneInput(const TluLanguageSyntax& language, const uint8_t* data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TluSyntaxParser& fast = Parser(language, true);
    TluSyntaxParser& plain = Parser(language, false);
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

} // namespace velmora::fuzz
