// Loaded code and the registry of the loading owner: host classes and
// members are found again by name when positions moved, a missing member is
// named at the first run, and classes the code reached only through a
// member's result are registered again while loading.

#include "host/rtl/RttiProperty.h"
#include "languages/tests/PascalTestSupport.h"

#include "host/rtl/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora {

// A part reached only through THolder.Part: its class is registered when a
// script first goes through that property.
class TPasPart : public TComponent {
    VELMORA_CLASS(TPasPart, TComponent)
    explicit TPasPart(TComponent* owner = nullptr) : TComponent(owner) {}
    static void Publish();
    QString Label() const { return label; }
    void SetLabel(const QString& value) { label = value; }
    QString label = QStringLiteral("the part");
};

class TPasHolder : public TComponent {
    VELMORA_CLASS(TPasHolder, TComponent)
    explicit TPasHolder(TComponent* owner = nullptr) : TComponent(owner), part(new TPasPart(this)) {}
    static void Publish();
    TPasPart* Part() const { return part; }
    void SetPart(TPasPart* value) { part = value; }
    TPasPart* part;
};

VELMORA_IMPLEMENT_CLASS(TPasPart)
VELMORA_IMPLEMENT_CLASS(TPasHolder)

void TPasPart::Publish()
{
    RegisterProperty<TPasPart>("Label", &TPasPart::Label, &TPasPart::SetLabel);
}

void TPasHolder::Publish()
{
    RegisterProperty<TPasHolder>("Part", &TPasHolder::Part, &TPasHolder::SetPart);
}

namespace {

QByteArray Save(TluScript& script)
{
    TMemoryStream stream;
    script.SaveCodeToStream(stream);
    return stream.Bytes();
}

// Loads and runs the bytes in a new script of the fixture: output lines, then the error.
QString LoadAndRun(test::PascalFixture& fixture, TluPascalScript& script, const QByteArray& bytes, int runs = 1)
{
    fixture.output.clear();
    try {
        TMemoryStream stream;
        stream.WriteBytes(bytes);
        stream.SetPosition(0);
        script.LoadCodeFromStream(stream);
        for (int i = 0; i < runs; ++i)
            script.CurrentMachine().Execute();
    } catch (const Exception& e) {
        fixture.output << QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return fixture.output.join(u'\n');
}

const QString kWidgetProgram = QStringLiteral("begin\n"
                                              "  Widget.Grow(2);\n"
                                              "  Print(Widget.Total);\n"
                                              "  Print(TPasWidget.Make('made').Describe('<', '>'));\n"
                                              "end.\n");

TEST(CompiledLinks, ClassInsertedAtTheFrontStillRuns)
{
    test::PascalFixture compiling;
    EXPECT_EQ(compiling.Run(kWidgetProgram), QStringLiteral("2\n<made>"));
    const QByteArray bytes = Save(compiling.script);

    test::PascalFixture shifted([](TluClassRegistry& registry) {
        registry.Classes().DefineClass(TPasGadget::StaticClass(), QStringLiteral("TFirstComer"));
    });
    ASSERT_NE(shifted.WidgetClass().Index(), compiling.WidgetClass().Index());
    TluPascalScript loaded(&shifted.owner);
    // Twice: the first run links by name, the second reuses that link.
    EXPECT_EQ(LoadAndRun(shifted, loaded, bytes, 2), QStringLiteral("2\n<made>\n4\n<made>"));
}

TEST(CompiledLinks, DefaultInstanceIsFoundAgainByItsClass)
{
    test::PascalFixture compiling;
    compiling.Run(kWidgetProgram);
    const QByteArray bytes = Save(compiling.script);

    // One more default instance ahead of Widget: Widget's position moved, and
    // the instance now at the stored position could take the calls.
    TComponent decoys(nullptr);
    auto* decoy = new TPasGadget(&decoys);
    test::PascalFixture extra([&](TluClassRegistry& registry) {
        registry.Objects().AddObject(decoy, QStringLiteral("Decoy"));
    });
    TluPascalScript loaded(&extra.owner);
    EXPECT_EQ(LoadAndRun(extra, loaded, bytes), QStringLiteral("2\n<made>"));
    EXPECT_EQ(extra.widget->count, 2);
    EXPECT_EQ(decoy->count, 0);
}

TEST(CompiledLinks, RemovedMethodIsNamedAtTheFirstRun)
{
    test::PascalFixture compiling;
    compiling.Run(kWidgetProgram);
    const QByteArray bytes = Save(compiling.script);

    test::PascalFixture without;
    without.WidgetClass().FindMethod(QStringLiteral("Grow"))->Name = QStringLiteral("Enlarge");
    TluPascalScript loaded(&without.owner);
    const QString result = LoadAndRun(without, loaded, bytes);
    EXPECT_TRUE(result.contains(QStringLiteral("Error in loaded compiled code: Method \"TPasWidget.Grow\" not registered")))
        << result.toStdString();
}

TEST(CompiledLinks, ClassReachedThroughAPropertyIsRegisteredWhenLoading)
{
    auto holderOwner = [](test::PascalFixture& fixture) {
        fixture.registry().InternalClass().DefineObjectReference(QStringLiteral("Holder"),
                                                                 new TPasHolder(&fixture.holder));
    };
    test::PascalFixture compiling;
    holderOwner(compiling);
    EXPECT_EQ(compiling.registry().Classes().FindClass(QStringLiteral("TPasPart")), nullptr);
    EXPECT_EQ(compiling.Run(QStringLiteral("begin\n  Print(Holder.Part.Label);\nend.\n")), QStringLiteral("the part"));
    const TluClassRefs& refs = compiling.script.ClassRefs();
    EXPECT_NE(std::find_if(refs.begin(), refs.end(),
                           [](const TluClassRef& ref) {
                               return ref.MemberName == QStringLiteral("Part") && ref.ClassName == QStringLiteral("TPasHolder");
                           }),
              refs.end());
    const QByteArray bytes = Save(compiling.script);

    test::PascalFixture fresh;
    holderOwner(fresh);
    ASSERT_EQ(fresh.registry().Classes().FindClass(QStringLiteral("TPasPart")), nullptr);
    TluPascalScript loaded(&fresh.owner);
    EXPECT_EQ(LoadAndRun(fresh, loaded, bytes), QStringLiteral("the part"));
    EXPECT_NE(fresh.registry().Classes().FindClass(QStringLiteral("TPasPart")), nullptr);

    // Without the member the reference names, the load itself fails.
    test::PascalFixture missing;
    TluPascalScript refused(&missing.owner);
    const QString error = LoadAndRun(missing, refused, bytes);
    EXPECT_TRUE(error.startsWith(QStringLiteral("INTERNAL ERROR\nError loading implicit class reference.\n")))
        << error.toStdString();
    EXPECT_FALSE(refused.Compiled());
}

} // namespace
} // namespace velmora
