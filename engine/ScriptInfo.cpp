/*
 * Implements the script symbol table's operations: finding host classes through the owner's host
 * bridge when that bridge is a class registry, adding and listing routines, resetting the table,
 * and binding routine entries again after compiled code is loaded.
 */
#include "engine/ScriptInfo.h"

#include "engine/ClassesRegistry.h"
#include "engine/CodeList.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"

#include <QHash>

namespace velmora {

TluClass* TluScriptInfo::FindRegisteredClass(const QString& name) const
{
    if (!m_script || name.isEmpty())
        return nullptr;
    // Only a host bridge that is also a TluClassRegistry gives classes; with any other bridge the
    // cast yields nullptr and no class is found.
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
    // CodeSize and the owning script are left as they were.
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
    // The first routine of each name, as FindRoutine finds it, looked up once:
    // a unit of a thousand routines would otherwise compare names a million times.
    QHash<QString, TluRoutineInfo*> byName;
    // QHash::insert replaces the entry of an equal key, so walking from the last routine to the
    // first leaves the first routine of each case-folded name in the map.
    for (int i = Routines.Count() - 1; i >= 0; --i)
        byName.insert(Routines.At(i).Name.toCaseFolded(), &Routines.At(i));
    for (TSimplifiedCode* ins = code.First(); ins; ins = ins->Next) {
        if (ins->Inst != inPrepare)
            continue;
        const QString key = ins->Text.toCaseFolded();
        TluRoutineInfo* routine = byName.value(key, nullptr);
        // A routine missing from the table is added and mapped, so later inPrepare records of the
        // same name reach it; when two records share a name, the later one ends as the entry.
        if (!routine) {
            routine = &Routines.Add(ins->Text);
            byName.insert(key, routine);
        }
        routine->EntryInstruction = ins;
    }
    CodeSize = code.Count();
}

} // namespace velmora
