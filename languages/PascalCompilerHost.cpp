/*
 * Supplies the compiler host's default answers and the one default instance.
 */
#include "languages/PascalCompilerHost.h"

#include "engine/EngineErrors.h"
#include "engine/Script.h"

namespace velmora {

TluCompilerHost::~TluCompilerHost() = default;

bool TluCompilerHost::ShortBooleanEval() const
{
    // The default turns short-circuit evaluation on.
    return true;
}

TluUnitLoad TluCompilerHost::LoadUnit(TluScript&, const QString& name, bool)
{
    // By default every unit name fails with a message naming it, which the compiler reports as a
    // compile error.
    throw EluInternalError(QStringLiteral("Library '%1' not found").arg(name));
}

void TluCompilerHost::UnknownElement(TluScript&, TElementContext&) {}

void TluCompilerHost::BindExternal(TluScript&, TluRoutineInfo&) {}

void TluCompilerHost::FormDirective(TluScript& script, const QString& className, const QString&)
{
    script.ScriptInfo().ScriptClassName = className;
    script.ScriptInfo().IsForm = true;
}

TluCompilerHost& DefaultCompilerHost()
{
    // A function-local static, built on first call and shared by every script whose owner is no
    // host.
    static TluCompilerHost host;
    return host;
}

} // namespace velmora
