// TluBasicCompiler: the Basic rules and their handlers, the program layout
// and the declarations that differ from Pascal's.
//
// The code image is Pascal's: the global area, one jump over the routines to
// the main block, each routine, then the main block. Global declarations may
// stand before the routines, so the global area's inGlobalPrepare is appended
// when the program starts and learns the number of globals at its end.
#include "languages/BasicCompiler.h"

#include "engine/Classes.h"
#include "engine/Script.h"
#include "languages/BasicRules.h"
#include "languages/BasicScript.h"

namespace velmora {

TluBasicCompiler::TluBasicCompiler(TluBasicScript& script) : TluScriptCompiler(script, BasicLanguage())
{
    AttachHandlers();
}

QString TluBasicCompiler::ResultName(const QString& routine, bool main) const
{
    // Assigning to the function's name sets its result.
    return main ? QStringLiteral("Main") : routine;
}

void TluBasicCompiler::ResetLanguageState()
{
    m_globalPrepare = nullptr;
}

void TluBasicCompiler::AttachHandlers()
{
    using C = TluBasicCompiler; // the core's handlers and this class's, named through this class
    // Program layout and declarations.
    OnEnter<&C::EnterProgram>(brProgram);
    OnExit<&C::ExitProgram>(brProgram);
    OnEnter<&C::EnterMain>(brMain);
    OnExit<&C::ExitMain>(brMain);
    OnExit<&C::ExitUnits>(brUses);
    OnExit<&C::ExitUnits>(brImports);
    for (const int routine : {brSubroutine, brFunction}) {
        OnEnter<&C::EnterSubroutine>(routine);
        OnExit<&C::ExitRoutine>(routine);
    }
    OnExit<&C::ExitExternal>(brExternal);
    OnExit<&C::ExitInputArgs>(brInputArgs);
    OnExit<&C::ExitDeclaration>(brVarDecl);
    OnExit<&C::ExitDeclaration>(brGlobalDecl);
    OnExit<&C::ExitBasicConstDecl>(brConstDecl);
    OnExit<&C::ExitRoutineLabel>(brLabel);
    // Element chains.
    OnEnter<&C::EnterCallCode>(brCallCode);
    OnEnter<&C::EnterDataValCode>(brDataValCode);
    OnEnter<&C::EnterDataRefCode>(brDataRefCode);
    OnEnter<&C::EnterNewCallCode>(brNewCallCode);
    OnEnter<&C::EnterArgList>(brArgList);
    OnExit<&C::ExitArgList>(brArgList);
    OnEnter<&C::EnterIndexing>(brIndexing);
    OnExit<&C::ExitIndexing>(brIndexing);
    // Statements.
    OnEnter<&C::EnterFor>(brFor);
    OnExit<&C::ExitFor>(brFor);
    OnExit<&C::ExitForControl>(brForControl);
    for (const int loop : {brTestLoop, brWhileEnd}) {
        OnEnter<&C::EnterWhile>(loop);
        OnExit<&C::ExitWhile>(loop);
    }
    OnEnter<&C::EnterWhileControl>(brTestLoopExpr);
    OnExit<&C::ExitTestLoopExpr>(brTestLoopExpr);
    OnEnter<&C::EnterWhileControl>(brWhileEndExpr);
    OnExit<&C::ExitWhileControl>(brWhileEndExpr);
    OnEnter<&C::EnterRepeat>(brLoopTest);
    OnEnter<&C::EnterUntil>(brLoopTestExpr);
    OnExit<&C::ExitLoopTestExpr>(brLoopTestExpr);
    OnEnter<&C::EnterIf>(brIf);
    OnExit<&C::ExitIf>(brIf);
    for (const int then : {brThen, brThenSingle}) {
        OnEnter<&C::EnterThen>(then);
        OnExit<&C::ExitThen>(then);
    }
    OnEnter<&C::EnterElseIf>(brElseIf);
    OnExit<&C::ExitElseIf>(brElseIf);
    OnEnter<&C::EnterElse>(brElse);
    OnEnter<&C::EnterElse>(brElseSingle);
    OnEnter<&C::EnterTry>(brTry);
    OnExit<&C::ExitTryStatements>(brTryStatements);
    OnExit<&C::ExitTryUpshot>(brTryUpshot);
    OnEnter<&C::EnterCase>(brCase);
    OnExit<&C::ExitCase>(brCase);
    OnExit<&C::ExitCaseExpr>(brCaseExpr);
    OnEnter<&C::EnterCaseBranch>(brCaseBranch);
    OnExit<&C::ExitCaseBranch>(brCaseBranch);
    OnExit<&C::ExitCaseTest>(brCaseTest);
    OnEnter<&C::EnterCaseMatch>(brCaseMatch);
    OnExit<&C::ExitCaseMatch>(brCaseMatch);
    OnExit<&C::ExitExitSub>(brExitSub);
    OnExit<&C::ExitExitSub>(brExitFunction);
    OnExit<&C::ExitExitLoop>(brExitDo);
    OnExit<&C::ExitExitLoop>(brExitFor);
    OnExit<&C::ExitReturn>(brReturn);
    OnExit<&C::ExitWith>(brWith);
    OnExit<&C::ExitWithObj>(brWithObj);
    // Expressions and literals.
    OnEnter<&C::EnterExpression>(brExpression);
    OnExit<&C::ExitExpression>(brExpression);
    OnExit<&C::ExitOperator>(brOperator);
    OnExit<&C::ExitUnary>(brUnary);
    OnExit<&C::ExitId>(brId);
    OnExit<&C::ExitReal>(brReal);
    OnExit<&C::ExitHex>(brHex);
    OnExit<&C::ExitString>(brString);
    OnExit<&C::ExitVector>(brVector);
}

// --- Program layout ---

void TluBasicCompiler::EnterProgram(TNoTerminalNode* node)
{
    m_globalPrepare = &EmitAt(inGlobalPrepare, NodeOffset(node));
    m_globalPrepare->IntArg = 0;
}

void TluBasicCompiler::ExitProgram(TNoTerminalNode*)
{
    if (m_globalPrepare)
        m_globalPrepare->IntArg = m_script.ScriptInfo().Globals.Count();
}

// --- Routines ---

void TluBasicCompiler::ExitRoutineLabel(TNoTerminalNode* node)
{
    TNoTerminalNode* routineNode = node->Parent(); // <subroutine> or <function>
    DeclareRoutine(routineNode, routineNode->RuleIndex() == brFunction, NodeOffset(routineNode));
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    const TNoTerminalNode* visibility = ChildOfRule(routineNode, brSubVisibility);
    if (!routine || !visibility)
        return;
    routine->Visibility = NodeWord(visibility).compare(u"private", Qt::CaseInsensitive) == 0 ? rvPrivate : rvPublic;
    if (routine->Forward && routine->Forward->Visibility != routine->Visibility)
        Error(QStringLiteral("Cannot redeclare routine \"%1\" with a different visibility (public/private) than its "
                             "prototype.")
                  .arg(routine->Name));
}

void TluBasicCompiler::ExitRoutine(TNoTerminalNode*)
{
    EndRoutine();
}

// --- Variables and constants ---

void TluBasicCompiler::ExitBasicConstDecl(TNoTerminalNode* node)
{
    PopIdentifier();
    DeclareConstant(node->Nodes().First());
}

// `Dim`, and `Public` / `Private` / `Dim` at program level. The initializers
// were compiled while the declaration was walked, so their values are on the
// stack, the last list's on top: the variables are declared now, in source
// order, and the values stored last list first. A list with several names
// and one initializer gives every name the value.
void TluBasicCompiler::ExitDeclaration(TNoTerminalNode* node)
{
    const bool global = m_script.CompilingRoutine() == nullptr;
    const TNoTerminalNode* visibility = ChildOfRule(node, brGlobalVisibility);
    const bool isPrivate =
        visibility && NodeWord(visibility).compare(u"private", Qt::CaseInsensitive) == 0;

    struct TInitializedList {
        std::vector<TluVariableInfo*> Variables;
        bool Initialized = false;
    };
    std::vector<TInitializedList> lists;
    int names = 0;
    for (const TNoTerminalNode* list = node->Nodes().First(); list; list = list->Next()) {
        if (list->RuleIndex() == brVarList)
            names += CountOfRule(list, brId);
    }
    for (int i = 0; i < names; ++i)
        PopIdentifier();

    for (const TNoTerminalNode* list = node->Nodes().First(); list; list = list->Next()) {
        if (list->RuleIndex() != brVarList)
            continue;
        const TNoTerminalNode* type = ChildOfRule(list, brArgType);
        const QString typeName = type ? NodeWord(type) : QString();
        TInitializedList declared;
        declared.Initialized = ChildOfRule(list, brExpression) != nullptr;
        for (const TNoTerminalNode* id = list->Nodes().First(); id; id = id->Next()) {
            if (id->RuleIndex() != brId)
                continue;
            TluVariableInfo* variable = m_script.DeclareVariable(NodeWord(id), -1, NodeOffset(id), global, moNone);
            if (!variable)
                continue;
            SetVariableType(*variable, typeName);
            if (isPrivate)
                variable->Visibility = vvPrivate;
            declared.Variables.push_back(variable);
        }
        lists.push_back(std::move(declared));
    }

    for (auto list = lists.rbegin(); list != lists.rend(); ++list) {
        if (!list->Initialized)
            continue;
        const size_t count = list->Variables.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 1 < count)
                Emit(inDuplicate);
            m_script.EmitStoreVariable(*list->Variables[i], true);
        }
    }
}

// --- New ---

// `New Class(arguments)`: the class method Create of the registered class.
void TluBasicCompiler::EnterNewCallCode(TNoTerminalNode* node)
{
    TNoTerminalNode* element = node->Parent();
    const TNoTerminalNode* arguments = ChildOfRule(element, brArgList);
    TElement e;
    e.NameView = TakeIdentifier(e.NameText);
    e.Mode = emValue;
    e.Node = element;
    e.CodeNode = node;
    e.ArgumentCount = arguments ? arguments->Nodes().Count() : 0;
    e.HasArguments = arguments && arguments->EndPos() >= arguments->StartPos();
    e.Start = NodeOffset(element);
    m_context = TElementClass{};
    CheckArgumentLimit(e);

    TluClass* entry = RegisteredClass(e.Name());
    TluMethod* create = entry ? entry->FindClassMethod(QStringLiteral("Create")) : nullptr;
    if (!create) {
        Error(QStringLiteral("Unknown class or create method not found in class: '%1'").arg(e.Name()));
        return;
    }
    m_context = TElementClass{TContextKind::Known, entry, true};
    CompileMethod(e, *create, entry, -1, true);
    m_finishedCandidates.clear();
}

} // namespace velmora
