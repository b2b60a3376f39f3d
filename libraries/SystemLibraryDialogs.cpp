// Dialog functions of the system library, answered by the installed UI service.
#include "engine/MachineInterface.h"
#include "libraries/LibraryFramework.h"
#include "libraries/ScriptUiService.h"
#include "libraries/SystemLibraryGroups.h"

namespace velmora {

namespace {

void ShowMessageFunction(TluVirtualMachine& machine)
{
    RequireScriptUiService(QStringLiteral("ShowMessage")).ShowMessage(GetInputArgAsString(machine, 0));
}

// InputQuery(Caption, Prompt, var Value): Value changes only when the user accepts.
void InputQueryFunction(TluVirtualMachine& machine)
{
    QString value = GetInputArgAsString(machine, 2);
    const bool accepted = RequireScriptUiService(QStringLiteral("InputQuery"))
                              .InputQuery(GetInputArgAsString(machine, 0), GetInputArgAsString(machine, 1), value);
    if (accepted)
        SetInputArg(machine, 2, Variant(value));
    ReturnOutputArg(machine, Variant(accepted));
}

void BeepFunction(TluVirtualMachine&)
{
    // Without a user interface there is nobody to hear it.
    if (TScriptUiService* service = ScriptUiService())
        service->Beep();
}

} // namespace

void DefineDialogFunctions(TluClass& entry)
{
    DefineFunction(entry, QStringLiteral("ShowMessage"), 1, rkNone, TluHostLink(&ShowMessageFunction));
    DefineFunction(entry, QStringLiteral("InputQuery"), 3, rkBoolean, TluHostLink(&InputQueryFunction), {2});
    DefineFunction(entry, QStringLiteral("Beep"), 0, rkNone, TluHostLink(&BeepFunction));
}

} // namespace velmora
