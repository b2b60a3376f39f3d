/*
 * Builds the Pascal-syntax script: the constructor gives the base class a Pascal compiler bound to
 * this script, and the two builders wrap a watch or a run of statements in Pascal source.
 */
#include "languages/PascalScript.h"

#include "languages/PascalCompiler.h"

namespace velmora {

TluPascalScript::TluPascalScript(TluScriptOwner* owner) : TluLanguageScript(owner)
{
    SetCompiler(std::make_unique<TluPascalCompiler>(*this));
}

TluPascalScript::~TluPascalScript() = default;

QString TluPascalScript::WatchExpressionTemplate()
{
    return QStringLiteral("procedure ____Dummy; begin end;\r\nvar %s;\r\nbegin\r\n  %s := %s;\r\nend;");
}

QString TluPascalScript::WatchExpressionSource(const QString& variable, const QString& expression) const
{
    return FillWatchTemplate(WatchExpressionTemplate(), variable, expression);
}

QString TluPascalScript::StatementsSource(const QString& statements) const
{
    // Wrapping the statements in begin and end lets them parse as the main block of <program>.
    return QStringLiteral("begin\r\n") + statements + QStringLiteral("\r\nend;");
}

} // namespace velmora
