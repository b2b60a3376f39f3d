/*
 * Maps a declared variable to its live storage and back. VariableIndex turns the collection
 * position into the machine operand, and Cell finds the cell in the script's current machine. For
 * a routine's variable, Cell first checks that the machine's running routine has the declaring
 * routine's name, then addresses frame base plus index plus one. Value and SetValue read and write
 * through that cell. TluVariablesInfo hands out positions in Add order and gives every variable it
 * creates its routine and script information, which SetInfo can later replace for all of them.
 */
#include "engine/VariableInfo.h"

#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/Instruction.h"
#include "engine/RoutineInfo.h"
#include "engine/Script.h"
#include "engine/ScriptInfo.h"
#include "engine/VirtualMachine.h"

#include <QHash>

namespace velmora {

// Example: a routine with ArgCount 2 whose two arguments are added before a local gives positions
// 0, 1 and 2, so the indices are -2, -1 and 0.
int TluVariableInfo::VariableIndex() const
{
    // A variable with no routine is addressed as a global even when Global is false.
    if (Global || !m_routine)
        return m_position;
    return m_position - m_routine->ArgCount;
}

QString TluVariableInfo::DeclaredClassName() const
{
    // Without a declared class entry the name is an empty QString.
    return m_declaredClass ? m_declaredClass->Name : QString();
}

void TluVariableInfo::SetDeclaredClassName(const QString& name)
{
    // Without script information no lookup is made, so the declared class is cleared.
    SetDeclaredClass(m_info ? m_info->FindRegisteredClass(name) : nullptr);
}

void TluVariableInfo::SetDeclaredClass(TluClass* entry)
{
    m_declaredClass = entry;
    // SystemType is recomputed only here, so a later change to TypeDecl leaves it stale until the
    // class is set again.
    SystemType = SystemTypeOf(TypeDecl, entry != nullptr);
}

int TluVariableInfo::SystemTypeOf(const QString& typeName, bool hasClass)
{
    // Built once on first use; every key is lower-case to match the normalized lookup below.
    static const QHash<QString, int> codes = {
        {QStringLiteral("integer"), 0},      {QStringLiteral("boolean"), 1},    {QStringLiteral("char"), 2},
        {QStringLiteral("extended"), 3},     {QStringLiteral("shortstring"), 4}, {QStringLiteral("pointer"), 5},
        {QStringLiteral("pchar"), 10},       {QStringLiteral("pansichar"), 6},  {QStringLiteral("tobject"), 7},
        {QStringLiteral("class"), 8},        {QStringLiteral("widechar"), 9},   {QStringLiteral("pwidechar"), 10},
        {QStringLiteral("ansistring"), 11},  {QStringLiteral("currency"), 12},  {QStringLiteral("variant"), 13},
        {QStringLiteral("interface"), 14},   {QStringLiteral("widestring"), 15}, {QStringLiteral("int64"), 16},
        {QStringLiteral("longint"), 100},    {QStringLiteral("cardinal"), 200}, {QStringLiteral("longword"), 300},
        {QStringLiteral("single"), 400},     {QStringLiteral("byte"), 502},     {QStringLiteral("shortint"), 602},
        {QStringLiteral("word"), 709},       {QStringLiteral("smallint"), 809}, {QStringLiteral("string"), 17},
        {QStringLiteral("double"), 912},     {QStringLiteral("real"), 1012},    {QStringLiteral("tdatetime"), 1112},
        {QStringLiteral("comp"), 1212},
    };
    // Surrounding blanks and letter case are ignored, so " Integer " finds the same entry as
    // "integer".
    const auto it = codes.constFind(typeName.trimmed().toLower());
    if (it != codes.constEnd())
        return it.value();
    // A name missing from the table gets 7 only when a class entry was found for the variable;
    // otherwise it gets -1.
    return hasClass ? 7 : -1;
}

// The cell that holds the variable in the script's current machine; nullptr
// for a global when there is no machine to read.
Variant* TluVariableInfo::Cell(bool writing) const
{
    // Without script information or a script there is no machine, so the caller gets no cell.
    TluScript* script = m_info ? m_info->Script() : nullptr;
    if (!script)
        return nullptr;
    TluVirtualMachine& machine = script->CurrentMachine();
    if (Global || !m_routine) {
        // Touching a global may run the script's initialization first; InitializeGlobals returns
        // at once when that is already done or a routine is current.
        machine.InitializeGlobals();
        // Cells are counted from 1, so global position 0 lives in cell 1.
        return &machine.Cell(VariableIndex() + 1);
    }
    // Outside a running routine a routine variable has no frame to live in, so any access raises.
    const TSimplifiedCode* running = machine.CurrentRoutine();
    if (!running) {
        throw EluScriptInfoError(QStringLiteral("Variable '%1' is only available while routine '%2' is running")
                                     .arg(VarName, m_routine->Name));
    }
    // The running routine is matched against the declaring one by name, case-insensitively. The
    // read message also names the declaring routine, while the write message does not.
    if (running->Text.compare(m_routine->Name, Qt::CaseInsensitive) != 0) {
        if (writing)
            throw EluScriptInfoError(QStringLiteral("Variable '%1' is not available during execution of routine '%2'")
                                         .arg(VarName, running->Text));
        throw EluScriptInfoError(
            QStringLiteral("Variable '%1' of routine '%2' is not available during execution of routine '%3'")
                .arg(VarName, m_routine->Name, running->Text));
    }
    // Example: with frame base 10, the first of two arguments (index -2) is cell 9 and local index
    // 0 is cell 11.
    return &machine.Cell(machine.FrameBase() + VariableIndex() + 1);
}

Variant TluVariableInfo::Value() const
{
    const Variant* cell = Cell(false);
    // DerefAll follows references, so a var argument reads the caller's value; without a cell the
    // result is an empty Variant.
    return cell ? cell->DerefAll() : Variant();
}

void TluVariableInfo::SetValue(const Variant& value)
{
    Variant* cell = Cell(true);
    // Without a cell the write is dropped without an error.
    if (!cell)
        return;
    // A var argument holds a reference to the caller's variable: write through it.
    Variant& target = cell->IsByRef() ? *cell->RefTarget() : *cell;
    target = value;
}

TluVariableInfo& TluVariablesInfo::Add(const QString& name)
{
    auto variable = std::make_unique<TluVariableInfo>();
    variable->VarName = name;
    variable->m_routine = m_routine;
    variable->m_info = m_info;
    // The position is the count before insertion, so positions run 0, 1, 2 in Add order and start
    // again at 0 after Clear.
    variable->m_position = int(m_items.size());
    m_items.push_back(std::move(variable));
    return *m_items.back();
}

TluVariableInfo* TluVariablesInfo::Find(const QString& name) const
{
    // Searching from the end lets a later declaration of a name shadow an earlier one.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        if ((*it)->VarName.compare(name, Qt::CaseInsensitive) == 0)
            return it->get();
    }
    return nullptr;
}

void TluVariablesInfo::SetInfo(TluScriptInfo* info)
{
    // Existing variables are updated as well, so every item keeps pointing at the same script
    // information as its collection.
    m_info = info;
    for (auto& variable : m_items)
        variable->m_info = info;
}

} // namespace velmora
