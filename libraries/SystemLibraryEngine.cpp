// Engine functions of the system library (Raise, Interpret, Machine,
// Scripter), the LastException properties, the automation constructors, and
// the Create and Free members of TObject.
#include "engine/Classes.h"
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/Objects.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Handles.h"
#include "languages/Scripter.h"
#include "libraries/FileClass.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibrary.h"
#include "libraries/SystemLibraryGroups.h"

namespace velmora {

namespace {

// The message argument becomes the text of the EluRuntimeError, which the script sees as a raised
// exception.
void RaiseFunction(TluVirtualMachine& machine)
{
    throw EluRuntimeError(GetInputArgAsString(machine, 0));
}

// Runs script text in the context of the calling routine.
void InterpretFunction(TluVirtualMachine& machine)
{
    machine.Interpret(GetInputArgAsString(machine, 0));
}

void OleObjectFunction(TluVirtualMachine& machine)
{
    // CreateOleObject and GetActiveOleObject share this routine, so CurrentMethodName puts the
    // name the script called into the message.
    throw EluRuntimeError(QStringLiteral("%1 is not available yet: automation objects are not supported")
                              .arg(CurrentMethodName(machine)));
}

void MachineFunction(TluVirtualMachine& machine)
{
    // The library is found through the running call rather than a stored pointer, and
    // MachineObject returns the same object on every call for this machine.
    TluMachineObject* object = LibraryOf<TluSystemLibrary>(machine).MachineObject(machine);
    // The machine object reaches the script as an object handle.
    ReturnOutputArg(machine, Variant(ObjectToHandle(object)));
}

void ScripterFunction(TluVirtualMachine& machine)
{
    // dynamic_cast yields nullptr when the machine's scripter is not a TluCustomScripter, and that
    // result is passed to ObjectToHandle as it is.
    auto* scripter = dynamic_cast<TluCustomScripter*>(&machine.Scripter());
    ReturnOutputArg(machine, Variant(ObjectToHandle(scripter)));
}

void LastExceptionMessage(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(machine.LastExceptionMessage()));
}

void LastExceptionHelpContext(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(machine.LastExceptionHelpContext()));
}

void LastExceptionClassName(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(machine.LastExceptionClassName()));
}

// The class a Create is called on: the class reference, or the class of the object.
TClass TargetClass(TluVirtualMachine& machine)
{
    // A class reference comes first, so TFoo.Create builds a TFoo; a call on an object uses its
    // runtime class; with neither, nullptr makes CreateObject fail.
    if (TluClass* entry = CurrentClass(machine))
        return entry->ClassRef;
    if (TObject* object = CurrentObject(machine))
        return object->ClassType();
    return nullptr;
}

void CreateObject(TluVirtualMachine& machine)
{
    TClass cls = TargetClass(machine);
    if (!cls)
        throw EluRuntimeError(QStringLiteral("Create needs a class"));
    // The class's Create is called with nullptr, and the new object goes back to the script as a
    // handle.
    ReturnOutputArg(machine, Variant(ObjectToHandle(cls->Create(nullptr))));
}

// Objects the scripter and its libraries own: freeing them from a script
// would leave the engine holding dead objects.
bool BelongsToEngine(const TObject* object)
{
    // Refuses library objects, scripters, internal objects, machine objects and file objects, all
    // of which the scripter or its libraries hold.
    return object->Is<TluScripterLibrary>() || object->Is<TluCustomScripter>() || object->Is<TluInternalObject>() ||
           object->Is<TluMachineObject>() || object->Is<TFileClass>();
}

void FreeObject(TluVirtualMachine& machine)
{
    TObject* object = CurrentObject(machine);
    if (!object)
        return; // freeing nil does nothing
    // Checked before Free so these objects stay alive; the script gets an error naming the
    // object's class.
    if (BelongsToEngine(object))
        throw EluRuntimeError(
            QStringLiteral("An object of class '%1' belongs to the scripter and cannot be freed by a script")
                .arg(object->ClassName()));
    object->Free();
}

} // namespace

void DefineEngineFunctions(TluClass& entry)
{
    DefineFunction(entry, QStringLiteral("Raise"), 1, rkNone, TluHostLink(&RaiseFunction));
    DefineFunction(entry, QStringLiteral("Interpret"), 1, rkVariant, TluHostLink(&InterpretFunction));
    DefineFunction(entry, QStringLiteral("Machine"), 0, rkObject, TluHostLink(&MachineFunction));
    DefineFunction(entry, QStringLiteral("Scripter"), 0, rkObject, TluHostLink(&ScripterFunction));
    DefineFunction(entry, QStringLiteral("CreateOleObject"), 1, rkVariant, TluHostLink(&OleObjectFunction));
    DefineFunction(entry, QStringLiteral("GetActiveOleObject"), 1, rkVariant, TluHostLink(&OleObjectFunction));
    // Each LastException property has only a getter, which reads the value the machine kept from
    // its last exception.
    DefineReadOnlyProperty(entry, QStringLiteral("LastExceptionMessage"), rkString,
                           TluHostLink(&LastExceptionMessage));
    DefineReadOnlyProperty(entry, QStringLiteral("LastExceptionHelpContext"), rkInteger,
                           TluHostLink(&LastExceptionHelpContext));
    DefineReadOnlyProperty(entry, QStringLiteral("LastExceptionClassName"), rkString,
                           TluHostLink(&LastExceptionClassName));
}

void DefineObjectMembers(TluClasses& classes)
{
    TluClass& object = classes.DefineClass(TObject::StaticClass());
    // The true flag registers Create as a class method, so it can be called on a class reference,
    // with TObject as its result class.
    object.DefineMethod(QStringLiteral("Create"), 0, rkObject, TObject::StaticClass(), TluHostLink(&CreateObject), true);
    // Free is an ordinary method with no result, called on an object.
    object.DefineMethod(QStringLiteral("Free"), 0, rkNone, nullptr, TluHostLink(&FreeObject));
}

} // namespace velmora
