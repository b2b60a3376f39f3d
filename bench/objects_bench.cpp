// The object model: script handle lookups and published-property access by
// name through RTTI.
#include "host/rtl/Component.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiAccess.h"
#include "host/rtl/RttiVariant.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

// A control-sized class: 40 integer properties plus a few of other kinds.
class TBenchControl : public TComponent {
    // Forty integer slots back indexed properties, with a text and a double property alongside;
    // values holds the slots, zeroed at construction.
    VELMORA_CLASS(TBenchControl, TComponent)
    explicit TBenchControl(TComponent* owner) : TComponent(owner) {}
    static void Publish();
    int GetSlot(int index) const { return values[size_t(index)]; }
    void SetSlot(int index, int value) { values[size_t(index)] = value; }
    const QString& GetCaption() const { return caption; }
    void SetCaption(const QString& value) { caption = value; }
    double GetRatio() const { return ratio; }
    void SetRatio(double value) { ratio = value; }
    std::array<int, 40> values{};
    QString caption;
    double ratio = 0;
};
VELMORA_IMPLEMENT_CLASS(TBenchControl)

void TBenchControl::Publish()
{
    // Slots 0 to 5 get the names listed, the rest Prop6 to Prop39; Height is slot 3, which the
    // benchmarks below read and write through values[3].
    static const char* names[] = {"Left", "Top", "Width", "Height", "TabOrder", "HelpContext"};
    for (int i = 0; i < 40; ++i) {
        QString name = i < 6 ? QString::fromLatin1(names[i]) : QStringLiteral("Prop%1").arg(i);
        // Every slot shares GetSlot and SetSlot, the index passed at registration telling them
        // apart, and has a default of 0.
        RegisterIndexedProperty<TBenchControl>(name, i, &TBenchControl::GetSlot, &TBenchControl::SetSlot).Default(0);
    }
    RegisterProperty<TBenchControl>("Caption", &TBenchControl::GetCaption, &TBenchControl::SetCaption);
    RegisterProperty<TBenchControl>("Ratio", &TBenchControl::GetRatio, &TBenchControl::SetRatio);
}

void BM_HandleLookup(benchmark::State& state)
{
    std::vector<std::unique_ptr<TBenchControl>> objects;
    std::vector<int32_t> handles;
    // 1000 objects with one handle each; the timed loop cycles through the handles in order,
    // wrapping back to the first after 1000.
    for (int i = 0; i < 1000; ++i) {
        objects.push_back(std::make_unique<TBenchControl>(nullptr));
        handles.push_back(ObjectToHandle(objects.back().get()));
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(HandleToObject(handles[i]));
        i = (i + 1) % handles.size();
    }
}
BENCHMARK(BM_HandleLookup);

void BM_HandleOfObject(benchmark::State& state)
{
    TBenchControl object(nullptr);
    // Repeated requests for the handle of one object.
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectToHandle(&object));
}
BENCHMARK(BM_HandleOfObject);

// Issue a handle to a new object and free it again (slot reuse).
void BM_HandleIssueAndRelease(benchmark::State& state)
{
    // Each pass creates a component, takes its handle and frees it inside the timed loop,
    // allocation included.
    for (auto _ : state) {
        auto* object = new TComponent(nullptr);
        benchmark::DoNotOptimize(ObjectToHandle(object));
        object->Free();
    }
}
BENCHMARK(BM_HandleIssueAndRelease);

void BM_FindPropInfoByName(benchmark::State& state)
{
    TBenchControl object(nullptr);
    // The name is given in lower case while it is registered as Height.
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPropInfo(&object, u"height"));
}
BENCHMARK(BM_FindPropInfoByName);

void BM_GetOrdPropByName(benchmark::State& state)
{
    TBenchControl object(nullptr);
    // Slot 3 backs Height, so the read returns 17.
    object.values[3] = 17;
    for (auto _ : state)
        benchmark::DoNotOptimize(GetOrdProp(&object, u"Height"));
}
BENCHMARK(BM_GetOrdPropByName);

void BM_SetOrdPropByName(benchmark::State& state)
{
    TBenchControl object(nullptr);
    int64_t value = 0;
    for (auto _ : state)
        SetOrdProp(&object, u"Height", ++value & 0xFFFF);
    // Kept after the loop so the stores are observed.
    benchmark::DoNotOptimize(object.values[3]);
}
BENCHMARK(BM_SetOrdPropByName);

void BM_GetOrdPropByInfo(benchmark::State& state)
{
    TBenchControl object(nullptr);
    // Looked up once outside the loop, so the timing covers only the getter, for comparison with
    // the by-name read above.
    const TPropInfo* info = GetPropInfo(&object, u"Height");
    for (auto _ : state)
        benchmark::DoNotOptimize(info->GetOrdinal(&object));
}
BENCHMARK(BM_GetOrdPropByInfo);

void BM_StrPropRoundTripByName(benchmark::State& state)
{
    TBenchControl object(nullptr);
    const QString text = QStringLiteral("Button caption");
    for (auto _ : state) {
        SetStrProp(&object, u"Caption", text);
        benchmark::DoNotOptimize(GetStrProp(&object, u"Caption"));
    }
}
BENCHMARK(BM_StrPropRoundTripByName);

void BM_PropValueRoundTripByName(benchmark::State& state)
{
    TBenchControl object(nullptr);
    const Variant value(42);
    for (auto _ : state) {
        // The Variant holding 42 goes through the generic setter and getter on slot 2.
        SetPropValue(&object, u"Width", value);
        benchmark::DoNotOptimize(GetPropValue(&object, u"Width"));
    }
}
BENCHMARK(BM_PropValueRoundTripByName);

void BM_GetPropList(benchmark::State& state)
{
    TBenchControl object(nullptr);
    // Only the size is passed on; tkProperties selects which kinds are listed.
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPropList(&object, tkProperties).size());
}
BENCHMARK(BM_GetPropList);

} // namespace
