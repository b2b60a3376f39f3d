// Program layout and declarations: the global area, routines with their
// parameters and prototypes, variables, constants, units and external routines.
//
// The code image is: the global area (its inGlobalPrepare and constant
// stores), one jump over the routines to the main block, each routine, then
// the main block.
#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "host/rtl/Exceptions.h"
#include "languages/ScriptCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/LanguageScript.h"

namespace velmora {

namespace {

const QString kMainRoutine = QStringLiteral("___MAIN___");

// "stdcall" -> ccStdCall, compared without regard to case.
TluCallingConvention ConventionOf(const QString& word)
{
    const QString lower = word.toLower();
    if (lower == u"stdcall")
        return ccStdCall;
    if (lower == u"safecall")
        return ccSafeCall;
    if (lower == u"cdecl")
        return ccCDecl;
    if (lower == u"pascal")
        return ccPascal;
    return ccRegister;
}


} // namespace

// --- Program layout ---

void TluScriptCompiler::EnterGlobalDecl(TNoTerminalNode* node)
{
    // One slot per variable and per constant of the global sections.
    int cells = 0;
    const TNoTerminalNodes& sections = node->Nodes();
    for (int i = 0; i < sections.Count(); ++i) {
        const TNoTerminalNode* section = sections.Items(i);
        if (section->RuleIndex() == m_roles.ConstDecl) {
            cells += section->Nodes().Count();
        } else {
            for (int j = 0; j < section->Nodes().Count(); ++j)
                cells += CountOfRule(section->Nodes().Items(j), m_roles.Id);
        }
    }
    EmitAt(inGlobalPrepare, NodeOffset(node)).IntArg = cells;
}

void TluScriptCompiler::EnterSubroutine(TNoTerminalNode*)
{
    if (m_mainJumpEmitted)
        return;
    EmitJump(inJump, kMainRoutine);
    m_mainJumpEmitted = true;
}

void TluScriptCompiler::ExitSubroutine(TNoTerminalNode* node)
{
    EndRoutine();
    // The result type's identifier was pushed after the parameters were declared.
    if (ChildOfRule(node, m_roles.Id))
        PopIdentifier();
}

void TluScriptCompiler::EnterMain(TNoTerminalNode* node)
{
    TluScriptInfo& info = m_script.ScriptInfo();
    if (m_script.IsDebugScript() && m_script.DebugContextRoutine()) {
        // A watch script: the main block runs as the routine the debugger
        // prepared, so that routine's variables keep their indexes.
        TluRoutineInfo* routine = m_script.DebugContextRoutine();
        m_script.SetCompilingRoutine(routine);
        m_routineIndex = -1;
        for (int i = 0; i < info.Routines.Count(); ++i) {
            if (&info.Routines.At(i) == routine)
                m_routineIndex = i;
        }
        // The jump over the routines lands here, as on a main routine.
        m_script.DefineLabel(kMainRoutine);
        m_prepare = &EmitAt(inPrepare, NodeOffset(node));
        m_prepare->Text = routine->Name;
        m_routineIsFunction = false;
        return;
    }
    m_identifiers.push_back(TPendingIdentifier{nullptr, kMainRoutine});
    DeclareRoutine(nullptr, true, NodeOffset(node));
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    info.SetMainRoutine(routine);
    m_resultName = ResultName(kMainRoutine, true);
    if (TluVariableInfo* result = m_script.DeclareVariable(m_resultName, -1, -1, false, moNone))
        routine->ResultIndex = result->VariableIndex();
}

void TluScriptCompiler::ExitMain(TNoTerminalNode*)
{
    EndRoutine();
}

// --- Routines ---

void TluScriptCompiler::ExitLabel(TNoTerminalNode* node)
{
    TNoTerminalNode* header = node->Parent(); // <procedure> or <function>
    TNoTerminalNode* subroutine = header->Parent();
    DeclareRoutine(subroutine, header->RuleIndex() == m_roles.Function, NodeOffset(subroutine));
}

void TluScriptCompiler::DeclareRoutine(TNoTerminalNode* subroutine, bool isFunction, int startPos)
{
    const QString name = PopIdentifier();
    const bool prototype =
        subroutine && (ChildOfRule(subroutine, m_roles.External) || ChildOfRule(subroutine, m_roles.Forward));
    TSimplifiedCode* prepare = nullptr;
    if (!prototype) {
        m_script.DefineLabel(name);
        prepare = &EmitAt(inPrepare, startPos);
        prepare->Text = name;
    }

    TluRoutineInfo* forward = nullptr;
    if (TluRoutineInfo* existing = FindRoutine(name)) {
        if (prototype) {
            Error(QStringLiteral("Illegal redeclaration of routine '%1'").arg(name));
        } else if (existing->EntryInstruction) {
            Error(QStringLiteral("Illegal reimplementation of routine '%1'.\r\nUse forward clause for prototyping")
                      .arg(name));
        } else {
            // The prototype steps aside under "#" + name; the implementation takes the name.
            existing->Name = u'#' + name;
            m_routines.remove(pascal::NameKey(name));
            IndexRoutine(existing);
            forward = existing;
        }
    }

    TluScriptInfo& info = m_script.ScriptInfo();
    TluRoutineInfo& routine = info.AddRoutine(name, prepare, isFunction);
    IndexRoutine(&routine);
    routine.Forward = forward;
    if (isFunction && subroutine) {
        if (TNoTerminalNode* resultType = ChildOfRule(subroutine, m_roles.ResultType))
            routine.SetResultTypeDecl(NodeWord(resultType));
    }
    m_routineNode = subroutine;
    m_script.SetCompilingRoutine(&routine);
    m_routineIndex = info.Routines.Count() - 1;
    m_prepare = prepare;
    m_routineIsFunction = isFunction;
}

// The end of a routine with code: the exit label, the result, the size of its frame.
void TluScriptCompiler::EndRoutine()
{
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    if (m_prepare && routine) {
        m_script.DefineLabel(LabelName("@EndSub", m_routineIndex));
        if (m_routineIsFunction) {
            TSimplifiedCode& push = Emit(inPushVar);
            push.IntArg = routine->ResultIndex;
            push.Text = m_resultName;
        }
        m_prepare->IntArg = routine->LocalCount();
        Emit(inRet);
    }
    m_script.SetCompilingRoutine(nullptr);
    m_prepare = nullptr;
    m_routineIndex = -1;
    m_routineIsFunction = false;
    m_routineNode = nullptr;
}

void TluScriptCompiler::ExitInputArgs(TNoTerminalNode* node)
{
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    if (!routine)
        return;
    int argIndex = 0;
    const TNoTerminalNodes& groups = node->Nodes();
    for (int i = 0; i < groups.Count(); ++i) {
        const TNoTerminalNode* group = groups.Items(i);
        const TluModifier modifier = group->RuleIndex() == m_roles.ByRef ? moVar : moNone;
        const TNoTerminalNode* last = group->Nodes().Last();
        const QString typeName = last && last->RuleIndex() == m_roles.ParameterType ? NodeWord(last) : QString();
        for (int j = 0; j < group->Nodes().Count(); ++j) {
            const TNoTerminalNode* varName = group->Nodes().Items(j);
            if (varName->RuleIndex() != m_roles.ParameterName)
                continue;
            PopIdentifier();
            const QString name = NodeWord(varName);
            if (TluVariableInfo* parameter =
                    m_script.DeclareVariable(name, argIndex, NodeOffset(varName), false, modifier))
                SetVariableType(*parameter, typeName);
            ++argIndex;
        }
    }

    if (m_routineIsFunction && m_routineNode) {
        TNoTerminalNode* resultType = ChildOfRule(m_routineNode, m_roles.ResultType);
        m_resultName = ResultName(routine->Name, false);
        if (TluVariableInfo* result = m_script.DeclareVariable(m_resultName, -1, -1, false, moNone)) {
            SetVariableType(*result, resultType ? NodeWord(resultType) : QString());
            routine->ResultIndex = result->VariableIndex();
        }
    }
    if (routine->Forward)
        CheckPrototype(*routine, *routine->Forward);
}

void TluScriptCompiler::CheckPrototype(TluRoutineInfo& routine, TluRoutineInfo& prototype)
{
    const QString message = QStringLiteral("Implementation of routine '%1' differs from previous declaration");
    const int count = routine.Variables.Count();
    if (count != prototype.Variables.Count()) {
        Error(message.arg(routine.Name));
        return;
    }
    for (int i = 0; i < count; ++i) {
        const TluVariableInfo& mine = routine.Variables.At(i);
        const TluVariableInfo& theirs = prototype.Variables.At(i);
        if (mine.VarName.compare(theirs.VarName, Qt::CaseInsensitive) != 0 || mine.ArgIndex != theirs.ArgIndex ||
            mine.Modifier != theirs.Modifier || mine.DeclaredClass() != theirs.DeclaredClass()) {
            ErrorAt(message.arg(routine.Name), mine.DeclarationSourcePos);
            return;
        }
    }
}

// --- Variables and constants ---

void TluScriptCompiler::SetVariableType(TluVariableInfo& variable, const QString& typeName)
{
    // The type text first: the declared class recomputes the system type from
    // it. A compile names few types many times, so each is looked up once.
    variable.TypeDecl = typeName;
    auto known = m_types.constFind(typeName);
    if (known == m_types.constEnd()) {
        TTypeInfo type;
        type.Class = m_script.ScriptInfo().FindRegisteredClass(typeName);
        type.SystemType = TluVariableInfo::SystemTypeOf(typeName, type.Class != nullptr);
        known = m_types.insert(typeName, type);
    }
    if (known->Class)
        variable.SetDeclaredClass(known->Class);
    else
        variable.SystemType = known->SystemType;
}

void TluScriptCompiler::ExitVarDecl(TNoTerminalNode* node)
{
    // The sections before the first routine declare globals; later ones locals.
    const bool global = m_script.CompilingRoutine() == nullptr;
    const TNoTerminalNodes& lists = node->Nodes();
    for (int i = 0; i < lists.Count(); ++i) {
        const TNoTerminalNode* list = lists.Items(i);
        const TNoTerminalNode* last = list->Nodes().Last();
        const QString typeName = last && last->RuleIndex() == m_roles.ParameterType ? NodeWord(last) : QString();
        for (int j = 0; j < list->Nodes().Count(); ++j) {
            const TNoTerminalNode* id = list->Nodes().Items(j);
            if (id->RuleIndex() != m_roles.Id)
                continue;
            PopIdentifier();
            if (TluVariableInfo* variable = m_script.DeclareVariable(NodeWord(id), -1, NodeOffset(id), global, moNone))
                SetVariableType(*variable, typeName);
        }
    }
}

void TluScriptCompiler::ExitConstExpr(TNoTerminalNode* node)
{
    DeclareConstant(node->Nodes().First());
}

void TluScriptCompiler::DeclareConstant(const TNoTerminalNode* nameNode)
{
    // A constant is a variable that its declaring code fills once.
    const bool global = m_script.CompilingRoutine() == nullptr;
    if (TluVariableInfo* constant =
            m_script.DeclareVariable(NodeWord(nameNode), -1, NodeOffset(nameNode), global, moConst))
        m_script.EmitStoreVariable(*constant, true);
}

// --- Units and external routines ---

void TluScriptCompiler::ExitUnits(TNoTerminalNode* node)
{
    // The names were walked last to first, so they come off the stack in source order.
    const bool uses = node->RuleIndex() == m_roles.Uses;
    const TNoTerminalNodes& names = node->Nodes();
    for (int i = 0; i < names.Count(); ++i) {
        const TNoTerminalNode* id = names.Items(i);
        const QString name = PopIdentifier();
        TluUnitLoad load;
        try {
            load = m_host->LoadUnit(m_script, name, uses);
        } catch (const EluCompileError&) {
            throw;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            Error(e.Message());
            continue;
        }
        m_script.AddUsedUnit(TluUsedUnit{name, uses, load.ScriptBased, NodeOffset(id)});
    }
}

void TluScriptCompiler::ExitExternal(TNoTerminalNode* node)
{
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    if (!routine)
        return;
    const TNoTerminalNode* convention = ChildOfRule(node, m_roles.CallingConvention);
    const TNoTerminalNode* fileName = ChildOfRule(node, m_roles.FileName);
    const TNoTerminalNode* entryName = ChildOfRule(node, m_roles.EntryName);
    // An entry name is a word in Pascal and a string literal in Basic.
    QString entry = routine->Name;
    if (entryName) {
        entry = NodeWord(entryName);
        if (entry.startsWith(m_syntax.Lexemes.Quote))
            entry = pascal::DecodeStringLiteral(entryName->TextView(), m_syntax.Lexemes);
    }
    BindExternal(convention ? ConventionOf(NodeWord(convention)) : m_syntax.DefaultCallingConvention,
                 fileName ? pascal::DecodeStringLiteral(fileName->TextView(), m_syntax.Lexemes) : QString(), entry);
}

void TluScriptCompiler::BindExternal(TluCallingConvention convention, const QString& dll, const QString& entry)
{
    TluRoutineInfo* routine = m_script.CompilingRoutine();
    if (!routine)
        return;
    routine->CallingConvention = convention;
    routine->ExternalDll = dll;
    routine->ExternalName = entry;
    try {
        m_host->BindExternal(m_script, *routine);
    } catch (const EluCompileError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        Error(e.Message());
    }
    // Calls reach the routine through its binding; the script routine steps aside.
    const QString name = routine->Name;
    if (FindRoutine(name) == routine)
        m_routines.remove(pascal::NameKey(name));
    routine->Name = u'@' + name;
    IndexRoutine(routine);
}

} // namespace velmora
