/*
 * Turns a compiled script unit into a library that other scripts can use. Each unit name gets a
 * metaclass of its own, made once and kept for the life of the process. Init defines, on the
 * library's registry class, one method per public routine and one readable and writable property
 * per public global. Each definition captures a weak reference to the library and calls helpers
 * that find the unit's script, initialise its globals when needed, and run the routine or access
 * the variable in the unit's own machine. Var arguments are passed as copies and written back
 * after the call.
 */
#include "languages/ScripterScriptLibrary.h"

#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/ClassesRegistry.h"
#include "engine/HostArgs.h"
#include "engine/MachineInterface.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Rtti.h"
#include "languages/Scripter.h"

#include <QByteArray>
#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// The main block is also matched by this name, without regard to case, besides the MainRoutine
// pointer, so it is never exported as a method.
const QString kMainRoutine = QStringLiteral("___MAIN___");

// Metaclasses live for the whole process; so do the names they were made from.
struct UnitClassStore {
    // Keyed by the case-folded unit name. Each QByteArray sits on the heap, so the name bytes
    // behind the constData given to a metaclass stay in place as the vector grows.
    QHash<QString, TMetaClass*> byName;
    std::vector<std::unique_ptr<QByteArray>> names;
};

UnitClassStore& UnitClasses()
{
    static UnitClassStore* store = new UnitClassStore(); // never destroyed, like every metaclass
    return *store;
}

std::vector<int> VarPositions(const TluRoutineInfo& routine)
{
    std::vector<int> positions;
    // Only the first 31 arguments can be marked var, since the mask is tested with 1 << i. With
    // ArgCount 3 and mask 0b101 the positions are 0 and 2.
    for (int i = 0; i < routine.ArgCount && i < 31; ++i) {
        if (routine.ByRefArgMask & (1 << i))
            positions.push_back(i);
    }
    return positions;
}

// The library's script with its globals ready to be read or written.
TluScript* ReadyScript(const TWeakRef<TObject>& library)
{
    // The weak reference is empty once the library has been freed, so a link that outlives
    // RemoveLibrary throws a runtime error instead of using a dead object.
    auto* unit = static_cast<TluScriptBasedLibrary*>(library.Get());
    if (!unit)
        throw EluRuntimeError(QStringLiteral("The library of this unit is no longer loaded"));
    TluScript& script = unit->Script();
    TluVirtualMachine& machine = script.CurrentMachine();
    // Globals are initialised lazily on the first access from outside the unit. This happens only
    // for a compiled script whose machine is not running.
    if (script.Compiled() && !machine.GlobalsInitialized() && !machine.Running())
        machine.InitializeGlobals();
    return &script;
}

// Runs the routine in the unit's machine with copies of the caller's
// arguments, returns the result and hands changed var arguments back.
void CallUnitRoutine(const TWeakRef<TObject>& library, const QString& routine, int argCount, bool isFunction,
                     const std::vector<int>& varPositions, TluVirtualMachine& caller)
{
    TluScript* script = ReadyScript(library);
    // Missing caller arguments stay Null and surplus ones are ignored. With argCount 3 and two
    // arguments given, the copies are [a0, a1, Null].
    const int given = std::min(InputArgCount(caller), argCount);
    std::vector<Variant> copies(size_t(argCount), Variant::Null());
    for (int i = 0; i < given; ++i)
        copies[size_t(i)] = GetInputArg(caller, i);
    std::vector<THostArg> arguments;
    arguments.reserve(copies.size());
    // The host arguments point into copies. That vector is sized in full beforehand, so it never
    // reallocates while those pointers are in use.
    for (Variant& copy : copies)
        arguments.push_back(THostArg::VariantRef(&copy));

    TluVirtualMachine& machine = script->CurrentMachine();
    const Variant result = machine.ExecuteSubroutineArgs(routine, arguments);
    if (isFunction)
        ReturnOutputArg(caller, result);
    // The function result is returned even when the unit's machine halts, but var arguments are
    // then not written back.
    if (machine.Halting())
        return;
    for (int position : varPositions) {
        // Only positions the caller actually supplied are written back.
        if (position < given)
            SetInputArgIfByRef(caller, position, copies[size_t(position)]);
    }
}

void ReadUnitVariable(const TWeakRef<TObject>& library, const QString& name, TluVirtualMachine& caller)
{
    TluScript* script = ReadyScript(library);
    const TluVariableInfo* variable = script->ScriptInfo().Globals.Find(name);
    // An unknown global reads as Null; in WriteUnitVariable an unknown name is silently ignored.
    ReturnOutputArg(caller, variable ? variable->Value() : Variant::Null());
}

void WriteUnitVariable(const TWeakRef<TObject>& library, const QString& name, TluVirtualMachine& caller)
{
    TluScript* script = ReadyScript(library);
    if (TluVariableInfo* variable = script->ScriptInfo().Globals.Find(name))
        variable->SetValue(GetInputArg(caller, 0));
}

} // namespace

TClass TluScriptBasedLibrary::StaticClass()
{
    static const TMetaClass meta("TluScriptBasedLibrary", TluScripterLibrary::StaticClass(), nullptr, nullptr);
    return &meta;
}

QString TluScriptBasedLibrary::UnitClassName(const QString& unitName)
{
    return QStringLiteral("TluScriptBasedLibrary") + unitName;
}

TClass TluScriptBasedLibrary::UnitClass(const QString& unitName)
{
    UnitClassStore& store = UnitClasses();
    // Case-folding makes "Math" and "MATH" share one class. Its class name comes from the spelling
    // used in the first call.
    const QString key = unitName.toCaseFolded();
    if (TMetaClass* known = store.byName.value(key))
        return known;
    // The name is stored before the metaclass is made from its bytes.
    store.names.push_back(std::make_unique<QByteArray>(UnitClassName(unitName).toUtf8()));
    auto* meta = new TMetaClass(store.names.back()->constData(), StaticClass(), nullptr, nullptr);
    store.byName.insert(key, meta);
    return meta;
}

TluScriptBasedLibrary::TluScriptBasedLibrary(TluCustomScripter* scripter, TluScript& script, const QString& unitName)
    : TluScripterLibrary(scripter), m_script(&script), m_unitName(unitName), m_unitClass(UnitClass(unitName))
{
}

TluScriptBasedLibrary::~TluScriptBasedLibrary() = default;

void TluScriptBasedLibrary::Init()
{
    TluClass& entry = OwnClass();
    DefineRoutines(entry);
    DefineGlobals(entry);
}

void TluScriptBasedLibrary::DefineRoutines(TluClass& entry)
{
    const TluScriptInfo& info = m_script->ScriptInfo();
    // A weak self lets the links notice when the library is gone instead of keeping it alive.
    const TWeakRef<TObject> self(this);
    for (int i = 0; i < info.Routines.Count(); ++i) {
        const TluRoutineInfo& routine = info.Routines.At(i);
        // The main block and private routines are skipped.
        if (&routine == info.MainRoutine() || routine.Name.compare(kMainRoutine, Qt::CaseInsensitive) == 0 ||
            routine.Visibility == rvPrivate)
            continue;
        // The routine's data is captured by value, so the link does not refer back into the script
        // info.
        const QString name = routine.Name;
        const int argCount = routine.ArgCount;
        const bool isFunction = routine.IsFunction;
        const std::vector<int> varPositions = VarPositions(routine);
        // Functions are declared with a variant result and procedures with result type 0.
        TluMethod& method = entry.DefineMethod(
            name, argCount, isFunction ? uint8_t(tkVariant) : uint8_t(0), nullptr,
            TluHostLink([self, name, argCount, isFunction, varPositions](TluVirtualMachine& caller) {
                CallUnitRoutine(self, name, argCount, isFunction, varPositions, caller);
            }));
        // The var positions are registered on the method so that callers pass those arguments by
        // reference.
        if (!varPositions.empty())
            method.SetVarArgs(varPositions);
    }
}

void TluScriptBasedLibrary::DefineGlobals(TluClass& entry)
{
    const TluScriptInfo& info = m_script->ScriptInfo();
    const TWeakRef<TObject> self(this);
    for (int i = 0; i < info.Globals.Count(); ++i) {
        const TluVariableInfo& variable = info.Globals.At(i);
        if (variable.Visibility == vvPrivate)
            continue;
        const QString name = variable.VarName;
        // Each property has a getter and a setter link, both resolved by name at the time of
        // access.
        entry.DefineProp(
            name, tkVariant,
            TluHostLink([self, name](TluVirtualMachine& caller) { ReadUnitVariable(self, name, caller); }),
            TluHostLink([self, name](TluVirtualMachine& caller) { WriteUnitVariable(self, name, caller); }));
    }
}

} // namespace velmora
