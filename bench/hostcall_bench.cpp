// Host calls from scripts: a bound method call without arguments and with
// two, and a published-property read through the generic getter. Each
// routine makes 1000 calls; the items rate gives the cost of one call,
// including the pushes of its arguments (and for the read, of the object and
// the store of the result).
#include "engine/ClassesRegistry.h"
#include "engine/MachineInterface.h"
#include "engine/tests/EngineTestSupport.h"
#include "host/rtl/Component.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiProperty.h"

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// Calls emitted per routine and the multiplier for the items count.
constexpr int kCallsPerRun = 1000;

// Ping counts its calls in pings; Value is the published property read by the Read routine, 17
// unless changed.
class TBenchHostTarget : public TComponent {
    VELMORA_CLASS(TBenchHostTarget, TComponent)
    explicit TBenchHostTarget(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TBenchHostTarget() override { ReleaseReferences(); }
    static void Publish()
    {
        RegisterProperty<TBenchHostTarget>("Value", &TBenchHostTarget::Value, &TBenchHostTarget::SetValue);
    }
    int Value() const { return value; }
    void SetValue(int v) { value = v; }
    int value = 17;
    int pings = 0;
};
VELMORA_IMPLEMENT_CLASS(TBenchHostTarget)

struct HostCallScript {
    HostCallScript()
    {
        TluClassRegistry& registry = owner.Registry;
        // Registers the fixture's own target as the object named Target and binds the two host
        // methods to lambdas.
        TluClass& entry = registry.Objects().AddObject(&target, QStringLiteral("Target"));
        entry.DefineMethod(QStringLiteral("Ping"), 0, 0, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                               // CurrentObjectAs gives the object the call is made on; this lambda
                               // changes only its pings.
                               ++CurrentObjectAs<TBenchHostTarget>(vm)->pings;
                           }));
        entry.DefineMethod(QStringLiteral("Add"), 2, 3, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                               // Add returns the sum of its first two input arguments as the
                               // output.
                               ReturnOutputArg(vm, Variant(GetInputArgAsInteger(vm, 0) + GetInputArgAsInteger(vm, 1)));
                           }));
        // The object's index in the registry becomes the target operand of every method call.
        const int instance = registry.Objects().IndexOf(QStringLiteral("Target"));
        const TluMemberRef ping{entry.Index(), entry.Methods.IndexOf(QStringLiteral("Ping")), entry.Name};
        const TluMemberRef add{entry.Index(), entry.Methods.IndexOf(QStringLiteral("Add")), entry.Name};
        const TluMemberRef value{entry.Index(), entry.Properties.IndexOf(QStringLiteral("Value")), entry.Name};
        test::SetCode(script, [=](TluScript& s) {
            test::Emitter e(s);
            // Emits one inCallProc: target holds the object index, ByteArg the argument count,
            // WordArg 1 for a method call and 0 otherwise, Text the member name; SetMemberRef then
            // attaches the member reference.
            const auto call = [&](TluMemberKind kind, const QString& name, const TluMemberRef& ref, int argc, int target) {
                TSimplifiedCode& ins = e.Op(inCallProc, target);
                ins.ByteArg = uint8_t(argc);
                ins.WordArg = kind == mkMethodCall ? 1 : 0;
                ins.Text = name;
                s.SetMemberRef(kind, &ref, ins);
            };
            e.Begin(QStringLiteral("NoArgs"));
            // The calls are unrolled, 1000 instructions in a row with no loop, so the timing holds
            // no jumps or loop counter.
            for (int i = 0; i < kCallsPerRun; ++i)
                call(mkMethodCall, QStringLiteral("Ping"), ping, 0, instance);
            e.End();
            e.Begin(QStringLiteral("TwoArgs"));
            for (int i = 0; i < kCallsPerRun; ++i) {
                // Both arguments are pushed before each call, so their cost is part of the
                // measured call.
                e.PushInt(i);
                e.PushInt(2);
                call(mkMethodCall, QStringLiteral("Add"), add, 2, instance);
            }
            e.End();
            e.Begin(QStringLiteral("Read"), {QStringLiteral("obj")}, {QStringLiteral("r")});
            for (int i = 0; i < kCallsPerRun; ++i) {
                e.PushVar(QStringLiteral("obj"));
                // A property read takes its object from the pushed obj, so the target operand is
                // -1; inPushOutput 0 and Store then put the value in r.
                call(mkPropertyRead, QStringLiteral("Value"), value, 0, -1);
                e.Op(inPushOutput, 0);
                e.Store(QStringLiteral("r"));
            }
            e.End();
        });
        script.Compile();
    }

    // Declared before script, which is built with a pointer to it; members are destroyed in
    // reverse order, so script goes first.
    TluRegistryOwner owner;
    TBenchHostTarget target;
    TluScript script{&owner};
};

// Runs the routine repeatedly; the "Read" routine gets the target's handle.
void RunCalls(benchmark::State& state, const QString& routine, bool passTarget)
{
    HostCallScript fixture;
    TluVirtualMachine& vm = fixture.script.CurrentMachine();
    // Only Read takes an argument, the target's handle; the others get a null variant.
    const Variant input = passTarget ? Variant(ObjectToHandle(&fixture.target)) : Variant::Null();
    vm.ExecuteSubroutine(routine, input); // links once
    for (auto _ : state)
        benchmark::DoNotOptimize(vm.ExecuteSubroutine(routine, input));
    // Calls per second; the time of one iteration divided by 1000 is the cost of one call.
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_HostCallNoArguments(benchmark::State& state)
{
    RunCalls(state, QStringLiteral("NoArgs"), false);
}
BENCHMARK(BM_HostCallNoArguments);

void BM_HostCallTwoArguments(benchmark::State& state)
{
    RunCalls(state, QStringLiteral("TwoArgs"), false);
}
BENCHMARK(BM_HostCallTwoArguments);

void BM_HostPublishedPropertyRead(benchmark::State& state)
{
    RunCalls(state, QStringLiteral("Read"), true);
}
BENCHMARK(BM_HostPublishedPropertyRead);

} // namespace
