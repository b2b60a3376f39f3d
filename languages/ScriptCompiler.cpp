// TluScriptCompiler: set-up of the parser, the compile run with its error
// handling, and the helpers every handler uses.
#include "languages/ScriptCompiler.h"

#include "engine/ClassesRegistry.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "host/rtl/Exceptions.h"
#include "languages/LanguageScript.h"
#include "languages/PascalLexemes.h"

#include <new>

namespace velmora {

// Loads the grammar into the parser and sends each comment the parser reports to HandleComment.
// The walk's enter and exit tables get one slot per rule, all null until OnEnter or OnExit fills
// them.
TluScriptCompiler::TluScriptCompiler(TluLanguageScript& script, const TluLanguageSyntax& syntax)
    : m_script(script), m_syntax(syntax), m_roles(syntax.Roles)
{
    SetUpLanguageParser(m_parser, syntax);
    m_parser.OnComment = [this](TluSyntaxParser&, int startPos, int endPos) { HandleComment(startPos, endPos); };
    // The walk passes Context back as the `self` of WalkHandler, which casts it to
    // TluScriptCompiler and then down to the handler's class. Storing the base-class pointer keeps
    // that pair of casts consistent for handlers of a derived compiler.
    m_walkHandlers.Context = static_cast<TluScriptCompiler*>(this);
    m_walkHandlers.Enter.assign(std::size_t(syntax.RuleCount), nullptr);
    m_walkHandlers.Exit.assign(std::size_t(syntax.RuleCount), nullptr);
}

TluScriptCompiler::~TluScriptCompiler() = default;

void TluScriptCompiler::ResetState()
{
    m_host = &m_script.CompilerHost();
    // Null when the owner's host bridge is not a class registry. RegisteredClass and ClassEntry
    // then return null instead of searching.
    m_registry = dynamic_cast<TluClassRegistry*>(&m_script.Owner().HostBridge());
    m_shortBooleanEval = m_host->ShortBooleanEval();
    m_mainJumpEmitted = false;
    const int base = m_script.TempNameBase();
    // Construct counters and current numbers start at the script's base, so the numbered names of
    // this compile begin there, not at zero.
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
    // Runs after the shared state is reset, so the language's reset sees the fresh host and
    // registry.
    ResetLanguageState();
}

void TluScriptCompiler::CompileScript(TluScript&)
{
    ResetState();
    // Starts true and is set again by SourceChanged, so the parser gets the source lines only
    // after they change. Otherwise it reparses the input it already holds.
    if (m_inputStale) {
        m_parser.SetInput(m_script.SourceLines());
        m_inputStale = false;
    }

    TParseResult result;
    try {
        m_parser.Parse(result);
    } catch (const EluCompileError&) {
        // Compile errors and aborts pass through untouched. Any other exception is reported below
        // at the farthest parsed offset, and no walk runs.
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

void TluScriptCompiler::WalkTree()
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
        // An allocation failure inside a handler is also reported at the node being compiled
        // rather than escaping the compile.
        m_script.CompileError(QStringLiteral("Out of memory"), m_parser.Position());
    }
}

// --- Emitting helpers ---

TSimplifiedCode& TluScriptCompiler::Emit(TInstruction inst)
{
    TSimplifiedCode& ins = m_script.AppendInstruction(inst);
    // Stamps the parser's current position, which during the walk is the node whose handler is
    // running. Use EmitAt when the instruction belongs to another place.
    ins.SourcePos = m_parser.Position();
    return ins;
}

TSimplifiedCode& TluScriptCompiler::EmitAt(TInstruction inst, int sourcePos)
{
    TSimplifiedCode& ins = m_script.AppendInstruction(inst);
    ins.SourcePos = sourcePos;
    return ins;
}

TSimplifiedCode& TluScriptCompiler::EmitJump(TInstruction inst, const QString& label)
{
    TSimplifiedCode& ins = Emit(inst);
    // The script's label table turns the name into the integer argument of the jump.
    ins.IntArg = m_script.ReferenceLabel(label);
    return ins;
}

void TluScriptCompiler::Error(const QString& message)
{
    m_script.CompileError(message, m_parser.Position());
}

void TluScriptCompiler::ErrorAt(const QString& message, int sourcePos)
{
    // Clamps negative offsets: NodeOffset of a node starting at 0 gives -1, reported as 0.
    m_script.CompileError(message, std::max(sourcePos, 0));
}

QStringView TluScriptCompiler::TakeIdentifier(QString& storage)
{
    if (m_identifiers.empty()) {
        // Raises the script's error for popping an empty identifier list.
        storage = m_script.PopStack(stIdentifierList).ToString();
        return storage;
    }
    // Identifiers are taken newest first. A node entry's word is read only here, and a text entry
    // is moved into `storage`.
    TPendingIdentifier identifier = std::move(m_identifiers.back());
    m_identifiers.pop_back();
    if (!identifier.Node) {
        storage = std::move(identifier.Text);
        return storage;
    }
    return NodeWordView(identifier.Node, storage);
}

QString TluScriptCompiler::PopIdentifier()
{
    QString storage;
    const QStringView word = TakeIdentifier(storage);
    // A null `storage` means the view points into the parsed text, so the word is copied.
    // Otherwise `storage` already holds it.
    return storage.isNull() ? word.toString() : storage;
}

int TluScriptCompiler::CountOfRule(const TNoTerminalNode* node, int rule)
{
    int count = 0;
    // Looks at direct children only, not deeper descendants.
    for (const TNoTerminalNode* child = node->Nodes().First(); child; child = child->Next()) {
        if (child->RuleIndex() == rule)
            ++count;
    }
    return count;
}

TNoTerminalNode* TluScriptCompiler::ChildOfRule(const TNoTerminalNode* node, int rule)
{
    // A negative rule returns null without scanning the children.
    if (rule < 0)
        return nullptr;
    for (TNoTerminalNode* child = node->Nodes().First(); child; child = child->Next()) {
        if (child->RuleIndex() == rule)
            return child;
    }
    return nullptr;
}

QString TluScriptCompiler::NodeWord(const TNoTerminalNode* node) const
{
    return pascal::WordText(node->TextView(), m_syntax.Lexemes);
}

QStringView TluScriptCompiler::NodeWordView(const TNoTerminalNode* node, QString& storage) const
{
    const QStringView text = node->TextView();
    // A plain word is returned as a view with no copy. Any other token is rebuilt into `storage`
    // through the lexeme table.
    if (pascal::IsPlainWord(text))
        return text;
    storage = pascal::TokenText(text, m_syntax.Lexemes);
    return storage;
}

namespace {

// The last variable of the name, as the script information finds it.
TluVariableInfo* FindLast(const TluVariablesInfo& variables, QStringView name)
{
    // Scanning from the end lets the later of two same-named variables win. Names are compared
    // with pascal::SameName.
    for (int i = variables.Count() - 1; i >= 0; --i) {
        TluVariableInfo& variable = variables.At(i);
        if (pascal::SameName(variable.VarName, name))
            return &variable;
    }
    return nullptr;
}

} // namespace

TluVariableInfo* TluScriptCompiler::LookupVariable(QStringView name) const
{
    // The compiling routine's variables are searched first, so a local hides a global of the same
    // name.
    if (TluRoutineInfo* routine = m_script.CompilingRoutine()) {
        if (TluVariableInfo* variable = FindLast(routine->Variables, name))
            return variable;
    }
    return FindLast(m_script.ScriptInfo().Globals, name);
}

TluRoutineInfo* TluScriptCompiler::FindRoutine(QStringView name) const
{
    return m_routines.value(pascal::NameKey(name), nullptr);
}

void TluScriptCompiler::IndexRoutine(TluRoutineInfo* routine)
{
    const QString key = pascal::NameKey(routine->Name);
    // Only the first routine of a folded name is kept. For a debug script, the copies indexed in
    // ResetState win over any routine of that name indexed later.
    if (!m_routines.contains(key))
        m_routines.insert(key, routine);
}

TluClass* TluScriptCompiler::RegisteredClass(const QString& name) const
{
    return m_registry ? m_registry->Classes().FindClass(name) : nullptr;
}

TluClass* TluScriptCompiler::ClassEntry(const TMetaClass* hostClass) const
{
    if (!m_registry || !hostClass)
        return nullptr;
    if (TluClass* entry = m_registry->Classes().FindByClass(hostClass))
        return entry;
    // With no entry found for the host class, ClassByType's entry for it is returned.
    return &m_registry->Classes().ClassByType(hostClass);
}

} // namespace velmora
