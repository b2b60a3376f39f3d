#pragma once
// TluVariableInfo: a global variable, or an argument or local of a routine,
// as the compiler declared it. TluVariablesInfo keeps them in declaration order.
//
// Debuggers and host code read and write a variable's value through it while
// the script runs: globals at any time, a routine's variables only while that
// routine is the machine's running activation.

#include "host/rtl/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluRoutineInfo;
class TluScriptInfo;
class TluClass;

// moVar = 2 is also the by-reference mark of host argument definitions.
enum TluModifier : uint8_t { moNone = 0, moConst = 1, moVar = 2 };
enum TluVariableVisibility : uint8_t { vvPublic, vvPrivate };

class TluVariableInfo {
public:
    QString VarName;
    int DeclarationSourcePos = 0;
    int ArgIndex = -1; // position among the arguments; -1 for other variables
    TluModifier Modifier = moNone;
    bool Global = false;
    QString TypeDecl; // the declared type as written
    int SystemType = -1;
    TluVariableVisibility Visibility = vvPublic;

    // The routine that declares the variable; null for a global.
    TluRoutineInfo* Routine() const noexcept { return m_routine; }
    // The script information the variable belongs to.
    TluScriptInfo* Info() const noexcept { return m_info; }
    // Position in the owning collection.
    int Position() const noexcept { return m_position; }
    // The operand that addresses the variable: a global's position; for a
    // routine variable its position minus the routine's argument count, so
    // arguments are -ArgCount .. -1 and other variables 0, 1, ...
    int VariableIndex() const;

    // The declared class entry and its name. Writing the name looks the class
    // up in the scripter's registry (none when it is not registered) and
    // recomputes SystemType from TypeDecl.
    TluClass* DeclaredClass() const noexcept { return m_declaredClass; }
    QString DeclaredClassName() const;
    void SetDeclaredClassName(const QString& name);
    void SetDeclaredClass(TluClass* entry);

    // The system type code of a type name: the code of the built-in types,
    // else 7 when a class entry is declared, else -1.
    static int SystemTypeOf(const QString& typeName, bool hasClass);

    // The variable's value in the script's current machine. A global is read
    // after the globals were initialized (Empty without a machine); a routine
    // variable only while its routine is the running activation, otherwise
    // EluScriptInfoError. A var argument is read and written through its reference.
    Variant Value() const;
    void SetValue(const Variant& value);

private:
    friend class TluVariablesInfo;
    Variant* Cell(bool writing) const;

    TluRoutineInfo* m_routine = nullptr;
    TluScriptInfo* m_info = nullptr;
    TluClass* m_declaredClass = nullptr;
    int m_position = 0;
};

class TluVariablesInfo {
public:
    explicit TluVariablesInfo(TluRoutineInfo* routine = nullptr, TluScriptInfo* info = nullptr)
        : m_routine(routine), m_info(info)
    {
    }
    TluVariablesInfo(const TluVariablesInfo&) = delete;
    TluVariablesInfo& operator=(const TluVariablesInfo&) = delete;

    TluVariableInfo& Add(const QString& name);
    // Case-insensitive; the last declaration of the name wins.
    TluVariableInfo* Find(const QString& name) const;
    int Count() const noexcept { return int(m_items.size()); }
    TluVariableInfo& At(int i) const { return *m_items[size_t(i)]; }
    void Clear() { m_items.clear(); }
    void SetInfo(TluScriptInfo* info);

private:
    TluRoutineInfo* m_routine;
    TluScriptInfo* m_info;
    std::vector<std::unique_ptr<TluVariableInfo>> m_items;
};

} // namespace velmora
