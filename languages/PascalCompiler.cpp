// TluPascalCompiler: set-up of the parser, the compile run with its error
// handling, and the helpers every handler uses.
#include "languages/PascalCompiler.h"

#include "engine/ClassesRegistry.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "host/rtl/Exceptions.h"
#include "languages/PascalGrammar.h"
#include "languages/PascalLexemes.h"
#include "languages/PascalRules.h"
#include "languages/PascalScript.h"

#include <new>

namespace velmora {

TluPascalCompiler::TluPascalCompiler(TluPascalScript& script) : m_script(script)
{
    m_parser.SetGrammarText(QString::fromLatin1(PascalSyntaxGrammar));
    m_parser.SetQuoteChar(u'\'');
    m_parser.Comments().Clear();
    m_parser.Comments().Add(QStringLiteral("{"), QStringLiteral("}"));
    m_parser.Comments().Add(QStringLiteral("(*"), QStringLiteral("*)"));
    m_parser.Comments().Add(QStringLiteral("//"), QStringLiteral("\r"));
    m_parser.OnComment = [this](TluSyntaxParser&, int startPos, int endPos) { HandleComment(startPos, endPos); };
    AttachHandlers();
}

TluPascalCompiler::~TluPascalCompiler() = default;

template <void (TluPascalCompiler::*Handler)(TNoTerminalNode*)>
void TluPascalCompiler::OnEnter(int rule)
{
    m_parser.NoTerminals()[rule].OnEnter = [this](TNoTerminalNode* node) { (this->*Handler)(node); };
    m_walkHandlers.Enter[std::size_t(rule)] = [](void* self, TNoTerminalNode* node) {
        (static_cast<TluPascalCompiler*>(self)->*Handler)(node);
    };
}

template <void (TluPascalCompiler::*Handler)(TNoTerminalNode*)>
void TluPascalCompiler::OnExit(int rule)
{
    m_parser.NoTerminals()[rule].OnExit = [this](TNoTerminalNode* node) { (this->*Handler)(node); };
    m_walkHandlers.Exit[std::size_t(rule)] = [](void* self, TNoTerminalNode* node) {
        (static_cast<TluPascalCompiler*>(self)->*Handler)(node);
    };
}

void TluPascalCompiler::AttachHandlers()
{
    using C = TluPascalCompiler;
    m_walkHandlers.Context = this;
    m_walkHandlers.Enter.assign(PascalRuleCount, nullptr);
    m_walkHandlers.Exit.assign(PascalRuleCount, nullptr);
    // Program layout and declarations.
    OnEnter<&C::EnterGlobalDecl>(prGlobalDecl);
    OnEnter<&C::EnterMain>(prMain);
    OnExit<&C::ExitMain>(prMain);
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
    OnExit<&C::ExitForControl>(prForControl);
    OnExit<&C::ExitForControl>(prForDowntoControl);
    OnEnter<&C::EnterWhile>(prWhile);
    OnExit<&C::ExitWhile>(prWhile);
    OnEnter<&C::EnterWhileControl>(prWhileControl);
    OnExit<&C::ExitWhileControl>(prWhileControl);
    OnEnter<&C::EnterRepeat>(prRepeat);
    OnEnter<&C::EnterUntil>(prUntil);
    OnExit<&C::ExitUntil>(prUntil);
    OnEnter<&C::EnterIf>(prIf);
    OnExit<&C::ExitIf>(prIf);
    OnEnter<&C::EnterThen>(prThen);
    OnExit<&C::ExitThen>(prThen);
    OnEnter<&C::EnterElse>(prElse);
    OnEnter<&C::EnterTry>(prTry);
    OnExit<&C::ExitTryStatements>(prTryStatements);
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
    m_parser.NoTerminals()[prId].OnValidate = &TluPascalCompiler::ValidateIdentifier;
}

void TluPascalCompiler::ResetState()
{
    m_host = &m_script.CompilerHost();
    m_registry = dynamic_cast<TluClassRegistry*>(&m_script.Owner().HostBridge());
    m_shortBooleanEval = m_host->ShortBooleanEval();
    m_mainJumpEmitted = false;
    const int base = m_script.TempNameBase();
    m_forCounter = m_whileCounter = m_repeatCounter = m_ifCounter = m_caseCounter = base;
    m_for = m_while = m_repeat = m_if = m_case = base;
    m_caseBranchDepth = 0;
    m_operatorNumber = base;
    m_withCounter = base;
    m_loopKind = lkNone;
    m_routineIndex = -1;
    m_prepare = nullptr;
    m_context = TElementClass{};
    m_identifiers.clear();
    m_operators.clear();
    m_candidates.clear();
    m_finishedCandidates.clear();
    m_savedArguments.clear();
    m_savedIndexing.clear();
    m_savedConstructs.clear();
    m_forLoops.clear();
    m_tries.clear();
    m_withVariables.clear();
    m_routines.clear();
    // A debug script calls the routines of the script it runs in: their
    // copies are in its information before the compile starts.
    if (m_script.IsDebugScript()) {
        const TluRoutinesInfo& routines = m_script.ScriptInfo().Routines;
        for (int i = 0; i < routines.Count(); ++i)
            IndexRoutine(&routines.At(i));
    }
    m_types.clear();
    m_directivesSeen.clear();
}

void TluPascalCompiler::CompileScript(TluScript&)
{
    ResetState();
    if (m_inputStale) {
        m_parser.SetInput(m_script.SourceLines());
        m_inputStale = false;
    }

    TParseResult result;
    try {
        m_parser.Parse(result);
    } catch (const EluCompileError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // A fault found while matching (such as nesting beyond the parser's limit).
        m_script.CompileError(e.Message(), std::max(result.FarthestPosition - 1, 0));
        return;
    }
    if (result.State != msComplete) {
        // In an info-only compile the error is ignored and the part that parsed is walked.
        m_script.CompileError(QStringLiteral("Syntax error"), std::max(result.FarthestPosition - 1, 0));
    }
    WalkTree();
}

void TluPascalCompiler::WalkTree()
{
    // Compile errors stop the walk as they are; any other failure of a handler
    // becomes a compile error at the node being compiled.
    try {
        m_parser.WalkTree(m_walkHandlers);
    } catch (const EluCompileError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const EluScripterFatal&) {
        throw;
    } catch (const Exception& e) {
        m_script.CompileError(e.Message(), m_parser.Position());
    } catch (const std::bad_alloc&) {
        m_script.CompileError(QStringLiteral("Out of memory"), m_parser.Position());
    }
}

// --- Emitting helpers ---

TSimplifiedCode& TluPascalCompiler::Emit(TInstruction inst)
{
    TSimplifiedCode& ins = m_script.AppendInstruction(inst);
    ins.SourcePos = m_parser.Position();
    return ins;
}

TSimplifiedCode& TluPascalCompiler::EmitAt(TInstruction inst, int sourcePos)
{
    TSimplifiedCode& ins = m_script.AppendInstruction(inst);
    ins.SourcePos = sourcePos;
    return ins;
}

TSimplifiedCode& TluPascalCompiler::EmitJump(TInstruction inst, const QString& label)
{
    TSimplifiedCode& ins = Emit(inst);
    ins.IntArg = m_script.ReferenceLabel(label);
    return ins;
}

void TluPascalCompiler::Error(const QString& message)
{
    m_script.CompileError(message, m_parser.Position());
}

void TluPascalCompiler::ErrorAt(const QString& message, int sourcePos)
{
    m_script.CompileError(message, std::max(sourcePos, 0));
}

QStringView TluPascalCompiler::TakeIdentifier(QString& storage)
{
    if (m_identifiers.empty()) {
        // Raises the script's error for popping an empty identifier list.
        storage = m_script.PopStack(stIdentifierList).ToString();
        return storage;
    }
    TPendingIdentifier identifier = std::move(m_identifiers.back());
    m_identifiers.pop_back();
    if (!identifier.Node) {
        storage = std::move(identifier.Text);
        return storage;
    }
    return NodeWordView(identifier.Node, storage);
}

QString TluPascalCompiler::PopIdentifier()
{
    QString storage;
    const QStringView word = TakeIdentifier(storage);
    return storage.isNull() ? word.toString() : storage;
}

TNoTerminalNode* TluPascalCompiler::ChildOfRule(const TNoTerminalNode* node, int rule)
{
    for (TNoTerminalNode* child = node->Nodes().First(); child; child = child->Next()) {
        if (child->RuleIndex() == rule)
            return child;
    }
    return nullptr;
}

QString TluPascalCompiler::NodeWord(const TNoTerminalNode* node)
{
    return pascal::WordText(node->TextView());
}

QStringView TluPascalCompiler::NodeWordView(const TNoTerminalNode* node, QString& storage)
{
    const QStringView text = node->TextView();
    if (pascal::IsPlainWord(text))
        return text;
    storage = pascal::TokenText(text);
    return storage;
}

namespace {

// The last variable of the name, as the script information finds it.
TluVariableInfo* FindLast(const TluVariablesInfo& variables, QStringView name)
{
    for (int i = variables.Count() - 1; i >= 0; --i) {
        TluVariableInfo& variable = variables.At(i);
        if (pascal::SameName(variable.VarName, name))
            return &variable;
    }
    return nullptr;
}

} // namespace

TluVariableInfo* TluPascalCompiler::LookupVariable(QStringView name) const
{
    if (TluRoutineInfo* routine = m_script.CompilingRoutine()) {
        if (TluVariableInfo* variable = FindLast(routine->Variables, name))
            return variable;
    }
    return FindLast(m_script.ScriptInfo().Globals, name);
}

TluRoutineInfo* TluPascalCompiler::FindRoutine(QStringView name) const
{
    return m_routines.value(pascal::NameKey(name), nullptr);
}

void TluPascalCompiler::IndexRoutine(TluRoutineInfo* routine)
{
    const QString key = pascal::NameKey(routine->Name);
    if (!m_routines.contains(key))
        m_routines.insert(key, routine);
}

TluClass* TluPascalCompiler::RegisteredClass(const QString& name) const
{
    return m_registry ? m_registry->Classes().FindClass(name) : nullptr;
}

TluClass* TluPascalCompiler::ClassEntry(const TMetaClass* hostClass) const
{
    if (!m_registry || !hostClass)
        return nullptr;
    if (TluClass* entry = m_registry->Classes().FindByClass(hostClass))
        return entry;
    return &m_registry->Classes().ClassByType(hostClass);
}

} // namespace velmora
