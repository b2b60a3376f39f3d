// Damaged compiled code: each file is refused with the signature, version or
// "Unable to read stream" error naming the fault, and the script it was
// loaded into is left cleared. Counts and lengths near 2^31 are refused by
// their checks, before anything is allocated for them.

#include "engine/tests/CompiledCodeTestSupport.h"

#include "engine/Instruction.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextTree.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace velmora {
namespace {

using test::Emitter;
using test::ScriptFixture;

// Globals, a routine with an argument and a local, loops, a call, a host call
// and a used unit: every kind of record and operand the checks look at.
void EmitSample(Emitter& e)
{
    // A used unit gives the stream a used-unit record; the unit-name cases at byte 92 damage its
    // length field.
    e.s.AddUsedUnit(TluUsedUnit{QStringLiteral("Utils"), true, false, 4});
    e.Globals({QStringLiteral("g")});
    e.Jump(inJump, QStringLiteral("___MAIN___"));
    test::EmitCountRoutine(e);
    e.BeginMain();
    e.PushInt(10);
    e.Call(QStringLiteral("Count"), 1);
    e.Op(inPushOutput, 0);
    e.StoreGlobal(0);
    // A host call whose member code is just mkMethodCall; MemberCodeOfKind0 overwrites this
    // IntArg4.
    TSimplifiedCode& call = e.Op(inCallProc, -1);
    call.Text = QStringLiteral("Beep");
    call.IntArg4 = mkMethodCall;
    e.End();
}

// Each call builds and saves a fresh fixture, so each case damages its own copy.
QByteArray SampleBytes()
{
    ScriptFixture fixture(&EmitSample);
    return test::SavedBytes(fixture.script);
}

// Little-endian: -1 becomes FF FF FF FF, and 0x7FFFFFFF becomes FF FF FF 7F.
void PutInt32(QByteArray& bytes, qsizetype at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char((uint32_t(value) >> (8 * i)) & 0xFF);
}

int32_t GetInt32(const QByteArray& bytes, qsizetype at)
{
    // The bytes are assembled unsigned and cast only at the end, so FF FF FF FF reads back as -1.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return int32_t(value);
}

// After the 50-byte signature come the version at 50, a reserved byte at 51, then Nc, Nu and Ni,
// then 28 reserved bytes from 64 to 91. The first record therefore starts at 92.
constexpr qsizetype kNc = 52, kNu = 56, kNi = 60;
// Fields of an instruction record, from its start.
constexpr qsizetype kTextLength = 0, kInst = 8, kIntArg = 16, kIntArg4 = 28;

// The record start of the first instruction with that opcode.
qsizetype RecordOf(const QByteArray& bytes, TInstruction inst)
{
    // Decodes the intact stream to learn where each record starts; returns -1 if no instruction
    // has that opcode.
    const test::DecodedStream decoded(bytes);
    for (int i = 0; i < decoded.instructions.Count(); ++i) {
        if (decoded.instructions.At(i)->Inst == inst)
            return qsizetype(decoded.code.InstructionOffsets[size_t(i)]);
    }
    return -1;
}

int InstructionCount(const QByteArray& bytes)
{
    return test::DecodedStream(bytes).instructions.Count();
}

// Replaces the information block by the binary stream of another object.
QByteArray WithInfo(const QByteArray& bytes, const std::function<void(TStreamObject&)>& change)
{
    const test::DecodedStream decoded(bytes);
    const compiled_code::TCompiledCode& code = decoded.code;
    TMemoryStream block;
    block.WriteBytes(code.InfoBlock);
    block.SetPosition(0);
    // The block is parsed as an object so the callback can change it before it is written again.
    TStreamObject info = ReadObjectBinary(block);
    change(info);
    TMemoryStream changed;
    WriteObjectBinary(info, changed);
    QByteArray result = bytes.left(code.InfoOffset) + changed.Bytes() + bytes.mid(code.InfoOffset + code.InfoBlock.size());
    // Ni must match the new block length; otherwise the loader would read the old size and cut the
    // object short or take instruction bytes into it.
    PutInt32(result, kNi, int32_t(changed.Bytes().size()));
    return result;
}

struct DamagedCase {
    const char* name;
    std::function<QByteArray(QByteArray)> damage;
    const char* expected; // a part of the error message
};

QString LoadError(const QByteArray& bytes)
{
    // The target is compiled first, so a refused load has real code, a cache and used units to
    // discard.
    ScriptFixture target([](Emitter& e) { e.PushInt(1); });
    target.script.Compile();
    const QString message = test::ErrorOf([&] { test::LoadBytes(target.script, bytes); });
    // A refused file leaves nothing of the script's code behind.
    if (!message.isEmpty() && (target.script.Compiled() || target.script.Code().Count() != 0 ||
                               !target.script.CodeCache().isEmpty() || !target.script.UsedUnits().empty()))
        return QStringLiteral("script not cleared after: ") + message;
    return message;
}

class DamagedFiles : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFiles, AreRefusedAndLeaveTheScriptCleared)
{
    const QByteArray bytes = GetParam().damage(SampleBytes());
    const QString message = LoadError(bytes);
    // Every refusal is expected to begin with INTERNAL ERROR and CRLF.
    EXPECT_TRUE(message.startsWith(QStringLiteral("INTERNAL ERROR\r\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QLatin1String(GetParam().expected))) << message.toStdString();
}

// The cases that make the reader run short check only this prefix.
const char* const kUnable = "Unable to read stream (";

QByteArray SetAt(QByteArray bytes, qsizetype at, int32_t value)
{
    PutInt32(bytes, at, value);
    return bytes;
}

QByteArray SetInRecord(QByteArray bytes, TInstruction inst, qsizetype field, int32_t value)
{
    return SetAt(bytes, RecordOf(bytes, inst) + field, value);
}

QByteArray SetOpcode(QByteArray bytes, TInstruction inst, uint8_t opcode)
{
    bytes[RecordOf(bytes, inst) + kInst] = char(opcode);
    return bytes;
}

QByteArray SetInfoProperty(const QByteArray& bytes, const QString& name, const TStreamValue& value)
{
    return WithInfo(bytes, [&](TStreamObject& info) { info.properties.push_back(TStreamProperty{name, value, 0}); });
}

// Each case damages the saved sample. A header count is made negative, one too large (the reader
// then runs past the data) or 2147483647. Other cases damage a length, an opcode, an operand, the
// information block, or append trailing bytes.
const DamagedCase kCases[] = {
    {"BadSignature", [](QByteArray b) { b[2] = 'X'; return b; }, "Invalid executable file signature"},
    {"TextFile", [](QByteArray) { return QByteArray("program Main;\nbegin\nend.\n"); }, "Invalid executable file signature"},
    {"Version5", [](QByteArray b) { b[50] = 5; return b; }, "5 not is a valid executable file version, expected 4"},
    {"NcNegative", [](QByteArray b) { return SetAt(b, kNc, -1); }, "negative class reference count -1"},
    {"NcOneTooMany", [](QByteArray b) { return SetAt(b, kNc, GetInt32(b, kNc) + 1); }, kUnable},
    {"NcHuge", [](QByteArray b) { return SetAt(b, kNc, 0x7FFFFFFF); }, "class reference count 2147483647 exceeds"},
    {"NuNegative", [](QByteArray b) { return SetAt(b, kNu, -5); }, "negative used unit count -5"},
    {"NuOneTooMany", [](QByteArray b) { return SetAt(b, kNu, GetInt32(b, kNu) + 1); }, kUnable},
    {"NuHuge", [](QByteArray b) { return SetAt(b, kNu, 0x7FFFFFFF); }, "used unit count 2147483647 exceeds"},
    {"NiNegative", [](QByteArray b) { return SetAt(b, kNi, -1); }, "negative script information size -1"},
    {"NiOneTooMany", [](QByteArray b) { return SetAt(b, kNi, GetInt32(b, kNi) + 1); }, kUnable},
    {"NiHuge", [](QByteArray b) { return SetAt(b, kNi, 0x7FFFFFFF); }, "script information size 2147483647 exceeds"},
    {"UnitNameLengthNegative", [](QByteArray b) { return SetAt(b, 92, -2); }, "negative length -2 of unit name"},
    {"UnitNameLengthPastTheEnd", [](QByteArray b) { return SetAt(b, 92, 0x7FFFFFFF); }, "unit name needs"},
    {"UnitNameEmpty", [](QByteArray b) { return SetAt(b, 92, 0); }, kUnable},
    {"TextLengthNegative", [](QByteArray b) { return SetInRecord(b, inPrepare, kTextLength, -1); },
     "negative length -1 of instruction text"},
    {"TextLengthPastTheEnd", [](QByteArray b) { return SetInRecord(b, inPrepare, kTextLength, 0x7FFFFFFF); },
     "instruction text needs"},
    {"Opcode79", [](QByteArray b) { return SetOpcode(b, inRet, 79); }, "unknown opcode"},
    {"Opcode255", [](QByteArray b) { return SetOpcode(b, inRet, 255); }, "unknown opcode"},
    {"StoredBreakPoint", [](QByteArray b) { return SetOpcode(b, inRet, inBreakPoint); }, "breakpoint"},
    {"Jump0", [](QByteArray b) { return SetInRecord(b, inJump, kIntArg, 0); }, "target 0 outside 1.."},
    {"JumpPastTheEnd", [](QByteArray b) { return SetInRecord(b, inJump, kIntArg, InstructionCount(b) + 1); },
     "target"},
    {"CallIntoTheMiddle", [](QByteArray b) { return SetInRecord(b, inCall, kIntArg, 3); }, "is not a routine entry"},
    {"MemberCodeOfKind0", [](QByteArray b) { return SetInRecord(b, inCallProc, kIntArg4, 4); }, "has no kind"},
    {"LocalPastItsFrame", [](QByteArray b) { return SetInRecord(b, inPushVar, kIntArg, 1); }, "variable index 1 outside"},
    {"GlobalPastTheCells", [](QByteArray b) { return SetInRecord(b, inStoreGlobalVar, kIntArg, 3000); },
     "global index 3000 outside"},
    {"InfoTrailingByte",
     [](QByteArray b) {
         // A zero byte goes right after the information block, and Ni grows by one to cover it, so
         // the object reader finds 1 byte left over.
         const test::DecodedStream decoded(b);
         b.insert(decoded.code.InfoOffset + decoded.code.InfoBlock.size(), '\0');
         return SetAt(b, kNi, GetInt32(b, kNi) + 1);
     },
     "1 bytes after the object"},
    {"InfoUnknownProperty",
     [](QByteArray b) { return SetInfoProperty(b, QStringLiteral("Colour"), TStreamValue::String(QStringLiteral("red"))); },
     "unknown property 'Colour'"},
    {"InfoWrongKind", [](QByteArray b) { return SetInfoProperty(b, QStringLiteral("IsForm"), TStreamValue::Integer(1)); },
     "property 'IsForm' has the wrong kind"},
    {"InfoOtherClass", [](QByteArray b) { return WithInfo(b, [](TStreamObject& o) { o.className = "TForm"; }); },
     "instead of TluScriptInfo"},
    {"OneStrayByte", [](QByteArray b) { return b + QByteArray(1, '\x01'); }, "1 stray bytes after the last instruction"},
    {"ThirtyOneStrayBytes", [](QByteArray b) { return b + QByteArray(31, '\0'); },
     "31 stray bytes after the last instruction"},
};

// The last argument names each instantiation after its case, so a failure shows the case name,
// such as NcHuge.
INSTANTIATE_TEST_SUITE_P(CompiledCode, DamagedFiles, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Reserved bytes are ignored when read and written 0 when the loaded code is saved.
TEST(DamagedFilesReserved, ReservedBytesAreIgnoredAndSavedAsZero)
{
    const QByteArray bytes = SampleBytes();
    QByteArray dirty = bytes;
    // Byte 51 follows the version, 64 and 91 are the first and last reserved header bytes, and 98
    // and 99 are the used unit record's reserved pair after its length and two flags; 0x5A is an
    // arbitrary non-zero filler.
    for (qsizetype i : {qsizetype(51), qsizetype(64), qsizetype(91), qsizetype(92 + 6), qsizetype(92 + 7)})
        dirty[i] = char(0x5A);
    ScriptFixture target([](Emitter& e) { e.PushInt(1); });
    test::LoadBytes(target.script, dirty);
    // An identical save shows the filler was ignored on load and written back as zero.
    EXPECT_EQ(test::SavedBytes(target.script), bytes);
}

// Every cut of the stream is refused, except at the end of the information
// block or of an instruction record, where what is left is a shorter program
// (still refused when its jumps lead past its end).
TEST(DamagedFilesTruncated, EveryCutInsideARecordIsRefused)
{
    const QByteArray bytes = SampleBytes();
    const test::DecodedStream decoded(bytes);
    const compiled_code::TCompiledCode& code = decoded.code;
    // The end of the information block and each instruction start are the cut points that leave
    // only whole records.
    QSet<qsizetype> boundaries{qsizetype(code.InfoOffset + code.InfoBlock.size())};
    for (int64_t offset : code.InstructionOffsets)
        boundaries.insert(qsizetype(offset));
    // Size 0 is included and fails the signature check; the full size is not tested here.
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        const QString message = LoadError(bytes.left(size));
        // At a boundary, loading may succeed; a boundary cut that fails is still held to the
        // checks below.
        if (boundaries.contains(size) && message.isEmpty())
            continue;
        EXPECT_TRUE(message.startsWith(QStringLiteral("INTERNAL ERROR\r\n"))) << size << ": " << message.toStdString();
        // A cut either breaks the signature or makes the reader run short.
        EXPECT_TRUE(message.contains(QLatin1String(kUnable)) ||
                    message.contains(QLatin1String("Invalid executable file signature")))
            << size << ": " << message.toStdString();
    }
}

TEST(DamagedFilesTruncated, ErrorsNameTheByteOffset)
{
    QByteArray bytes = SampleBytes();
    // Jump target 0 is refused, and the message must name where that record starts, as "at byte
    // N)" with N its offset.
    const qsizetype record = RecordOf(bytes, inJump);
    PutInt32(bytes, record + kIntArg, 0);
    EXPECT_TRUE(LoadError(bytes).contains(QStringLiteral("at byte %1)").arg(record)));
}

} // namespace
} // namespace velmora
