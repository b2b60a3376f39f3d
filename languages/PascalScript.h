#pragma once
// TluPascalScript: a script written in the Pascal syntax. Its compiler parses
// the source with the Pascal grammar and emits code while walking the tree.
// Besides the code, a compile records the units named by `uses` and
// `imports` and the form a FORM directive declares (kept by TluScript).

#include "languages/LanguageScript.h"

#include <QString>

namespace velmora {

class TluPascalScript : public TluLanguageScript {
public:
    explicit TluPascalScript(TluScriptOwner* owner = nullptr);
    ~TluPascalScript() override;

    // The source the debugger compiles to evaluate a watch: a variable is
    // declared and assigned the expression.
    static QString WatchExpressionTemplate();
    QString WatchExpressionSource(const QString& variable, const QString& expression) const override;
    QString StatementsSource(const QString& statements) const override;
};

} // namespace velmora
