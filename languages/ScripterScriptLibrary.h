#pragma once
// TluScriptBasedLibrary: a script unit seen as a library. Its public routines
// become methods and its public global variables properties of a class named
// "TluScriptBasedLibrary" + unit name, so other scripts call them like the
// functions of any library. A call runs the routine in the unit's own machine
// and copies var arguments back to the caller.

#include "languages/ScripterLibrary.h"

#include <QString>

namespace velmora {

class TluScript;

class TluScriptBasedLibrary : public TluScripterLibrary {
public:
    using inherited = TluScripterLibrary;
    static TClass StaticClass();
    // Each unit has a class of its own (see UnitClass).
    TClass ClassType() const override { return m_unitClass; }

    TluScriptBasedLibrary(TluCustomScripter* scripter, TluScript& script, const QString& unitName);
    ~TluScriptBasedLibrary() override;

    TluScript& Script() const noexcept { return *m_script; }
    const QString& UnitName() const noexcept { return m_unitName; }

    // Defines the unit's class in the registry and links it to the script:
    // every public routine but the main block becomes a method, every public
    // global variable a readable and writable property. Run again after the
    // unit is recompiled.
    void Init() override;
    QString LibraryName() const override { return m_unitName; }

    // The class of a unit's library: "TluScriptBasedLibrary" + unit name,
    // derived from TluScriptBasedLibrary; one per unit name (without regard
    // to case) for the life of the process.
    static TClass UnitClass(const QString& unitName);
    static QString UnitClassName(const QString& unitName);

private:
    void DefineRoutines(TluClass& entry);
    void DefineGlobals(TluClass& entry);

    TluScript* m_script;
    QString m_unitName;
    TClass m_unitClass;
};

} // namespace velmora
