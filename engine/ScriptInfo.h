#pragma once
// TluScriptInfo: the symbol table a compiler fills for a script: routines,
// global variables, the main routine and the unit name.

#include "engine/RoutineInfo.h"
#include "engine/VariableInfo.h"

#include <QString>
#include <QStringList>

namespace velmora {

class TCodeList;

class TluScriptInfo {
public:
    TluScriptInfo() = default;
    TluScriptInfo(const TluScriptInfo&) = delete;
    TluScriptInfo& operator=(const TluScriptInfo&) = delete;

    TluRoutinesInfo Routines;
    TluVariablesInfo Globals;
    QString ScriptClassName;
    QString FormResource;
    bool IsForm = false;
    QString UnitName;
    int CodeSize = 0; // number of instructions after a compile or load; not stored

    TluRoutineInfo* MainRoutine() const noexcept { return m_mainRoutine; }
    void SetMainRoutine(TluRoutineInfo* routine) noexcept { m_mainRoutine = routine; }
    QString MainRoutineName() const { return m_mainRoutine ? m_mainRoutine->Name : QString(); }
    // Selects the routine of that name (none when there is no such routine).
    void SetMainRoutineName(const QString& name) { m_mainRoutine = Routines.Find(name); }

    TluRoutineInfo* FindRoutine(const QString& name) const { return Routines.Find(name); }
    // Appends without checking for duplicates; the compilers check.
    TluRoutineInfo& AddRoutine(const QString& name, TSimplifiedCode* entry, bool isFunction);
    void RoutineNames(QStringList& names) const;
    void Clear();
    // After loading code: every inPrepare gives the routine its Text names (added when
    // missing) that instruction as entry; the code size becomes the instruction count.
    void RebuildEntries(const TCodeList& code);

private:
    TluRoutineInfo* m_mainRoutine = nullptr;
};

} // namespace velmora
