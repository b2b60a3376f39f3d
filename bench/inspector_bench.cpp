// Property model benchmarks: the rows of one form, switching the inspected
// component among the 500 of a root with every row's text read, and 100
// components inspected at once.
#include "inspector/CompInspList.h"

#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/UiServiceRecording.h"

#include <QApplication>
#include <QStyleFactory>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace velmora;

// Creates one QApplication for the process unless one exists, on the offscreen platform unless
// QT_QPA_PLATFORM is already set, with the Fusion style and a recording UI service. argc and argv
// are static because QApplication keeps referring to them for its whole life.
void EnsureInspectorApplication()
{
    if (QCoreApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velmora_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    SetUiService(std::make_unique<TRecordingUiService>());
}

// Multi-select is fixed at construction; filtering and comparing leave their outputs as given, and
// the last row count reported is kept for the counters.
class TBenchHost : public ICompInspHost {
public:
    explicit TBenchHost(bool multiSelect) : m_multiSelect(multiSelect) {}
    bool MultiSelect() const override { return m_multiSelect; }
    void FilterProperty(TCompInspProperty*, bool&) override {}
    void CompareProperties(const TCompInspProperty*, const TCompInspProperty*, int&) override {}
    void RowCountChanged(int count) override { rows = count; }
    int rows = 0;

private:
    bool m_multiSelect;
};

// A form owning 500 components of five classes, 100 panels holding the rest.
std::unique_ptr<TForm> RootOf500()
{
    EnsureInspectorApplication();
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName(QStringLiteral("Root"));
    // 100 panels each with a button, label, edit and check box, all owned by the form: 100 × 5 =
    // 500 components, named by the loop index.
    for (int i = 0; i < 100; ++i) {
        auto* panel = new TPanel(form.get());
        panel->SetName(QStringLiteral("Panel%1").arg(i));
        panel->SetParent(form.get());
        auto place = [&](TControl* control, const char* prefix) {
            control->SetName(QString::fromLatin1(prefix) + QString::number(i));
            control->SetParent(panel);
        };
        place(new TButton(form.get()), "Button");
        place(new TLabel(form.get()), "Label");
        place(new TEdit(form.get()), "Edit");
        place(new TCheckBox(form.get()), "CheckBox");
    }
    return form;
}

// Reads the display text of every row so each is computed, and returns the total length for
// DoNotOptimize to keep.
int ReadAllRows(const TCompInspList& rows)
{
    int length = 0;
    for (int i = 0; i < rows.RowCount(); ++i)
        length += int(rows.Rows(i)->GetDisplayValue().size());
    return length;
}

// The rows of a form with its Font expanded.
void BM_InspectorFormRows(benchmark::State& state)
{
    EnsureInspectorApplication();
    TForm form(nullptr);
    form.SetName(QStringLiteral("Form1"));
    TBenchHost host(false);
    TCompInspList rows(&host);
    rows.SetRoot(&form);
    // Expanding Font before the loop adds its sub-rows to the rows counted on every pass.
    rows.SetExpanded(QStringLiteral("Font"), true);
    for (auto _ : state) {
        // The timing covers SetInstance on the same form followed by a RowCount read.
        rows.SetInstance(&form);
        benchmark::DoNotOptimize(rows.RowCount());
    }
    state.counters["rows"] = double(host.rows);
}
BENCHMARK(BM_InspectorFormRows)->Unit(benchmark::kMillisecond);

// One iteration is a full cycle over the 500 components; p95 is that of
// the single switches (rows rebuilt and every row's display text read).
void BM_InspectorSwitch500(benchmark::State& state)
{
    auto root = RootOf500();
    TBenchHost host(false);
    TCompInspList rows(&host);
    rows.SetRoot(root.get());
    std::vector<double> switches;
    switches.reserve(size_t(root->ComponentCount()));
    for (auto _ : state) {
        // Cleared per iteration, so after the loop only the last cycle's switch times remain, one
        // per component.
        switches.clear();
        for (TComponent* component : root->ComponentList()) {
            const auto start = std::chrono::steady_clock::now();
            rows.SetInstance(component);
            benchmark::DoNotOptimize(ReadAllRows(rows));
            switches.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                   .count());
        }
    }
    std::sort(switches.begin(), switches.end());
    state.counters["components"] = double(switches.size());
    // With 500 sorted timings the index is 500 × 95 / 100 = 475.
    state.counters["p95_ms"] = switches[switches.size() * 95 / 100];
    state.counters["max_ms"] = switches.back();
}
BENCHMARK(BM_InspectorSwitch500)->Unit(benchmark::kMillisecond);

// A selection of 100 components of five classes, inspected with one update.
void BM_Inspector100AtOnce(benchmark::State& state)
{
    auto root = RootOf500();
    // The first 100 entries of the form's component list form the selection.
    std::vector<TComponent*> selection(root->ComponentList().begin(), root->ComponentList().begin() + 100);
    // This host reports MultiSelect as true, unlike the single-instance benchmarks above.
    TBenchHost host(true);
    TCompInspList rows(&host);
    rows.SetRoot(root.get());
    for (auto _ : state) {
        // Each pass inspects all 100 at once and reads every row.
        rows.SetInstances(selection);
        benchmark::DoNotOptimize(ReadAllRows(rows));
    }
    state.counters["rows"] = double(host.rows);
}
BENCHMARK(BM_Inspector100AtOnce)->Unit(benchmark::kMillisecond);

} // namespace
