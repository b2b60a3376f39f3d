// The Basic syntax: its grammar, lexical rules, reserved words and the rule
// of each role.
#include "languages/BasicGrammar.h"
#include "languages/BasicRules.h"
#include "languages/LanguageSyntax.h"

#include <QSet>

namespace velmora {

namespace {

// Built once and returned by reference. Strings use the double quote, and each of the three
// comment forms runs to the carriage return. `REM ` and `#` carry the separator set, while `'`
// carries none.
const pascal::TLexemeSyntax& BasicLexemes()
{
    // "'" anywhere; "REM " and "#" only where a statement may start.
    static const QString separators = QStringLiteral(" \t:\r\n");
    static const pascal::TLexemeSyntax syntax{u'"', false,
                                              {{QStringLiteral("'"), QStringLiteral("\r"), QString()},
                                               {QStringLiteral("REM "), QStringLiteral("\r"), separators},
                                               {QStringLiteral("#"), QStringLiteral("\r"), separators}}};
    return syntax;
}

// Anything shorter than two characters is never reserved. A plain word longer than eight is also
// rejected without a lookup: `functions`, at nine letters, fails here, while `function`, at eight,
// goes on. Text that is not a plain word skips the upper bound.
bool IsBasicReservedToken(QStringView text)
{
    static const QSet<QString> reserved = {
        QStringLiteral("sub"),     QStringLiteral("uses"),   QStringLiteral("imports"), QStringLiteral("function"),
        QStringLiteral("end"),     QStringLiteral("if"),     QStringLiteral("then"),    QStringLiteral("else"),
        QStringLiteral("elseif"),  QStringLiteral("do"),     QStringLiteral("loop"),    QStringLiteral("until"),
        QStringLiteral("for"),     QStringLiteral("to"),     QStringLiteral("while"),   QStringLiteral("step"),
        QStringLiteral("next"),    QStringLiteral("select"), QStringLiteral("case"),    QStringLiteral("with"),
        QStringLiteral("dim"),     QStringLiteral("const"),  QStringLiteral("public"),  QStringLiteral("private"),
        QStringLiteral("not"),     QStringLiteral("and"),    QStringLiteral("or"),      QStringLiteral("xor"),
        QStringLiteral("div"),     QStringLiteral("mod"),    QStringLiteral("shl"),     QStringLiteral("shr"),
        QStringLiteral("exit"),    QStringLiteral("try"),    QStringLiteral("except"),  QStringLiteral("catch"),
        QStringLiteral("finally"), QStringLiteral("return"), QStringLiteral("as"),      QStringLiteral("forward")};
    // No reserved word is shorter than two or longer than eight letters.
    if (text.size() < 2 || (text.size() > 8 && pascal::IsPlainWord(text)))
        return false;
    // Text that is not a plain word is reduced to its token under the Basic lexemes first. The set
    // is then searched by the word's pascal::NameKey, not by the raw text.
    const QString word = pascal::IsPlainWord(text) ? text.toString() : pascal::TokenText(text, BasicLexemes());
    return reserved.contains(pascal::NameKey(word));
}

} // namespace

// Built once by the lambda on first call and shared afterwards. The roles give the core compiler
// the Basic rule index of each construct. One rule can fill several roles: brId serves both
// identifiers and parameter names, and brArgType both result and parameter types.
const TluLanguageSyntax& BasicLanguage()
{
    static const TluLanguageSyntax syntax = [] {
        TluLanguageSyntax s;
        s.Name = QStringLiteral("Basic");
        s.Grammar = BasicSyntaxGrammar;
        s.RuleCount = BasicRuleCount;
        s.Lexemes = BasicLexemes();
        s.IsReservedToken = &IsBasicReservedToken;
        TluRuleRoles& r = s.Roles;
        r.Id = brId;
        r.Expression = brExpression;
        r.ArgList = brArgList;
        r.DataValCode = brDataValCode;
        r.Uses = brUses;
        r.ConstDecl = brConstDecl;
        r.Function = brFunction;
        r.External = brExternal;
        r.Forward = brForward;
        r.ResultType = brArgType;
        r.ByRef = brByRef;
        r.ParameterName = brId;
        r.ParameterType = brArgType;
        r.CallingConvention = brCallingConvention;
        r.FileName = brFileName;
        // In the grammar brExternalName is a string literal (`$`), so the external binder decodes
        // it when it starts with the quote character.
        r.EntryName = brExternalName;
        r.Frac = brFrac;
        r.Exp = brExp;
        r.Else = brElse;
        r.ElseIf = brElseIf;
        r.ElseSingle = brElseSingle;
        r.Step = brStep;
        r.Finally = brFinally;
        r.CaseTest = brCaseTest;
        r.WithObj = brWithObj;
        // Used for an external routine whose declaration names no calling convention.
        s.DefaultCallingConvention = ccStdCall;
        // Two characters: the `0x` that starts the grammar's hex literal.
        s.HexPrefixLength = 2;
        s.FormDirective = QStringLiteral("#FORM");
        s.FormDirectiveError =
            QStringLiteral("Invalid FORM directive syntax. Correct syntax is: \"#FORM CLASSNAME, FILENAME\"");
        s.ConstantWords = {QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL"),
                           QStringLiteral("EMPTY"), QStringLiteral("NOTHING")};
        s.StatementWords = false;
        s.WithObjectError = QStringLiteral("Object or variable required in \"with\" clause");
        return s;
    }();
    return syntax;
}

} // namespace velmora
