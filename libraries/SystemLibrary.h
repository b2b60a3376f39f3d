#pragma once
// TluSystemLibrary ("Internal"): the built-in functions of the script
// languages, loaded by every scripter. Its functions are methods of its own
// class, called without qualification because the library is a default
// instance: texts, conversions, dates, numbers, variant arrays, text files,
// dialogs and the engine functions; the three LastException properties; and
// Create and Free on TObject.
//
// The groups are defined in SystemLibrary<Group>.cpp.

#include "languages/ScripterLibrary.h"

#include <QHash>
#include <memory>
#include <vector>

namespace velmora {

class TFileClass;
class TluVirtualMachine;

// The object by which a script sees a virtual machine (the result of Machine).
class TluMachineObject : public TObject {
    VELMORA_CLASS(TluMachineObject, TObject)
    explicit TluMachineObject(TluVirtualMachine* machine = nullptr) : Machine(machine) {}
    TluVirtualMachine* Machine;
};

class TluSystemLibrary : public TluScripterLibrary {
    VELMORA_CLASS(TluSystemLibrary, TluScripterLibrary)

    explicit TluSystemLibrary(TluCustomScripter* scripter);
    ~TluSystemLibrary() override;

    static QString ClassLibraryName() { return QStringLiteral("Internal"); }
    QString LibraryName() const override { return ClassLibraryName(); }

    void Init() override;

    // A new file object bound to the name; the library owns it.
    TFileClass* NewFile(const QString& fileName);
    // The object standing for a machine; the library owns it.
    TluMachineObject* MachineObject(TluVirtualMachine& machine);

private:
    std::vector<std::unique_ptr<TFileClass>> m_files;
    QHash<TluVirtualMachine*, TluMachineObject*> m_machines;
    std::vector<std::unique_ptr<TluMachineObject>> m_machineObjects;
};

} // namespace velmora
