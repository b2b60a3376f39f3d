// Text-file functions of the system library. A file variable holds a
// TFileClass made by AssignFile and owned by the library.
#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "libraries/FileClass.h"
#include "libraries/LibraryFramework.h"
#include "libraries/SystemLibrary.h"
#include "libraries/SystemLibraryGroups.h"

#include <QDir>
#include <limits>

namespace velmora {

namespace {

// The file argument; a file variable that was never assigned is an error.
TFileClass& FileArg(TluVirtualMachine& machine)
{
    // A nullptr from GetInputArgAs is turned into an EInOutError before any file operation is
    // attempted.
    TFileClass* file = GetInputArgAs<TFileClass>(machine, 0);
    if (!file)
        throw EInOutError(QStringLiteral("File variable is not assigned; call AssignFile first"));
    return *file;
}

// AssignFile(var F, FileName)
void AssignFileFunction(TluVirtualMachine& machine)
{
    // Every AssignFile creates a new file object owned by the library; the object a reassigned
    // variable held earlier stays owned there as well.
    TFileClass* file = LibraryOf<TluSystemLibrary>(machine).NewFile(GetInputArgAsString(machine, 1));
    // Argument 0 is a var argument, so the handle is stored into the script's file variable.
    SetInputArg(machine, 0, Variant(ObjectToHandle(file)));
}

// These wrappers only check the file argument and forward; errors about mode or opening come from
// the TFileClass methods.
void ResetFunction(TluVirtualMachine& machine) { FileArg(machine).Reset(); }
void RewriteFunction(TluVirtualMachine& machine) { FileArg(machine).Rewrite(); }
void AppendFunction(TluVirtualMachine& machine) { FileArg(machine).Append(); }
void CloseFileFunction(TluVirtualMachine& machine) { FileArg(machine).Close(); }

// Write(F, Value), WriteLn(F, Value)
void WriteFunction(TluVirtualMachine& machine)
{
    // The value is converted to text before it is written, so numbers are written in their string
    // form.
    FileArg(machine).Write(GetInputArgAsString(machine, 1));
}

void WriteLnFunction(TluVirtualMachine& machine)
{
    FileArg(machine).WriteLn(GetInputArgAsString(machine, 1));
}

void ReadLnFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(FileArg(machine).ReadLn()));
}

void EofFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Variant(FileArg(machine).Eof()));
}

Variant Position(int64_t value)
{
    // Positions up to 2147483647 come back as an Integer; larger ones, such as offsets in a 3 GB
    // file, as an Int64.
    return value <= std::numeric_limits<int32_t>::max() ? Variant(int32_t(value)) : Variant(value);
}

void FilePosFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Position(FileArg(machine).FilePos()));
}

void FileSizeFunction(TluVirtualMachine& machine)
{
    ReturnOutputArg(machine, Position(FileArg(machine).FileSize()));
}

void ChdirFunction(TluVirtualMachine& machine)
{
    const QString directory = GetInputArgAsString(machine, 0);
    // An empty name is refused without trying; a failing QDir::setCurrent gives the same
    // EInOutError with the directory quoted.
    if (directory.isEmpty() || !QDir::setCurrent(directory))
        throw EInOutError(QStringLiteral("Cannot change to directory \"%1\"").arg(directory));
}

} // namespace

void DefineFileFunctions(TluClass& entry)
{
    // {0} marks F as a var argument so that AssignFile can store the new handle into it.
    DefineFunction(entry, QStringLiteral("AssignFile"), 2, rkNone, TluHostLink(&AssignFileFunction), {0});
    DefineFunction(entry, QStringLiteral("Reset"), 1, rkNone, TluHostLink(&ResetFunction));
    DefineFunction(entry, QStringLiteral("Rewrite"), 1, rkNone, TluHostLink(&RewriteFunction));
    DefineFunction(entry, QStringLiteral("Append"), 1, rkNone, TluHostLink(&AppendFunction));
    DefineFunction(entry, QStringLiteral("CloseFile"), 1, rkNone, TluHostLink(&CloseFileFunction));
    DefineFunction(entry, QStringLiteral("Write"), 2, rkNone, TluHostLink(&WriteFunction));
    DefineFunction(entry, QStringLiteral("WriteLn"), 2, rkNone, TluHostLink(&WriteLnFunction));
    DefineFunction(entry, QStringLiteral("ReadLn"), 1, rkString, TluHostLink(&ReadLnFunction));
    DefineFunction(entry, QStringLiteral("EOF"), 1, rkBoolean, TluHostLink(&EofFunction));
    // Registered as rkInteger, although Position returns an Int64 for values beyond the Integer
    // range.
    DefineFunction(entry, QStringLiteral("FilePos"), 1, rkInteger, TluHostLink(&FilePosFunction));
    DefineFunction(entry, QStringLiteral("FileSize"), 1, rkInteger, TluHostLink(&FileSizeFunction));
    DefineFunction(entry, QStringLiteral("Chdir"), 1, rkNone, TluHostLink(&ChdirFunction));
}

} // namespace velmora
