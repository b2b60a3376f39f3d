// Compiled code streams: the byte layout written out by hand for a tiny
// script, loading into another script, the cache, and the refusals of the loader.

#include "engine/tests/CompiledCodeTestSupport.h"

#include "engine/Breaks.h"
#include "engine/EngineErrors.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/Stream.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Emitter;
using test::ScriptFixture;

// UTF-16LE of an ASCII text, as hex.
std::string Utf16Hex(const char* text)
{
    // Each ASCII character gives its byte as two lowercase hex digits, then "00" for the high
    // byte; for example, "A" becomes "4100".
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (const char* p = text; *p; ++p) {
        hex += digits[uint8_t(*p) >> 4];
        hex += digits[uint8_t(*p) & 15];
        hex += "00";
    }
    return hex;
}

std::string Hex(const QByteArray& bytes)
{
    // toHex writes two lowercase digits per byte with no separators, which is the form the
    // expected strings use.
    return bytes.toHex().toStdString();
}

// The tiny script: a float, a jump over a string to the end, a host call
// with its class name; one implicit class reference and one used unit.
void EmitTinyScript(Emitter& e)
{
    // Class index 2 and member index 5 match the indices the call's member code encodes below.
    e.s.AddClassRef(TluClassRef{2, 5, true, QStringLiteral("Bar"), QStringLiteral("TFoo")});
    e.s.AddUsedUnit(TluUsedUnit{QStringLiteral("Utils"), true, false, 12});
    e.PushDouble(1.5).SourcePos = 3;
    e.Jump(inJump, QStringLiteral("End")).SourcePos = 7;
    TSimplifiedCode& call = e.Op(inCallProc, -1);
    call.ByteArg = 1;
    call.WordArg = 1;
    call.SourcePos = 9;
    call.Text = QStringLiteral("Bar");
    call.MemberClass = QStringLiteral("TFoo");
    call.IntArg4 = TluScript::MemberRefCode(mkMethodCall, 2, 5);
    e.s.DefineLabel(QStringLiteral("End"));
}

TEST(CompiledCodeBytes, TinyScriptIsWrittenByteForByte)
{
    ScriptFixture fixture(&EmitTinyScript);
    fixture.script.Compile();
    // Compile fills the code cache with the stream under test; the information block's bytes come
    // from EncodeScriptInfo instead of being spelled out.
    const QByteArray bytes = fixture.script.CodeCache();
    const QByteArray info = EncodeScriptInfo(fixture.script.ScriptInfo());
    ASSERT_GT(info.size(), 0);
    // Little-endian, as the stream stores every 32-bit field.
    auto le32 = [](uint32_t v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return Hex(b);
    };

    // The expected stream runs header, class references, used units, information block, then the
    // instruction records in code order.
    const std::string header = Utf16Hex("luPascal Executable File") + "1a00" // signature
                               + "04" + "00"                                  // version, reserved
                               + "01000000" + "01000000" + le32(uint32_t(info.size())) // Nc, Nu, Ni
                               + std::string(56, '0');                        // 28 reserved bytes
    // The two name lengths count characters, class name first, and the UTF-16 names follow in that
    // same order.
    const std::string classRef = std::string("02000000") + "05000000" // class index 2, member index 5
                                 + "01" + "000000"                       // a method, reserved
                                 + "04000000" + "03000000"               // name lengths
                                 + Utf16Hex("TFoo") + Utf16Hex("Bar");
    const std::string usedUnit = std::string("05000000") + "01" + "00" + "0000" // length, uses, not a script
                                 + "0c000000" + Utf16Hex("Utils");               // source offset 12
    // 1.5 is 0x3FF8000000000000: IntArg3 holds the low half, IntArg4 the high half.
    const std::string pushDouble = std::string("00000000") + "00000000" + "02" + "00" + "0000" + "03000000" +
                                   "00000000" + "00000000" + "00000000" + "0000f83f";
    // The jump's operand is the index + 1 of the instruction after the last (the end).
    const std::string jump = std::string("00000000") + "00000000" + "23" + "00" + "0000" + "07000000" +
                             "03000000" + "00000000" + "00000000" + "00000000";
    // Member code: member 5 * 4 + (class 2 shl 17) + 3 (method call) = 0x40017.
    const std::string callProc = std::string("03000000") + "04000000" + "43" + "01" + "0100" + "09000000" +
                                 "ffffffff" + "00000000" + "00000000" + "17000400" + Utf16Hex("Bar") +
                                 Utf16Hex("TFoo");

    EXPECT_EQ(Hex(bytes), header + classRef + usedUnit + Hex(info) + pushDouble + jump + callProc);
}

TEST(CompiledCodeBytes, InformationBlockReadsAsComponentText)
{
    ScriptFixture fixture([](Emitter& e) {
        e.Globals({QStringLiteral("Total")});
        e.Begin(QStringLiteral("Twice"), {QStringLiteral("x")});
        e.End();
    });
    fixture.script.Compile();
    TMemoryStream block;
    block.WriteBytes(EncodeScriptInfo(fixture.script.ScriptInfo()));
    block.SetPosition(0);
    TMemoryStream text;
    // Converting to component text lets the properties be checked by name instead of by byte.
    ObjectBinaryToText(block, text);
    const QString shown = QString::fromUtf8(text.Bytes());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("object TluScriptInfo"))) << shown.toStdString();
    for (const char* expected : {"Routines = <", "Name = 'Twice'", "VarName = 'x'", "ArgIndex = 0",
                                 "Modifier = moNone", "CallingConvention = ccRegister", "Globals = <",
                                 "VarName = 'Total'", "Global = True", "IsForm = False"})
        EXPECT_TRUE(shown.contains(QLatin1String(expected))) << expected << "\n" << shown.toStdString();
}

TEST(CompiledCodeLoad, LoadedCodeRunsAndSavesTheSameBytes)
{
    ScriptFixture source([](Emitter& e) {
        e.Globals({QStringLiteral("g")});
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        test::EmitCountRoutine(e);
        e.BeginMain();
        e.PushInt(1000);
        e.Call(QStringLiteral("Count"), 1);
        e.Op(inPushOutput, 0);
        e.StoreGlobal(0);
        e.PushDouble(2.25);
        e.End();
    });
    // The source runs first, and the loaded copy must give the same result with no source at all.
    const Variant expected = source.vm().Execute();
    const QByteArray saved = test::SavedBytes(source.script);

    TluScript loaded;
    test::LoadBytes(loaded, saved);
    EXPECT_TRUE(loaded.Compiled());
    // Code loaded from a stream brings no source lines.
    EXPECT_TRUE(loaded.SourceLines().isEmpty());
    EXPECT_EQ(loaded.CurrentMachine().Execute().ToString(), expected.ToString());
    // Running the loaded code stores Count's result, 1000, in global 0.
    EXPECT_EQ(loaded.ScriptInfo().Globals.At(0).Value().ToString(), QStringLiteral("1000"));
    // Saving the loaded script reproduces the original bytes exactly.
    EXPECT_EQ(test::SavedBytes(loaded), saved);
    ASSERT_NE(loaded.ScriptInfo().FindRoutine(QStringLiteral("Count")), nullptr);
    EXPECT_EQ(loaded.ScriptInfo().FindRoutine(QStringLiteral("Count"))->EntryInstruction->Inst, inPrepare);
}

TEST(CompiledCodeLoad, CacheIsTheCompiledCodeEvenAfterRunsAndResolvedPositions)
{
    ScriptFixture fixture([](Emitter& e) {
        e.PushInt(4).SourcePos = 40;
        e.Op(inRet).SourcePos = 44;
    });
    fixture.script.SetSourceText(QStringLiteral("line one\r\nline two\r\nline three\r\nline four\r\nline five"));
    fixture.script.Compile();
    const QByteArray compiled = fixture.script.CodeCache();
    // Running resolves source positions against the text; saving must still return the bytes from
    // compile time.
    fixture.vm().Execute();
    ASSERT_TRUE(fixture.script.PositionsResolved());
    EXPECT_EQ(test::SavedBytes(fixture.script), compiled);
    // A break patched into the linked code changes nothing saved either.
    fixture.script.Breaks().Add(5);
    EXPECT_EQ(test::SavedBytes(fixture.script), compiled);
}

TEST(CompiledCodeLoad, SavingAnUncompiledScriptCompilesThatScript)
{
    ScriptFixture fixture([](Emitter& e) { e.PushInt(7); });
    // The untouched second script shows that saving compiles only the script being saved.
    ScriptFixture other([](Emitter& e) { e.PushInt(8); });
    const QByteArray saved = test::SavedBytes(fixture.script);
    EXPECT_TRUE(fixture.script.Compiled());
    EXPECT_FALSE(other.script.Compiled());
    EXPECT_EQ(saved, fixture.script.CodeCache());
}

TEST(CompiledCodeLoad, StreamEndingAfterTheInformationBlockGivesNoCode)
{
    ScriptFixture fixture([](Emitter& e) { e.PushInt(7); });
    fixture.script.Compile();
    TluScript loaded;
    // Only the header and information block are loaded; that is accepted, gives no instructions,
    // and running returns null.
    test::LoadBytes(loaded, test::HeaderAndInfo(fixture.script.CodeCache()));
    EXPECT_TRUE(loaded.Compiled());
    EXPECT_EQ(loaded.Code().Count(), 0);
    EXPECT_TRUE(loaded.CurrentMachine().Execute().IsNull());
}

TEST(CompiledCodeLoad, LoadedCodeReportsPositionZeroInsteadOfWalkingNoSource)
{
    ScriptFixture fixture([](Emitter& e) {
        e.BeginMain();
        e.PushInt(1).SourcePos = 30;
        e.PushInt(0).SourcePos = 33;
        e.Op(inOperDiv).SourcePos = 35;
        e.End();
    });
    // The source text belongs to the fixture only; the loaded script has none, so its error
    // position must be 0,0.
    fixture.script.SetSourceText(QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk"));
    TluScript loaded;
    test::LoadBytes(loaded, test::SavedBytes(fixture.script));
    // Dividing 1 by 0 is expected to raise; if nothing is raised, the message is empty and the
    // check fails.
    const QString message = test::ErrorOf([&] { loaded.CurrentMachine().Execute(); });
    EXPECT_TRUE(message.endsWith(QStringLiteral("Source position: 0,0"))) << message.toStdString();
}

TEST(CompiledCodeLoad, RefusedWhileTheScriptRuns)
{
    QString message;
    ScriptFixture tiny([](Emitter& e) { e.PushInt(1); });
    const QByteArray bytes = test::SavedBytes(tiny.script);
    ScriptFixture running([&](Emitter& e) { e.PushInt(1); });
    // The load is tried only once Running turns true; if the callback never fires then, the
    // message stays empty and the check fails.
    running.vm().OnRunningChanged = [&](TluVirtualMachine& vm) {
        if (vm.Running())
            message = test::ErrorOf([&] { test::LoadBytes(running.script, bytes); });
    };
    running.vm().Execute();
    EXPECT_EQ(message, QStringLiteral("Cannot load code from stream while script is running."));
}

} // namespace
} // namespace velmora
