/*
 * Builds the system library's class entry by calling each group's Define function on it, and keeps
 * the objects the library hands to scripts. File and machine objects are owned in vectors of
 * unique_ptr, so they live as long as the library does. A hash from machine to object lets
 * MachineObject give back the same object on repeated calls for one machine.
 */
#include "libraries/SystemLibrary.h"

#include "engine/ClassesRegistry.h"
#include "libraries/FileClass.h"
#include "libraries/SystemLibraryGroups.h"
#include "languages/Scripter.h"

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TluMachineObject)
VELMORA_IMPLEMENT_CLASS(TluSystemLibrary)

TluSystemLibrary::TluSystemLibrary(TluCustomScripter* scripter) : TluScripterLibrary(scripter) {}

TluSystemLibrary::~TluSystemLibrary() = default;

void TluSystemLibrary::Init()
{
    TluClass& entry = OwnClass();
    DefineStringFunctions(entry);
    DefineConversionFunctions(entry);
    DefineDateFunctions(entry);
    DefineNumberFunctions(entry);
    DefineVariantFunctions(entry);
    DefineDialogFunctions(entry);
    DefineFileFunctions(entry);
    DefineEngineFunctions(entry);
    // Create and Free go on TObject in the scripter's class registry rather than on the library's
    // own entry.
    DefineObjectMembers(Scripter()->Registry().Classes());
}

TFileClass* TluSystemLibrary::NewFile(const QString& fileName)
{
    m_files.push_back(std::make_unique<TFileClass>(fileName));
    return m_files.back().get();
}

TluMachineObject* TluSystemLibrary::MachineObject(TluVirtualMachine& machine)
{
    // QHash::value yields nullptr for a machine not seen before, which leads to creating its
    // object below.
    if (TluMachineObject* known = m_machines.value(&machine))
        return known;
    m_machineObjects.push_back(std::make_unique<TluMachineObject>(&machine));
    m_machines.insert(&machine, m_machineObjects.back().get());
    return m_machineObjects.back().get();
}

} // namespace velmora
