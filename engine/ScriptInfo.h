#pragma once
// TluScriptInfo: the symbol table a compiler fills for a script: routines,
// global variables, the main routine, the form a form script declares and the
// unit name. The machine finds routines through it, debuggers read and write
// variable values through it and editors build completion lists from it.

#include "engine/RoutineInfo.h"
#include "engine/VariableInfo.h"

#include <QString>
#include <QStringList>

namespace velmora {

class TCodeList;
class TluScript;
class TluClass;

class TluScriptInfo {
public:
    TluScriptInfo() = default;
    TluScriptInfo(const TluScriptInfo&) = delete;
    TluScriptInfo& operator=(const TluScriptInfo&) = delete;

    TluRoutinesInfo Routines{this};
    TluVariablesInfo Globals{nullptr, this};
    QString ScriptClassName;
    QString FormResource;
    bool IsForm = false;
    QString UnitName;
    int CodeSize = 0; // number of instructions after a compile or load; not stored

    // The script that owns the information (none for a free-standing one).
    TluScript* Script() const noexcept { return m_script; }
    void SetScript(TluScript* script) noexcept { m_script = script; }
    // The class entry of that name in the owning scripter's registry; nullptr
    // when there is no registry or no such class.
    TluClass* FindRegisteredClass(const QString& name) const;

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
    TluScript* m_script = nullptr;
};

} // namespace velmora
