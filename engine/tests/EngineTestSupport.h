#pragma once
// Helpers for engine tests: a language compiler that runs a lambda (so code is
// emitted by hand through the script's operations), and a small builder that
// keeps routine construction short.

#include "engine/LanguageCompiler.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

#include <functional>
#include <memory>

namespace velmora::test {

class LambdaCompiler : public TluLanguageCompiler {
public:
    explicit LambdaCompiler(std::function<void(TluScript&)> emitCode) : m_emit(std::move(emitCode)) {}
    void CompileScript(TluScript& script) override { m_emit(script); }
    int Position() const override { return position; }
    int position = 0;

private:
    std::function<void(TluScript&)> m_emit;
};

// Installs a compiler that emits the given code.
inline LambdaCompiler& SetCode(TluScript& script, std::function<void(TluScript&)> emitCode)
{
    auto compiler = std::make_unique<LambdaCompiler>(std::move(emitCode));
    LambdaCompiler& result = *compiler;
    script.SetCompiler(std::move(compiler));
    return result;
}

// Emits code for one script.
class Emitter {
public:
    explicit Emitter(TluScript& script) : s(script) {}

    TSimplifiedCode& Op(TInstruction inst, int intArg = 0)
    {
        TSimplifiedCode& ins = s.AppendInstruction(inst);
        ins.IntArg = intArg;
        return ins;
    }
    TSimplifiedCode& PushInt(int value) { return Op(inPushInteger, value); }
    TSimplifiedCode& PushDouble(double value)
    {
        TSimplifiedCode& ins = Op(inPushDouble);
        ins.SetDoubleArg(value);
        return ins;
    }
    TSimplifiedCode& PushString(const QString& text)
    {
        TSimplifiedCode& ins = Op(inPushString);
        ins.Text = text;
        return ins;
    }
    TSimplifiedCode& PushConst(int selector)
    {
        TSimplifiedCode& ins = Op(inPushConst);
        ins.ByteArg = uint8_t(selector);
        return ins;
    }
    // Push or store of a routine variable by name (looked up in the routine being compiled).
    TSimplifiedCode& PushVar(const QString& name)
    {
        TSimplifiedCode& ins = Op(inPushVar, s.FindVariable(name)->VariableIndex());
        ins.Text = name;
        return ins;
    }
    void Store(const QString& name) { s.EmitStoreVariable(*s.FindVariable(name), false); }
    TSimplifiedCode& StoreVar(const QString& name)
    {
        TSimplifiedCode& ins = Op(inStoreVar, s.FindVariable(name)->VariableIndex());
        ins.Text = name;
        return ins;
    }
    TSimplifiedCode& Jump(TInstruction inst, const QString& label)
    {
        TSimplifiedCode& ins = Op(inst);
        ins.IntArg = s.ReferenceLabel(label);
        return ins;
    }
    TSimplifiedCode& Call(const QString& routine, int argc)
    {
        TSimplifiedCode& ins = Op(inCall);
        ins.ByteArg = uint8_t(argc);
        ins.Text = routine;
        ins.IntArg = s.ReferenceLabel(routine);
        return ins;
    }
    // try ... finally/except ... end: the handler part starts at the next
    // instruction appended after Handler(), the block ends after EndTry().
    TSimplifiedCode& Try(TInstruction kind) { return Op(kind); }
    void Handler(TSimplifiedCode& block) { block.IntArg = s.LastIndex() + 1; }
    void EndTry(TSimplifiedCode& block) { block.IntArg3 = s.LastIndex() + 1; }
    TSimplifiedCode& StoreGlobal(int index)
    {
        return Op(inStoreGlobalVar, index);
    }
    // Global code: reserves cells for the declared globals.
    void Globals(const QStringList& names)
    {
        for (const QString& name : names)
            s.DeclareVariable(name, -1, 0, true, moNone);
        Op(inGlobalPrepare, int(names.size()));
    }
    // Starts a routine: its label, its inPrepare and its variables.
    TluRoutineInfo& Begin(const QString& name, const QStringList& args = {}, const QStringList& locals = {},
                          const QList<int>& varArgs = {})
    {
        s.DefineLabel(name);
        m_prepare = &Op(inPrepare);
        m_prepare->Text = name;
        TluRoutineInfo& routine = s.ScriptInfo().AddRoutine(name, m_prepare, false);
        s.SetCompilingRoutine(&routine);
        for (int i = 0; i < args.size(); ++i)
            s.DeclareVariable(args[i], i, 0, false, varArgs.contains(i) ? moVar : moNone);
        for (const QString& local : locals)
            s.DeclareVariable(local, -1, 0, false, moNone);
        return routine;
    }
    // Ends the routine: sets its frame size and returns.
    void End()
    {
        m_prepare->IntArg = s.CompilingRoutine()->LocalCount();
        Op(inRet);
        s.SetCompilingRoutine(nullptr);
    }
    // The main block, entered by Execute: global code jumps over the routines to it.
    TluRoutineInfo& BeginMain(const QStringList& locals = {})
    {
        TluRoutineInfo& main = Begin(QStringLiteral("___MAIN___"), {}, locals);
        s.ScriptInfo().SetMainRoutine(&main);
        return main;
    }

    TluScript& s;

private:
    TSimplifiedCode* m_prepare = nullptr;
};

// Count(n): i := 0; while i < n do i := i + 1; the result is i. Eight
// instructions per iteration; the micro benchmarks time the machine on it.
inline void EmitCountRoutine(Emitter& e)
{
    e.Begin(QStringLiteral("Count"), {QStringLiteral("n")}, {QStringLiteral("i")});
    e.PushInt(0);
    e.Store(QStringLiteral("i"));
    e.s.DefineLabel(QStringLiteral("Head"));
    e.PushVar(QStringLiteral("i"));
    e.PushVar(QStringLiteral("n"));
    e.Op(inOperLess);
    e.Jump(inJumpIfFalse, QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.PushInt(1);
    e.Op(inOperAdd);
    e.Store(QStringLiteral("i"));
    e.Jump(inJump, QStringLiteral("Head"));
    e.s.DefineLabel(QStringLiteral("Done"));
    e.PushVar(QStringLiteral("i"));
    e.End();
}

// A script whose code is emitted by the given function on compile.
struct ScriptFixture {
    explicit ScriptFixture(std::function<void(Emitter&)> emitCode, TluScriptOwner* owner = nullptr) : script(owner)
    {
        SetCode(script, [emitCode](TluScript& s) {
            Emitter e(s);
            emitCode(e);
        });
    }
    TluVirtualMachine& vm() { return script.CurrentMachine(); }
    TluScript script;
};

} // namespace velmora::test
