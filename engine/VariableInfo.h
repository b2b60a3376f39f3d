#pragma once
// TluVariableInfo: a global variable, or an argument or local of a routine,
// as the compiler declared it. TluVariablesInfo keeps them in declaration order.

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluRoutineInfo;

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
    QString TypeDecl;
    TluVariableVisibility Visibility = vvPublic;

    // The routine that declares the variable; null for a global.
    TluRoutineInfo* Routine() const noexcept { return m_routine; }
    // Position in the owning collection.
    int Position() const noexcept { return m_position; }
    // The operand that addresses the variable: a global's position; for a
    // routine variable its position minus the routine's argument count, so
    // arguments are -ArgCount .. -1 and other variables 0, 1, ...
    int VariableIndex() const;

private:
    friend class TluVariablesInfo;
    TluRoutineInfo* m_routine = nullptr;
    int m_position = 0;
};

class TluVariablesInfo {
public:
    explicit TluVariablesInfo(TluRoutineInfo* routine = nullptr) : m_routine(routine) {}
    TluVariablesInfo(const TluVariablesInfo&) = delete;
    TluVariablesInfo& operator=(const TluVariablesInfo&) = delete;

    TluVariableInfo& Add(const QString& name);
    // Case-insensitive; the last declaration of the name wins.
    TluVariableInfo* Find(const QString& name) const;
    int Count() const noexcept { return int(m_items.size()); }
    TluVariableInfo& At(int i) const { return *m_items[size_t(i)]; }
    void Clear() { m_items.clear(); }

private:
    TluRoutineInfo* m_routine;
    std::vector<std::unique_ptr<TluVariableInfo>> m_items;
};

} // namespace velmora
