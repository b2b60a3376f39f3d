/*
 * Loads a language description into a parser and supplies the reserved-word check that the
 * parser's identifier rule runs on each identifier node.
 */
#include "languages/LanguageSyntax.h"

#include "languages/SyntaxParser.h"

namespace velmora {

void SetUpLanguageParser(TluSyntaxParser& parser, const TluLanguageSyntax& syntax)
{
    parser.SetGrammarText(QString::fromLatin1(syntax.Grammar));
    parser.SetQuoteChar(syntax.Lexemes.Quote);
    // Cleared first, so a parser set up twice keeps no comment markers of the earlier language.
    parser.Comments().Clear();
    for (const pascal::TLexemeSyntax::Comment& comment : syntax.Lexemes.Comments)
        parser.Comments().Add(comment.Open, comment.Close).PrecededBy = comment.PrecededBy;
    // The function pointer is copied, so the validator does not refer back to the syntax object.
    const auto isReserved = syntax.IsReservedToken;
    parser.NoTerminals()[syntax.Roles.Id].OnValidate = [isReserved](TNoTerminalNode* node) {
        return IsAcceptedIdentifier(node, isReserved);
    };
}

bool IsAcceptedIdentifier(const TNoTerminalNode* node, bool (*isReservedToken)(QStringView))
{
    if (!isReservedToken(node->TextView()))
        return true;
    const TNoTerminalNode* parent = node->Parent();
    const TNoTerminalNode* grandparent = parent ? parent->Parent() : nullptr;
    // A node without a grandparent refuses the reserved word.
    return grandparent && parent->RuleIndex() == grandparent->RuleIndex();
}

} // namespace velmora
