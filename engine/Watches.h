#pragma once
// Watches: expressions evaluated in the context of a paused routine.
//
// A watch compiles a small debug script (made by the owner, in the syntax of
// the running script) that assigns the expression to a variable, and runs it
// on the running machine. A prepared watch script is reused while what it was
// compiled against is unchanged; a failure never propagates, it is reported
// through State.

#include "host/rtl/Variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluScript;
class TluScriptOwner;
class TluVirtualMachine;

// What a prepared watch script was compiled against.
struct TluWatchContext {
    const TluVirtualMachine* Machine = nullptr;
    const TluScript* Script = nullptr;
    int CompileGeneration = -1;
    const void* Routine = nullptr; // the running routine's entry
    int StackCells = -1;           // the "#stack" variables
    bool operator==(const TluWatchContext&) const = default;
};

// The debug script of one watch expression, prepared on demand.
class TluWatchScript {
public:
    explicit TluWatchScript(TluScriptOwner& owner) : m_owner(owner) {}
    ~TluWatchScript();
    TluWatchScript(const TluWatchScript&) = delete;
    TluWatchScript& operator=(const TluWatchScript&) = delete;

    // Compiles the expression against the machine's running routine unless
    // the prepared script still fits (useCache); raises on failure.
    void Prepare(TluVirtualMachine& machine, const QString& expression, bool useCache);
    // Runs the prepared script; false when it leaves no result.
    bool Evaluate(TluVirtualMachine& machine, Variant& value);
    // Frees the debug script.
    void Reset();

private:
    TluScriptOwner& m_owner;
    TluScript* m_script = nullptr;
    QString m_expression;
    TluWatchContext m_context;
    bool m_prepared = false;
};

// A watch of a machine. State: 0 not evaluated, 1 evaluated, 2 preparation
// failed, 3 evaluation failed.
class TluDebugWatch {
public:
    explicit TluDebugWatch(TluVirtualMachine& machine);

    const QString& Expression() const noexcept { return m_expression; }
    void SetExpression(const QString& expression);
    bool Enabled = true;
    // Each evaluation prepares the watch script again (a prepared script that
    // still fits is reused while the cache is on).
    bool Recompile = true;
    const Variant& Value() const noexcept { return m_value; }
    uint8_t State() const noexcept { return m_state; }
    // The last evaluation changed Value.
    bool Changed() const noexcept { return m_changed; }

    void Evaluate();

private:
    TluVirtualMachine& m_machine;
    TluWatchScript m_script;
    QString m_expression;
    Variant m_value;
    uint8_t m_state = 0;
    bool m_changed = false;
};

class TluDebugWatches {
public:
    explicit TluDebugWatches(TluVirtualMachine& machine) : m_machine(machine) {}
    int Count() const noexcept { return int(m_watches.size()); }
    TluDebugWatch& At(int index) const { return *m_watches[size_t(index)]; }
    TluDebugWatch& Add(const QString& expression = QString());
    void Delete(int index);
    void Clear() { m_watches.clear(); }
    void EvaluateAll();

    // Reuse of prepared watch scripts (on by default).
    static bool CacheEnabled();
    static void SetCacheEnabled(bool on);

private:
    TluVirtualMachine& m_machine;
    std::vector<std::unique_ptr<TluDebugWatch>> m_watches;
};

// A watch of a scripter, evaluated on the current script's machine. State:
// 0 not evaluated, 1 evaluated, 2 preparation failed, 3 evaluation failed,
// 4 no script running.
class TluScripterWatch {
public:
    explicit TluScripterWatch(TluScriptOwner& owner) : m_owner(owner), m_script(owner) {}

    const QString& Expression() const noexcept { return m_expression; }
    void SetExpression(const QString& expression);
    bool Enabled = true;
    const Variant& Value() const noexcept { return m_value; }
    uint8_t State() const noexcept { return m_state; }

    void Evaluate();

private:
    TluScriptOwner& m_owner;
    TluWatchScript m_script;
    QString m_expression;
    Variant m_value;
    uint8_t m_state = 0;
};

class TluScripterWatches {
public:
    explicit TluScripterWatches(TluScriptOwner& owner) : m_owner(owner) {}
    int Count() const noexcept { return int(m_watches.size()); }
    TluScripterWatch& At(int index) const { return *m_watches[size_t(index)]; }
    TluScripterWatch& Add(const QString& expression = QString());
    void Delete(int index);
    void Clear() { m_watches.clear(); }
    void EvaluateAll();

private:
    TluScriptOwner& m_owner;
    std::vector<std::unique_ptr<TluScripterWatch>> m_watches;
};

} // namespace velmora
