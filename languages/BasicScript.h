#pragma once
// TluBasicScript: a script written in the Basic syntax (TluBasicCompiler).

#include "languages/LanguageScript.h"

#include <QString>

namespace velmora {

class TluBasicScript : public TluLanguageScript {
public:
    explicit TluBasicScript(TluScriptOwner* owner = nullptr);
    ~TluBasicScript() override;

    // The source the debugger compiles to evaluate a watch: a variable is
    // declared and assigned the expression.
    static QString WatchExpressionTemplate();
    QString WatchExpressionSource(const QString& variable, const QString& expression) const override;
    // Statements are a Basic program's main block as they are.
    QString StatementsSource(const QString& statements) const override;
};

} // namespace velmora
