#include "languages/PascalScript.h"

#include "engine/ScriptOwner.h"
#include "languages/PascalCompiler.h"
#include "languages/PascalCompilerHost.h"

namespace velmora {

TluPascalScript::TluPascalScript(TluScriptOwner* owner) : TluScript(owner)
{
    SetCompiler(std::make_unique<TluPascalCompiler>(*this));
}

TluPascalScript::~TluPascalScript() = default;

TluCompilerHost& TluPascalScript::CompilerHost() const
{
    if (m_host)
        return *m_host;
    if (auto* host = dynamic_cast<TluCompilerHost*>(&Owner()))
        return *host;
    return DefaultCompilerHost();
}

QString TluPascalScript::WatchExpressionTemplate()
{
    return QStringLiteral("procedure ____Dummy; begin end;\r\nvar %s;\r\nbegin\r\n  %s := %s;\r\nend;");
}

QString TluPascalScript::WatchExpressionSource(const QString& variable, const QString& expression)
{
    // Filled in order after each inserted part, so a part holding "%s" is copied as it is.
    QString text = WatchExpressionTemplate();
    qsizetype from = 0;
    for (const QString& part : {variable, variable, expression}) {
        const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text;
}

} // namespace velmora
