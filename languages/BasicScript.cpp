/*
 * Wires a Basic script to its own TluBasicCompiler and supplies the source texts that debugger
 * watches and statement runs compile.
 */
#include "languages/BasicScript.h"

#include "languages/BasicCompiler.h"

namespace velmora {

TluBasicScript::TluBasicScript(TluScriptOwner* owner) : TluLanguageScript(owner)
{
    SetCompiler(std::make_unique<TluBasicCompiler>(*this));
}

TluBasicScript::~TluBasicScript() = default;

QString TluBasicScript::WatchExpressionTemplate()
{
    // The empty SUB comes first, so the DIM below it is a statement of the main block rather than
    // a global declaration.
    return QStringLiteral("SUB ____Dummy____ END SUB\r\nDIM %s\r\n%s = %s");
}

QString TluBasicScript::WatchExpressionSource(const QString& variable, const QString& expression) const
{
    return FillWatchTemplate(WatchExpressionTemplate(), variable, expression);
}

QString TluBasicScript::StatementsSource(const QString& statements) const
{
    return statements;
}

} // namespace velmora
