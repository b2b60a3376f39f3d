#pragma once
// TluPascalScript: a script written in the Pascal syntax. Its compiler parses
// the source with the Pascal grammar and emits code while walking the tree.
//
// Besides the code, a compile records what the scripter and later steps need:
// the units named by `uses` and `imports`, and the form a FORM directive
// declares.

#include "engine/Script.h"

#include <QString>
#include <vector>

namespace velmora {

class TluCompilerHost;
class TluPascalCompiler;

// A library or unit the script uses.
struct TluUsedUnit {
    QString Name;
    bool IsUses = true;       // `uses` (false: `imports`)
    bool ScriptBased = false; // a library made from a script unit
    int SourcePos = 0;        // where the name stands in the source
};

class TluPascalScript : public TluScript {
public:
    explicit TluPascalScript(TluScriptOwner* owner = nullptr);
    ~TluPascalScript() override;

    // The host the compiler asks for options, units and events: the one set
    // here, else the owner when it is a compiler host, else the default host.
    TluCompilerHost& CompilerHost() const;
    void SetCompilerHost(TluCompilerHost* host) noexcept { m_host = host; }

    // The units of the last compile, in source order.
    const std::vector<TluUsedUnit>& UsedUnits() const noexcept { return m_usedUnits; }
    void AddUsedUnit(const TluUsedUnit& unit) { m_usedUnits.push_back(unit); }

    // The form declared by a FORM directive in the last compile; empty when none.
    const QString& FormClassName() const noexcept { return m_formClassName; }
    const QString& FormFileName() const noexcept { return m_formFileName; }
    void SetFormDeclaration(const QString& className, const QString& fileName);

    // The source the debugger compiles to evaluate a watch: a variable is
    // declared and assigned the expression.
    static QString WatchExpressionTemplate();
    static QString WatchExpressionSource(const QString& variable, const QString& expression);

    void Clear() override;

private:
    TluCompilerHost* m_host = nullptr;
    std::vector<TluUsedUnit> m_usedUnits;
    QString m_formClassName;
    QString m_formFileName;
};

} // namespace velmora
