// Component streaming: a form of 500 components as text, read into the
// intermediate tree and written back, and written from and read into live
// components.
#include "host/rtl/Component.h"
#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"
#include "host/rtl/StringList.h"

#include <benchmark/benchmark.h>

namespace velmora {

enum TBenchAlign { baNone, baTop, baClient };
// Registers the enum's value names so streaming can write and read Align by name.
VELMORA_DECLARE_ENUM(TBenchAlign)
VELMORA_IMPLEMENT_ENUM(TBenchAlign, "baNone", "baTop", "baClient")

class TBenchControl : public TComponent {
    VELMORA_CLASS(TBenchControl, TComponent)

    explicit TBenchControl(TComponent* owner) : TComponent(owner) {}
    ~TBenchControl() override { ReleaseReferences(); }
    // The defaults given here match the field initialisers below. Caption and Items have none, and
    // Items is registered with a getter alone, with no setter.
    static void Publish()
    {
        RegisterProperty<TBenchControl>("Left", &TBenchControl::Left, &TBenchControl::SetLeft).Default(0);
        RegisterProperty<TBenchControl>("Top", &TBenchControl::Top, &TBenchControl::SetTop).Default(0);
        RegisterProperty<TBenchControl>("Width", &TBenchControl::Width, &TBenchControl::SetWidth).Default(0);
        RegisterProperty<TBenchControl>("Height", &TBenchControl::Height, &TBenchControl::SetHeight).Default(0);
        RegisterProperty<TBenchControl>("Caption", &TBenchControl::Caption, &TBenchControl::SetCaption);
        RegisterProperty<TBenchControl>("Align", &TBenchControl::Align, &TBenchControl::SetAlign).Default(baNone);
        RegisterProperty<TBenchControl>("Visible", &TBenchControl::Visible, &TBenchControl::SetVisible).Default(true);
        RegisterProperty<TBenchControl>("Items", &TBenchControl::Items);
    }
    int Left() const { return m_left; }
    void SetLeft(int v) { m_left = v; }
    int Top() const { return m_top; }
    void SetTop(int v) { m_top = v; }
    int Width() const { return m_width; }
    void SetWidth(int v) { m_width = v; }
    int Height() const { return m_height; }
    void SetHeight(int v) { m_height = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& v) { m_caption = v; }
    TBenchAlign Align() const { return m_align; }
    void SetAlign(TBenchAlign v) { m_align = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    // The const_cast lets the const getter hand out the list itself rather than a copy.
    TStringList* Items() const { return const_cast<TStringList*>(&m_items); }

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return m_parent; }
    // The parent is a plain pointer kept apart from the owner: every control is owned by the form
    // but may be parented to a panel.
    void SetParentComponent(TComponent* parent) override { m_parent = parent; }
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override
    {
        // Each call scans the whole of root's component list and keeps only the components whose
        // parent is this control.
        for (TComponent* c : root->ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }

private:
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    QString m_caption;
    TBenchAlign m_align = baNone;
    bool m_visible = true;
    TStringList m_items;
    TComponent* m_parent = nullptr;
};
VELMORA_IMPLEMENT_CLASS(TBenchControl)

class TBenchForm : public TComponent {
    VELMORA_CLASS(TBenchForm, TComponent)

    explicit TBenchForm(TComponent* owner) : TComponent(owner) {}
    // DestroyComponents frees the owned controls, the 500 built by BuildForm or those read by
    // ReadComponentText.
    ~TBenchForm() override
    {
        ReleaseReferences();
        DestroyComponents();
    }
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override
    {
        // Only components parented directly to the form (the panels in BuildForm) are the form's
        // children.
        for (TComponent* c : ComponentList())
            if (c->GetParentComponent() == this)
                proc(c);
    }
};
VELMORA_IMPLEMENT_CLASS(TBenchForm)

namespace {

constexpr int kComponents = 500;

// 50 panels of 9 controls each: captions, a few string lists, two levels.
std::unique_ptr<TBenchForm> BuildForm()
{
    // The classes are registered so the reader can create them by name. This runs on every
    // BuildForm call.
    RegisterClasses({TBenchControl::StaticClass(), TBenchForm::StaticClass()});
    auto form = std::make_unique<TBenchForm>(nullptr);
    form->SetName("BenchForm");
    TBenchControl* panel = nullptr;
    for (int i = 0; i < kComponents; ++i) {
        auto* control = new TBenchControl(form.get());
        control->SetName(QStringLiteral("Control%1").arg(i));
        // Controls 0, 10, …, 490 are panels parented to the form, and each of the next nine is
        // parented to the latest panel. Control0 is a panel, so panel is never null when used.
        const bool isPanel = i % 10 == 0;
        control->SetParentComponent(isPanel ? static_cast<TComponent*>(form.get()) : panel);
        if (isPanel) {
            panel = control;
            control->SetAlign(baTop);
        }
        // The expression is (i % 7) * 60, so i = 9 gives 8 + 2 × 60 = 128.
        control->SetLeft(8 + i % 7 * 60);
        control->SetTop(4 + i % 10 * 24);
        control->SetWidth(120);
        control->SetHeight(21);
        // The embedded quotes make the text writer and parser handle escaping.
        control->SetCaption(QStringLiteral("Caption of control %1 with 'quotes'").arg(i));
        // This holds for i = 1, 26, 51, …, 476, so 20 controls carry a three-item list.
        if (i % 25 == 1)
            control->Items()->SetText("first item\nsecond item\nthird item\n");
    }
    return form;
}

const QByteArray& FormText()
{
    // The function-local static builds the form once, on the first call. The form is destroyed at
    // once and only its text is kept.
    static const QByteArray text = [] {
        const auto form = BuildForm();
        return ComponentToText(form.get());
    }();
    return text;
}

void BM_FormTextParse(benchmark::State& state)
{
    const QByteArray& text = FormText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseObjectText(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_FormTextParse)->Unit(benchmark::kMillisecond);

void BM_FormTextWrite(benchmark::State& state)
{
    // The tree is parsed before timing, and bytes are reported against the source text size, not
    // the output.
    const TStreamObject tree = ParseObjectText(FormText());
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteObjectText(tree));
    state.SetBytesProcessed(int64_t(state.iterations()) * FormText().size());
}
BENCHMARK(BM_FormTextWrite)->Unit(benchmark::kMillisecond);

void BM_FormTextToBinaryToText(benchmark::State& state)
{
    for (auto _ : state) {
        // Fresh streams are made each iteration. SetPosition(0) rewinds each filled stream before
        // it is read.
        TMemoryStream text, binary, back;
        text.WriteBytes(FormText());
        text.SetPosition(0);
        ObjectTextToBinary(text, binary);
        binary.SetPosition(0);
        ObjectBinaryToText(binary, back);
        benchmark::DoNotOptimize(back.Size());
    }
}
BENCHMARK(BM_FormTextToBinaryToText)->Unit(benchmark::kMillisecond);

void BM_FormWriteComponents(benchmark::State& state)
{
    const auto form = BuildForm();
    for (auto _ : state)
        benchmark::DoNotOptimize(ComponentToText(form.get()));
}
BENCHMARK(BM_FormWriteComponents)->Unit(benchmark::kMillisecond);

void BM_FormReadComponents(benchmark::State& state)
{
    const QByteArray& text = FormText();
    for (auto _ : state) {
        // A new form is made per iteration, so destroying the components that were read is inside
        // the timing.
        TBenchForm form(nullptr);
        ReadComponentText(text, &form);
        benchmark::DoNotOptimize(form.ComponentCount());
    }
}
BENCHMARK(BM_FormReadComponents)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora
