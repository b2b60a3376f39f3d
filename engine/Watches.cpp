/*
 * Evaluates watch expressions by having a script owner create a debug script in the running
 * script's syntax and running it on a virtual machine. TluWatchScript keeps one such script and
 * reuses it only while the cache flag is on and the expression and context match. The context is
 * the machine, the script, its compile generation, the routine and the stack cell count. Reset
 * hands the script back to the owner, and an OnDestroy callback clears the pointer when the owner
 * frees the script first. Each watch reports its outcome as a state code and never lets an
 * exception escape. TluDebugWatch is bound to one machine and tracks whether its value changed,
 * while TluScripterWatch uses the owner's current script and clears its value at each call.
 */
#include "engine/Watches.h"

#include "engine/EngineErrors.h"
#include "engine/Script.h"
#include "engine/ScriptOwner.h"
#include "engine/VirtualMachine.h"

namespace velmora {

namespace {

// One flag for both watch kinds, read at every evaluation, so switching it takes effect on the
// next Evaluate.
bool g_cacheEnabled = true;

// The same kind and an equal value; values that cannot be compared differ.
bool SameValue(const Variant& a, const Variant& b)
{
    // Values of different types count as different without trying ==.
    if (a.Type() != b.Type())
        return false;
    try {
        // An == that throws counts as different, so the watch stores the new value.
        return a == b;
    } catch (...) {
        return false;
    }
}

TluWatchContext ContextOf(const TluVirtualMachine& machine)
{
    TluWatchContext context;
    context.Machine = &machine;
    context.Script = &machine.Script();
    // Recompiling the running script changes this number, which makes a cached watch script stale.
    context.CompileGeneration = machine.Script().CompileGeneration();
    context.Routine = machine.CurrentRoutine();
    // The stack cells between frame base and safe stack base; a different count means different
    // stack variables are visible.
    context.StackCells = machine.SafeStackBase() - machine.FrameBase();
    return context;
}

} // namespace

// --- The debug script of a watch ---

TluWatchScript::~TluWatchScript()
{
    Reset();
}

void TluWatchScript::Reset()
{
    m_prepared = false;
    if (!m_script)
        return;
    // The pointer is cleared and OnDestroy detached before freeing, so the callback does not reach
    // back into this object while the owner frees the script.
    TluScript* script = m_script;
    m_script = nullptr;
    script->OnDestroy = nullptr;
    m_owner.FreeDebugScript(*script);
}

void TluWatchScript::Prepare(TluVirtualMachine& machine, const QString& expression, bool useCache)
{
    const TluWatchContext context = ContextOf(machine);
    // Reuse needs all of these: cache on, a prepared script still alive, the same text and the
    // same context.
    if (useCache && m_prepared && m_script && expression == m_expression && context == m_context)
        return;
    // Marked unprepared first, so a throw while compiling leaves Evaluate refusing the script.
    m_prepared = false;
    if (!m_script) {
        m_script = m_owner.CreateDebugScript(machine.Script());
        if (!m_script)
            throw EluInternalError(QStringLiteral("Debugger script not compiled"));
        // The owner may free its scripts first (when it is destroyed).
        m_script->OnDestroy = [this](TluScript&) {
            m_script = nullptr;
            m_prepared = false;
        };
    }
    m_script->SetSourceText(
        machine.Script().WatchExpressionSource(TluVirtualMachine::WatchVariableName(), expression));
    machine.PrepareDebugScript(*m_script);
    m_expression = expression;
    m_context = context;
    m_prepared = true;
}

bool TluWatchScript::Evaluate(TluVirtualMachine& machine, Variant& value)
{
    if (!m_script || !m_prepared)
        throw EluInternalError(QStringLiteral("Debugger script not compiled"));
    return machine.RunDebugScript(*m_script, &value);
}

// --- Machine watches ---

TluDebugWatch::TluDebugWatch(TluVirtualMachine& machine) : m_machine(machine), m_script(machine.Scripter()) {}

void TluDebugWatch::SetExpression(const QString& expression)
{
    if (expression == m_expression)
        return;
    m_expression = expression;
    // State 0 makes the next Evaluate prepare again even when Recompile is false.
    m_state = 0;
}

void TluDebugWatch::Evaluate()
{
    if (!Enabled || m_expression.isEmpty())
        return;
    if (Recompile || m_state == 0) {
        m_state = 0;
        try {
            m_script.Prepare(m_machine, m_expression, TluDebugWatches::CacheEnabled());
        } catch (...) {
            m_state = 2;
            return;
        }
    }
    m_state = 0;
    if (!m_machine.Running()) {
        m_state = 3;
        return;
    }
    try {
        Variant value;
        if (!m_script.Evaluate(m_machine, value)) {
            m_state = 3;
            return;
        }
        // m_value keeps the last successful value through failures, so a later success is compared
        // against it.
        m_changed = !SameValue(value, m_value);
        if (m_changed)
            m_value = value;
        m_state = 1;
    } catch (...) {
        m_state = 3;
    }
}

TluDebugWatch& TluDebugWatches::Add(const QString& expression)
{
    m_watches.push_back(std::make_unique<TluDebugWatch>(m_machine));
    m_watches.back()->SetExpression(expression);
    return *m_watches.back();
}

void TluDebugWatches::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_watches.erase(m_watches.begin() + index);
}

void TluDebugWatches::EvaluateAll()
{
    for (const auto& watch : m_watches)
        watch->Evaluate();
}

bool TluDebugWatches::CacheEnabled()
{
    return g_cacheEnabled;
}

void TluDebugWatches::SetCacheEnabled(bool on)
{
    g_cacheEnabled = on;
}

// --- Scripter watches ---

void TluScripterWatch::SetExpression(const QString& expression)
{
    if (expression == m_expression)
        return;
    m_expression = expression;
    m_script.Reset();
    m_state = 0;
    m_value = Variant();
}

void TluScripterWatch::Evaluate()
{
    // The value is cleared on every call, so a skipped or failed evaluation never shows an old
    // result.
    m_state = 0;
    m_value = Variant();
    // With the cache off, the script is freed and Prepare compiles it anew.
    if (!TluDebugWatches::CacheEnabled())
        m_script.Reset();
    if (!Enabled || m_expression.isEmpty())
        return;
    TluScript* current = m_owner.CurrentScript();
    // State 4: there is no current script, or its machine is not running.
    if (!current || !current->CurrentMachine().Running()) {
        m_state = 4;
        return;
    }
    TluVirtualMachine& machine = current->CurrentMachine();
    try {
        m_script.Prepare(machine, m_expression, TluDebugWatches::CacheEnabled());
    } catch (...) {
        m_state = 2;
        return;
    }
    try {
        Variant value;
        if (!m_script.Evaluate(machine, value)) {
            m_state = 3;
            return;
        }
        m_value = value;
        m_state = 1;
    } catch (...) {
        m_state = 3;
    }
}

TluScripterWatch& TluScripterWatches::Add(const QString& expression)
{
    m_watches.push_back(std::make_unique<TluScripterWatch>(m_owner));
    m_watches.back()->SetExpression(expression);
    return *m_watches.back();
}

void TluScripterWatches::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_watches.erase(m_watches.begin() + index);
}

void TluScripterWatches::EvaluateAll()
{
    for (const auto& watch : m_watches)
        watch->Evaluate();
}

} // namespace velmora
