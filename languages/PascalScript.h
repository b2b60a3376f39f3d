#pragma once
// TluPascalScript: a script written in the Pascal syntax. Its compiler parses
// the source with the Pascal grammar and emits code while walking the tree.
// Besides the code, a compile records the units named by `uses` and
// `imports` and the form a FORM directive declares (kept by TluScript).

#include "engine/Script.h"

#include <QString>

namespace velmora {

class TluCompilerHost;
class TluPascalCompiler;

class TluPascalScript : public TluScript {
public:
    explicit TluPascalScript(TluScriptOwner* owner = nullptr);
    ~TluPascalScript() override;

    // The host the compiler asks for options, units and events: the one set
    // here, else the owner when it is a compiler host, else the default host.
    TluCompilerHost& CompilerHost() const;
    void SetCompilerHost(TluCompilerHost* host) noexcept { m_host = host; }

    // The source the debugger compiles to evaluate a watch: a variable is
    // declared and assigned the expression.
    static QString WatchExpressionTemplate();
    QString WatchExpressionSource(const QString& variable, const QString& expression) const override;
    QString StatementsSource(const QString& statements) const override;

private:
    TluCompilerHost* m_host = nullptr;
};

} // namespace velmora
