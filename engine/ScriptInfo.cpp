#include "engine/ScriptInfo.h"

#include "engine/ClassesRegistry.h"
#include "engine/CodeList.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"

namespace velmora {

TluClass* TluScriptInfo::FindRegisteredClass(const QString& name) const
{
    if (!m_script || name.isEmpty())
        return nullptr;
    auto* registry = dynamic_cast<TluClassRegistry*>(&m_script->Owner().HostBridge());
    return registry ? registry->Classes().FindClass(name) : nullptr;
}

TluRoutineInfo& TluScriptInfo::AddRoutine(const QString& name, TSimplifiedCode* entry, bool isFunction)
{
    TluRoutineInfo& routine = Routines.Add(name);
    routine.EntryInstruction = entry;
    routine.IsFunction = isFunction;
    return routine;
}

void TluScriptInfo::RoutineNames(QStringList& names) const
{
    names.clear();
    for (int i = 0; i < Routines.Count(); ++i)
        names.append(Routines.At(i).Name);
}

void TluScriptInfo::Clear()
{
    m_mainRoutine = nullptr;
    Routines.Clear();
    Globals.Clear();
    ScriptClassName.clear();
    FormResource.clear();
    IsForm = false;
    UnitName.clear();
}

void TluScriptInfo::RebuildEntries(const TCodeList& code)
{
    for (TSimplifiedCode* ins = code.First(); ins; ins = ins->Next) {
        if (ins->Inst != inPrepare)
            continue;
        TluRoutineInfo* routine = FindRoutine(ins->Text);
        if (!routine)
            routine = &Routines.Add(ins->Text);
        routine->EntryInstruction = ins;
    }
    CodeSize = code.Count();
}

} // namespace velmora
