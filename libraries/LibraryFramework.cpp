/*
 * Implements the short registration helpers and the one-time registration of this program's
 * libraries. Each Define helper forwards to TluClass::DefineMethod or DefineProp with fixed flags,
 * so the group files only give the name, argument count, result kind and routine.
 */
#include "libraries/LibraryFramework.h"

#include "engine/EngineErrors.h"
#include "libraries/SystemLibrary.h"

namespace velmora {

TluMethod& DefineFunction(TluClass& entry, const QString& name, int argCount, TluResultKind result,
                          const TluHostLink& routine, std::initializer_list<int> varArgs, int defArgCount)
{
    // The false flag makes this an ordinary method of the library class rather than a class
    // method, and the nullptr leaves the result without a result class.
    TluMethod& method = entry.DefineMethod(name, argCount, result, nullptr, routine, false, defArgCount);
    // Var positions are set only when some are given, e.g. {1, 2, 3} for the three out arguments
    // of DecodeDate.
    if (varArgs.size() > 0)
        method.SetVarArgs(varArgs);
    return method;
}

TluMethod& DefineClassFunction(TluClass& entry, const QString& name, int argCount, TluResultKind result,
                               const TluHostLink& routine, TClass resultClass)
{
    return entry.DefineMethod(name, argCount, result, resultClass, routine, true);
}

TluProperty& DefineReadOnlyProperty(TluClass& entry, const QString& name, TluResultKind kind,
                                    const TluHostLink& getter)
{
    // An empty TluHostLink as the setter is what makes the property read-only; a nullptr from
    // DefineProp becomes an EluDefinitionError naming the property.
    TluProperty* property = entry.DefineProp(name, kind, getter, TluHostLink());
    if (!property)
        throw EluDefinitionError(QStringLiteral("Property '%1' has no getter").arg(name));
    return *property;
}

void RegisterStandardLibraries()
{
    // The static flag makes every call after the first return at once, so the system library is
    // registered a single time per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterScripterLibrary<TluSystemLibrary>(false);
}

} // namespace velmora
