// TluPascalCompiler: the Pascal rules and their handlers.
#include "languages/PascalCompiler.h"

#include "languages/PascalRules.h"
#include "languages/PascalScript.h"

namespace velmora {

// The core is built with the Pascal syntax first, so the rule indices the handlers are attached to
// match that grammar.
TluPascalCompiler::TluPascalCompiler(TluPascalScript& script) : TluScriptCompiler(script, PascalLanguage())
{
    AttachHandlers();
}

QString TluPascalCompiler::ResultName(const QString&, bool) const
{
    // Both parameters are ignored: every routine's result variable, the main program's included,
    // is named Result.
    return QStringLiteral("Result");
}

// Each line attaches one core handler to the entry or exit of one Pascal rule; rules given no
// handler here are only parsed.
void TluPascalCompiler::AttachHandlers()
{
    using C = TluPascalCompiler; // the core's handlers, named through this class
    // Program layout and declarations.
    OnEnter<&C::EnterGlobalDecl>(prGlobalDecl);
    OnEnter<&C::EnterMain>(prMain);
    OnExit<&C::ExitMain>(prMain);
    // The `uses` and `imports` clauses share one exit handler.
    OnExit<&C::ExitUnits>(prUses);
    OnExit<&C::ExitUnits>(prImports);
    OnEnter<&C::EnterSubroutine>(prSubroutine);
    OnExit<&C::ExitSubroutine>(prSubroutine);
    OnExit<&C::ExitExternal>(prExternal);
    OnExit<&C::ExitInputArgs>(prInputArgs);
    OnExit<&C::ExitConstExpr>(prConstExpr);
    OnExit<&C::ExitVarDecl>(prVarDecl);
    OnExit<&C::ExitLabel>(prLabel);
    // Element chains.
    OnEnter<&C::EnterCallCode>(prCallCode);
    OnEnter<&C::EnterDataValCode>(prDataValCode);
    OnEnter<&C::EnterDataRefCode>(prDataRefCode);
    OnEnter<&C::EnterArgList>(prArgList);
    OnExit<&C::ExitArgList>(prArgList);
    OnEnter<&C::EnterIndexing>(prIndexing);
    OnExit<&C::ExitIndexing>(prIndexing);
    OnExit<&C::ExitAsClass>(prAsClass);
    // Statements.
    OnEnter<&C::EnterFor>(prFor);
    OnExit<&C::ExitFor>(prFor);
    // The ascending and downto for controls share one exit handler.
    OnExit<&C::ExitForControl>(prForControl);
    OnExit<&C::ExitForControl>(prForDowntoControl);
    OnEnter<&C::EnterWhile>(prWhile);
    OnExit<&C::ExitWhile>(prWhile);
    OnEnter<&C::EnterWhileControl>(prWhileControl);
    OnExit<&C::ExitWhileControl>(prWhileControl);
    OnEnter<&C::EnterRepeat>(prRepeat);
    // The repeat rule has only an entry handler; its loop condition is handled at the until rule.
    OnEnter<&C::EnterUntil>(prUntil);
    OnExit<&C::ExitUntil>(prUntil);
    OnEnter<&C::EnterIf>(prIf);
    OnExit<&C::ExitIf>(prIf);
    OnEnter<&C::EnterThen>(prThen);
    OnExit<&C::ExitThen>(prThen);
    // Only entry is hooked for else.
    OnEnter<&C::EnterElse>(prElse);
    OnEnter<&C::EnterTry>(prTry);
    OnExit<&C::ExitTryStatements>(prTryStatements);
    // The try's statements and its closing part get separate exit handlers.
    OnExit<&C::ExitTryUpshot>(prTryUpshot);
    OnEnter<&C::EnterCase>(prCase);
    OnExit<&C::ExitCase>(prCase);
    OnExit<&C::ExitCaseExpr>(prCaseExpr);
    OnEnter<&C::EnterCaseBranch>(prCaseBranch);
    OnExit<&C::ExitCaseBranch>(prCaseBranch);
    OnExit<&C::ExitCaseTest>(prCaseTest);
    OnEnter<&C::EnterCaseMatch>(prCaseMatch);
    OnExit<&C::ExitCaseMatch>(prCaseMatch);
    OnExit<&C::ExitWith>(prWith);
    OnExit<&C::ExitWithObj>(prWithObj);
    // Expressions and literals.
    OnEnter<&C::EnterExpression>(prExpression);
    OnExit<&C::ExitExpression>(prExpression);
    OnExit<&C::ExitOperator>(prOperator);
    OnExit<&C::ExitUnary>(prUnary);
    OnExit<&C::ExitId>(prId);
    OnExit<&C::ExitReal>(prReal);
    OnExit<&C::ExitHex>(prHex);
    OnExit<&C::ExitString>(prString);
    OnExit<&C::ExitVector>(prVector);
}

} // namespace velmora
