// The Pascal syntax: its grammar, lexical rules and the rule of each role.
#include "languages/LanguageSyntax.h"
#include "languages/PascalGrammar.h"
#include "languages/PascalRules.h"

namespace velmora {

// Builds the description once, on the first call, and every later call returns the same object.
// C++ guarantees that a function-local static is initialised only once, even across threads.
const TluLanguageSyntax& PascalLanguage()
{
    static const TluLanguageSyntax syntax = [] {
        TluLanguageSyntax s;
        s.Name = QStringLiteral("Pascal");
        s.Grammar = PascalSyntaxGrammar;
        s.RuleCount = PascalRuleCount;
        // Comment markers and the quote come from the Pascal lexeme rules, so token texts read by
        // the shared helpers skip the same comments.
        s.Lexemes = pascal::PascalLexemeSyntax();
        s.IsReservedToken = &pascal::IsReservedToken;
        TluRuleRoles& r = s.Roles;
        r.Id = prId;
        r.Expression = prExpression;
        r.ArgList = prArgList;
        r.DataValCode = prDataValCode;
        r.Uses = prUses;
        r.ConstDecl = prConstDecl;
        r.Function = prFunction;
        r.External = prExternal;
        r.Forward = prForward;
        // In <subroutine>, the result type after ":" is an <id>, so the result role shares the
        // identifier rule.
        r.ResultType = prId;
        r.ByRef = prByRef;
        r.ParameterName = prVarName;
        r.ParameterType = prVarType;
        r.CallingConvention = prCallingConvention;
        r.FileName = prFileName;
        // <external> writes its entry name as a quoted <constname>, which is why that rule serves
        // as the entry name.
        r.EntryName = prConstName;
        r.Frac = prFrac;
        r.Exp = prExp;
        r.Else = prElse;
        r.ForDowntoControl = prForDowntoControl;
        r.Step = prStep;
        r.Finally = prFinally;
        r.CaseTest = prCaseTest;
        r.WithObj = prWithObj;
        // One character, matching the single "$" that opens a <hex> literal.
        s.HexPrefixLength = 1;
        s.FormDirective = QStringLiteral("{$FORM");
        s.FormDirectiveError =
            QStringLiteral("Invalid FORM directive syntax. Correct syntax is: \"$FORM CLASSNAME, FILENAME\"");
        s.ConstantWords = {QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NULL"),
                           QStringLiteral("UNASSIGNED"), QStringLiteral("NIL")};
        s.StatementWords = true;
        s.WithObjectError = QStringLiteral("Object required in \"with\" clause");
        return s;
    }();
    return syntax;
}

} // namespace velmora
