#pragma once
// Helpers for the compiler tests of both syntaxes (Pascal unless a fixture
// is made for another language): a script owner that is both a class
// registry and a compiler host, a small test library of routines for scripts
// to report what they compute, a test component class, and runners that turn
// a compile or a run into text.

#include "engine/ClassesRegistry.h"
#include "engine/MachineInterface.h"
#include "engine/EngineErrors.h"
#include "engine/Instruction.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/Rtti.h"
#include "languages/PascalCompilerHost.h"
#include "languages/LanguageScript.h"
#include "languages/PascalScript.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace velmora {

// The component scripts reach as a registered class: published Caption,
// Count and Buddy, plus methods the fixture registers.
class TPasWidget : public TComponent {
    VELMORA_CLASS(TPasWidget, TComponent)

    explicit TPasWidget(TComponent* owner = nullptr) : TComponent(owner) {}
    ~TPasWidget() override { ReleaseReferences(); }
    static void Publish();

    QString Caption() const { return caption; }
    void SetCaption(const QString& value) { caption = value; }
    int Count() const { return count; }
    void SetCount(int value) { count = value; }
    TPasWidget* Buddy() const { return buddy; }
    void SetBuddy(TPasWidget* value) { buddy = value; }

    QString caption;
    int count = 0;
    TPasWidget* buddy = nullptr;
};

class TPasGadget : public TPasWidget {
    VELMORA_CLASS(TPasGadget, TPasWidget)
    explicit TPasGadget(TComponent* owner = nullptr) : TPasWidget(owner) {}
};

namespace test {

// Owner of the test scripts: a class registry for host calls and a compiler
// host whose options and answers the tests set.
class PascalTestOwner : public TluRegistryOwner, public TluCompilerHost {
public:
    bool RequireDeclarations() const override { return requireDeclarations; }
    bool ShortBooleanEval() const override { return shortBooleanEval; }
    TluUnitLoad LoadUnit(TluScript& script, const QString& name, bool uses) override;
    void UnknownElement(TluScript& script, TElementContext& context) override;
    void BindExternal(TluScript& script, TluRoutineInfo& routine) override;
    void FormDirective(TluScript& script, const QString& className, const QString& fileName) override;

    bool requireDeclarations = false;
    bool shortBooleanEval = true;
    // Units that `uses` finds: name (case-folded) -> made from a script.
    QHash<QString, bool> units;
    QStringList unitRequests;          // "uses Name" / "imports Name"
    std::function<void(TElementContext&)> onUnknownElement;
    QStringList unknownElements;       // names the event was raised for
    QStringList externals;             // "Name=Dll:Entry:convention"
    QStringList formDirectives;        // "Class, File"
};

// A Pascal script with its owner and the test library registered:
//   Print(x)      appends the text of x to output
//   Dump(x)       appends the kind and value of x (as "Integer:7")
//   Fail(message) raises an exception with that message (usable as a value)
//   Widget        a TPasWidget: a property of the scripter, and a default
//                 instance whose members scripts call unqualified
// TPasWidget has the class method Create(owner) (the widget belongs to the
// fixture whatever the owner), the methods Grow(n), Bump, Total: Integer, Swap(var a, var b),
// Partner: TPasWidget (its Buddy), Describe(prefix [, suffix]): string, and the
// class method Make(caption): TPasWidget; and Sink (write-only), Serial
// (read-only) and Hollow (a method without implementation).
struct PascalFixture {
    explicit PascalFixture(TScriptLanguage language = slPascal) : PascalFixture({}, language) {}
    // first registers what the registry holds before the fixture's own classes.
    explicit PascalFixture(const std::function<void(TluClassRegistry&)>& first, TScriptLanguage language = slPascal);

    // Compiles the source; the compile error's message, or empty.
    QString CompileError(const QString& source);
    // Compiles and runs the main block: the output lines, then the message of
    // a failed compile or run ("COMPILE ERROR: ..." / "RUNTIME ERROR: ..."),
    // joined with LF; CR LF inside messages become LF.
    QString Run(const QString& source);
    // Compiles, then the code as one line per instruction (DescribeInstruction).
    QStringList Code(const QString& source);

    TluClassRegistry& registry() { return owner.Registry; }
    TluClass& WidgetClass() { return registry().Classes().DefineClass(TPasWidget::StaticClass()); }

    PascalTestOwner owner;
    TComponent holder{nullptr}; // owns the widgets scripts make
    TPasWidget* widget = nullptr;
    QStringList output;
    std::unique_ptr<TluLanguageScript> ownedScript;
    TluLanguageScript& script;
};

// The operands a test needs to recognise an instruction: "PushInteger 5",
// "StoreVarInteger x=5", "JumpIfFalse @3", "Call Fact/1", "CallProc Caption
// a255 i-1"...
QString DescribeInstruction(const TSimplifiedCode& ins);

// "row,col" of a compile error message ("...Source position: 3,5").
QString ErrorPosition(const QString& message);

// The message of the exception the call raises; empty when it raises none.
template <class F>
QString ErrorOf(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// --- Implementation ---

inline TluUnitLoad PascalTestOwner::LoadUnit(TluScript&, const QString& name, bool uses)
{
    unitRequests << (uses ? QStringLiteral("uses ") : QStringLiteral("imports ")) + name;
    const auto found = units.constFind(name.toCaseFolded());
    if (found == units.constEnd())
        throw EluInternalError(QStringLiteral("Library '%1' not found").arg(name));
    return TluUnitLoad{found.value()};
}

inline void PascalTestOwner::UnknownElement(TluScript&, TElementContext& context)
{
    unknownElements << context.Name;
    if (onUnknownElement)
        onUnknownElement(context);
}

inline void PascalTestOwner::BindExternal(TluScript&, TluRoutineInfo& routine)
{
    static const char* conventions[] = {"stdcall", "register", "pascal", "cdecl", "safecall"};
    externals << QStringLiteral("%1=%2:%3:%4")
                     .arg(routine.Name, routine.ExternalDll, routine.ExternalName,
                          QLatin1String(conventions[routine.CallingConvention]));
}

inline void PascalTestOwner::FormDirective(TluScript& script, const QString& className, const QString& fileName)
{
    TluCompilerHost::FormDirective(script, className, fileName);
    formDirectives << className + QStringLiteral(", ") + fileName;
}

inline PascalFixture::PascalFixture(const std::function<void(TluClassRegistry&)>& first, TScriptLanguage language)
    : ownedScript(MakeLanguageScript(language, &owner)), script(*ownedScript)
{
    if (first)
        first(registry());
    TluClass& internal = registry().InternalClass();
    internal.DefineMethod(QStringLiteral("Print"), 1, 0, nullptr, TluHostLink([this](TluVirtualMachine& vm) {
                              output << GetInputArgAsString(vm, 0);
                          }));
    internal.DefineMethod(QStringLiteral("Dump"), 1, 0, nullptr, TluHostLink([this](TluVirtualMachine& vm) {
                              output << GetInputArg(vm, 0).DumpText();
                          }));
    internal.DefineMethod(QStringLiteral("Fail"), 1, tkVariant, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                              throw Exception(GetInputArgAsString(vm, 0));
                          }));

    TluClass& widgets = WidgetClass();
    widgets.DefineMethod(QStringLiteral("Grow"), 1, 0, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                             auto* self = CurrentObjectAs<TPasWidget>(vm);
                             self->count += GetInputArgAsInteger(vm, 0);
                         }));
    widgets.DefineMethod(QStringLiteral("Bump"), 0, 0, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                             ++CurrentObjectAs<TPasWidget>(vm)->count;
                         }));
    widgets.DefineMethod(QStringLiteral("Total"), 0, tkInteger, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                             ReturnOutputArg(vm, Variant(CurrentObjectAs<TPasWidget>(vm)->count));
                         }));
    widgets
        .DefineMethod(QStringLiteral("Swap"), 2, 0, nullptr, TluHostLink([](TluVirtualMachine& vm) {
                          const Variant first = GetInputArg(vm, 0);
                          const Variant second = GetInputArg(vm, 1);
                          SetInputArg(vm, 0, second);
                          SetInputArg(vm, 1, first);
                      }))
        .SetVarArgs({0, 1});
    widgets.DefineMethod(QStringLiteral("Partner"), 0, tkClass, TPasWidget::StaticClass(),
                         TluHostLink([](TluVirtualMachine& vm) {
                             ReturnOutputArg(vm, Variant(ObjectToHandle(CurrentObjectAs<TPasWidget>(vm)->buddy)));
                         }));
    widgets.DefineMethod(
        QStringLiteral("Describe"), 2, tkUString, nullptr,
        TluHostLink([](TluVirtualMachine& vm) {
            const QString suffix = InputArgCount(vm) > 1 ? GetInputArgAsString(vm, 1) : QString();
            ReturnOutputArg(vm, Variant(GetInputArgAsString(vm, 0) + CurrentObjectAs<TPasWidget>(vm)->caption + suffix));
        }),
        false, 1);
    widgets.DefineMethod(QStringLiteral("Create"), 1, tkClass, TPasWidget::StaticClass(),
                         TluHostLink([this](TluVirtualMachine& vm) {
                             ReturnOutputArg(vm, Variant(ObjectToHandle(new TPasWidget(&holder))));
                         }),
                         true);
    widgets.DefineMethod(QStringLiteral("Make"), 1, tkClass, TPasWidget::StaticClass(),
                         TluHostLink([this](TluVirtualMachine& vm) {
                             auto* made = new TPasWidget(&holder);
                             made->caption = GetInputArgAsString(vm, 0);
                             ReturnOutputArg(vm, Variant(ObjectToHandle(made)));
                         }),
                         true);

    // Members that exist only to be misused: a write-only and a read-only
    // property, and a method without implementation.
    widgets.DefineProp(QStringLiteral("Sink"), tkInteger, TluHostLink(), TluHostLink([](TluVirtualMachine&) {}));
    widgets.DefineProp(QStringLiteral("Serial"), tkInteger, TluHostLink([](TluVirtualMachine& vm) {
                           ReturnOutputArg(vm, Variant(77));
                       }),
                       TluHostLink());
    widgets.DefineMethod(QStringLiteral("Hollow"), 0, 0, nullptr, TluHostLink());
    registry().Classes().DefineClass(TPasGadget::StaticClass());

    widget = new TPasWidget(&holder);
    internal.DefineObjectReference(QStringLiteral("Widget"), widget);
    registry().Objects().AddObject(widget, QStringLiteral("Widget"));
}

inline QString PascalFixture::CompileError(const QString& source)
{
    try {
        script.SetSourceText(source);
        script.Compile();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

inline QString PascalFixture::Run(const QString& source)
{
    output.clear();
    QStringList lines;
    try {
        script.SetSourceText(source);
        script.Compile();
    } catch (const Exception& e) {
        return QStringLiteral("COMPILE ERROR: ") + QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    try {
        script.CurrentMachine().Execute();
    } catch (const Exception& e) {
        output << QStringLiteral("RUNTIME ERROR: ") + QString(e.Message()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    return output.join(u'\n');
}

inline QStringList PascalFixture::Code(const QString& source)
{
    script.SetSourceText(source);
    script.Compile();
    QStringList code;
    for (const TSimplifiedCode* ins = script.FirstInstruction(); ins; ins = ins->Next)
        code << DescribeInstruction(*ins);
    return code;
}

inline QString DescribeInstruction(const TSimplifiedCode& ins)
{
    const QString name = InstructionShortName(ins.Inst);
    switch (ins.Inst) {
    case inPushInteger:
        return name + u' ' + QString::number(ins.IntArg);
    case inPushDouble:
        return name + u' ' + QString::number(ins.DoubleArg());
    case inPushString:
        return name + QStringLiteral(" '") + ins.Text + u'\'';
    case inPushConst:
        return name + u' ' + QString::number(ins.ByteArg);
    case inStoreVarInteger:
    case inStoreVarRefInteger:
        return name + u' ' + ins.Text + u'=' + QString::number(ins.IntArg3);
    case inStoreVarDouble:
    case inStoreVarRefDouble:
        return name + u' ' + ins.Text + u'=' + QString::number(ins.DoubleArg());
    case inStoreVarString:
    case inStoreVarRefString:
        return name + u' ' + ins.Text.mid(ins.IntArg4) + QStringLiteral("='") + ins.Text.left(ins.IntArg4) + u'\'';
    case inStoreVarConst:
    case inStoreVarRefConst:
        return name + u' ' + ins.Text + u'=' + QString::number(ins.ByteArg);
    case inCopyVar:
    case inCopyVarRef:
        return name + u' ' + ins.Text.left(ins.IntArg4) + QStringLiteral("->") + ins.Text.mid(ins.IntArg4);
    case inCall:
        return name + u' ' + ins.Text + u'/' + QString::number(ins.ByteArg) + QStringLiteral(" @") +
               QString::number(ins.IntArg);
    case inVarTest:
    case inVarTestInteger:
    case inVarTestDouble:
    case inVarTestString:
    case inVarTestVar:
        return name + u' ' + ins.Text + QStringLiteral(" s") + QString::number(ins.ByteArg) + QStringLiteral(" @") +
               QString::number(ins.IntArg);
    case inCallProc:
    case inCallClassProc:
        return name + u' ' + ins.Text + QStringLiteral(" a") + QString::number(ins.ByteArg) + QStringLiteral(" i") +
               QString::number(ins.IntArg) + (ins.WordArg ? QStringLiteral(" m") : QString());
    case inPrepare:
        return name + u' ' + ins.Text + u' ' + QString::number(ins.IntArg);
    case inGlobalPrepare:
    case inArrayOf:
    case inPushOutput:
        return name + u' ' + QString::number(ins.IntArg);
    case inPushIdxVar:
    case inPushGlobalIdxVar:
    case inStoreIdxVar:
    case inStoreIdxVarRef:
    case inStoreGlobalIdxVar:
        return name + u' ' + ins.Text + u'[' + QString::number(ins.ByteArg) + u']';
    case inTryFinally:
    case inTryExcept:
        return name + QStringLiteral(" @") + QString::number(ins.IntArg) + QStringLiteral(" @") +
               QString::number(ins.IntArg3);
    default:
        break;
    }
    if (IsJumpInstruction(ins.Inst))
        return name + QStringLiteral(" @") + QString::number(ins.IntArg);
    return ins.Text.isEmpty() ? name : name + u' ' + ins.Text;
}

inline QString ErrorPosition(const QString& message)
{
    const QString marker = QStringLiteral("Source position: ");
    const qsizetype at = message.lastIndexOf(marker);
    return at < 0 ? QString() : message.mid(at + marker.size()).trimmed();
}

} // namespace test
} // namespace velmora
