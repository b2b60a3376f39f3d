// GUI layer benchmarks: a form of 500 controls read from its text and shown
// (offscreen), written back, and laid out again on resize.
#include "bench/BenchApplication.h"
#include "host/gui/Application.h"
#include "host/gui/ExtCtrlsPanel.h"
#include "host/gui/Form.h"
#include "host/gui/StdCtrlsButtons.h"
#include "host/gui/StdCtrlsEdit.h"
#include "host/gui/StdCtrlsLabel.h"
#include "host/gui/StdCtrlsLists.h"
#include "host/gui/UiServiceRecording.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"

#include <QApplication>
#include <QStyleFactory>
#include <benchmark/benchmark.h>

namespace {

using namespace velmora;

using bench::EnsureApplication;

// 500 controls: 50 panels in bands, each holding a label, an edit, a button,
// a check box, a combo box, a list box, a memo, another label and an edit.
QByteArray LargeFormText()
{
    // Built once, on the first call, by a static initialiser: the form is created, filled, turned
    // into text and destroyed by the unique_ptr at the end of the lambda; later calls return the
    // cached text. EnsureApplication runs first so an application exists before any form is made.
    static const QByteArray text = [] {
        EnsureApplication();
        auto form = std::make_unique<TForm>(nullptr);
        form->SetName(QStringLiteral("BigForm"));
        form->SetClientWidth(1000);
        form->SetClientHeight(800);
        int n = 0;
        // One counter serves all prefixes, so every name is unique across the form: Panel1,
        // Label2, Edit3 and so on, ten numbers per row and 500 in all.
        auto name = [&n](const char* prefix) { return QString::fromLatin1(prefix) + QString::number(++n); };
        for (int row = 0; row < 50; ++row) {
            auto* panel = new TPanel(form.get());
            panel->SetName(name("Panel"));
            panel->SetParent(form.get());
            // Each panel is 40 high at row × 40 and aligned to the top, so the 50 bands stack down
            // past the 800-high client area.
            panel->SetBounds(0, row * 40, 1000, 40);
            panel->SetAlign(alTop);
            // Controls are owned by the form but parented to the panel, all at top 8 and 22 high,
            // with the given left and width.
            auto place = [&](TControl* c, const char* prefix, int left, int width) {
                c->SetName(name(prefix));
                c->SetParent(panel);
                c->SetBounds(left, 8, width, 22);
            };
            auto* label = new TLabel(form.get());
            place(label, "Label", 4, 40);
            label->SetCaption(QStringLiteral("Row %1").arg(row));
            auto* edit = new TEdit(form.get());
            place(edit, "Edit", 50, 100);
            edit->SetText(QStringLiteral("value %1").arg(row));
            auto* button = new TButton(form.get());
            place(button, "Button", 160, 75);
            button->SetCaption(QStringLiteral("&Go"));
            // This button and the second edit are the controls whose anchors include the right
            // edge.
            button->SetAnchors({akTop, akRight});
            auto* check = new TCheckBox(form.get());
            place(check, "CheckBox", 240, 80);
            check->SetCaption(QStringLiteral("Check"));
            auto* combo = new TComboBox(form.get());
            place(combo, "ComboBox", 330, 100);
            combo->Items()->AddStrings(QStringList{"one", "two", "three"});
            auto* list = new TListBox(form.get());
            place(list, "ListBox", 440, 100);
            list->Items()->AddStrings(QStringList{"a", "b"});
            auto* memo = new TMemo(form.get());
            place(memo, "Memo", 550, 120);
            memo->Lines()->Add(QStringLiteral("memo"));
            auto* label2 = new TLabel(form.get());
            place(label2, "Label", 680, 40);
            auto* edit2 = new TEdit(form.get());
            place(edit2, "Edit", 730, 100);
            edit2->SetAnchors({akLeft, akTop, akRight});
        }
        return ComponentToText(form.get());
    }();
    return text;
}

// Delivers pending deferred-delete events for all objects, so anything whose deletion is still
// posted after Free is destroyed before the next iteration.
void DiscardDeletedWidgets()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_FormWith500ControlsFromTextAndShown(benchmark::State& state)
{
    EnsureApplication();
    const QByteArray text = LargeFormText();
    int controls = 0;
    // Each pass reads a fresh form from the cached text, shows it and processes events; freeing it
    // and flushing deletions happen with the timer paused.
    for (auto _ : state) {
        auto* form = new TForm(nullptr);
        ReadComponentText(text, form);
        form->Show();
        QCoreApplication::processEvents();
        controls = form->ComponentCount();
        state.PauseTiming();
        form->Free();
        DiscardDeletedWidgets();
        state.ResumeTiming();
    }
    // The count comes from the last iteration's form.
    state.counters["components"] = controls;
}
BENCHMARK(BM_FormWith500ControlsFromTextAndShown)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FormWith500ControlsToText(benchmark::State& state)
{
    EnsureApplication();
    auto* form = new TForm(nullptr);
    ReadComponentText(LargeFormText(), form);
    // The same form is written out on every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(ComponentToText(form));
    form->Free();
    DiscardDeletedWidgets();
}
BENCHMARK(BM_FormWith500ControlsToText)->Unit(benchmark::kMillisecond);

void BM_FormWith500ControlsResized(benchmark::State& state)
{
    EnsureApplication();
    auto* form = new TForm(nullptr);
    ReadComponentText(LargeFormText(), form);
    int width = 1000;
    for (auto _ : state) {
        // Alternates 1200 and 1000 so each iteration changes the client width: the first sets
        // 1200, the second 1000, and so on.
        width = width == 1000 ? 1200 : 1000;
        form->SetClientWidth(width);
    }
    form->Free();
    DiscardDeletedWidgets();
}
BENCHMARK(BM_FormWith500ControlsResized)->Unit(benchmark::kMillisecond);

} // namespace
