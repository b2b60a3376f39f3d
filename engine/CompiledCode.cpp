#include "engine/CompiledCode.h"

#include "engine/CompiledCodeBytes.h"
#include "engine/CompiledCodeVerify.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"

namespace velmora {

using namespace compiled_code;

QString compiled_code::Signature()
{
    return QStringLiteral("luPascal Executable File") + QChar(0x1A);
}

// --- Writing ---

namespace {

void WriteHeader(TByteWriter& out, int classRefs, int usedUnits, int infoSize)
{
    out.Text(Signature());
    out.U8(FormatVersion);
    out.Zeros(1);
    out.I32(classRefs);
    out.I32(usedUnits);
    out.I32(infoSize);
    out.Zeros(28);
}

void WriteClassRef(TByteWriter& out, const TluClassRef& ref)
{
    out.I32(ref.ClassIndex);
    out.I32(ref.MemberIndex);
    out.U8(ref.IsMethod ? 1 : 0);
    out.Zeros(3);
    out.I32(int32_t(ref.ClassName.size()));
    out.I32(int32_t(ref.MemberName.size()));
    out.Text(ref.ClassName);
    out.Text(ref.MemberName);
}

void WriteUsedUnit(TByteWriter& out, const TluUsedUnit& unit)
{
    out.I32(int32_t(unit.Name.size()));
    out.U8(unit.IsUses ? 1 : 0);
    out.U8(unit.ScriptBased ? 1 : 0);
    out.Zeros(2);
    out.I32(unit.SourcePos);
    out.Text(unit.Name);
}

void WriteInstruction(TByteWriter& out, const TSimplifiedCode& ins)
{
    out.I32(int32_t(ins.Text.size()));
    out.I32(int32_t(ins.MemberClass.size()));
    out.U8(ins.Inst);
    out.U8(ins.ByteArg);
    out.I16(ins.WordArg);
    out.I32(ins.SourcePos);
    out.I32(ins.IntArg);
    out.I32(ins.IntArg2);
    out.I32(ins.IntArg3);
    out.I32(ins.IntArg4);
    out.Text(ins.Text);
    out.Text(ins.MemberClass);
}

} // namespace

QByteArray EncodeCompiledCode(const TluScript& script, const TluClassRefs& classRefs, const TluUsedUnits& usedUnits)
{
    const QByteArray info = EncodeScriptInfo(script.ScriptInfo());
    QByteArray bytes;
    bytes.reserve(HeaderSize + info.size() + qsizetype(script.Code().Count()) * (InstructionHeadSize + 16));
    TByteWriter out(bytes);
    WriteHeader(out, int(classRefs.size()), int(usedUnits.size()), int(info.size()));
    for (const TluClassRef& ref : classRefs)
        WriteClassRef(out, ref);
    for (const TluUsedUnit& unit : usedUnits)
        WriteUsedUnit(out, unit);
    out.Bytes(info);
    for (const TSimplifiedCode* ins = script.FirstInstruction(); ins; ins = ins->Next)
        WriteInstruction(out, *ins);
    return bytes;
}

// --- Reading ---

namespace {

// A record count of the header: non-negative, and its records cannot take
// fewer bytes than their heads, so a count the bytes cannot hold is refused
// before anything is allocated.
int32_t ReadCount(TByteReader& in, const char* what, int64_t minRecordSize, int64_t bytesAfterHeader)
{
    const int64_t offset = in.Offset();
    const int32_t count = in.I32(what);
    if (count < 0)
        TByteReader::FailAt(QStringLiteral("negative %1 %2").arg(QLatin1String(what)).arg(count), offset);
    if (minRecordSize > 0 ? int64_t(count) * minRecordSize > bytesAfterHeader : int64_t(count) > bytesAfterHeader)
        TByteReader::FailAt(
            QStringLiteral("%1 %2 exceeds the %3 bytes of the stream").arg(QLatin1String(what)).arg(count).arg(bytesAfterHeader),
            offset);
    return count;
}

struct THeader {
    int32_t ClassRefs = 0;
    int32_t UsedUnits = 0;
    int32_t InfoSize = 0;
};

THeader ReadHeader(TByteReader& in)
{
    if (in.Remaining() < 51 || in.Text(25, "signature") != Signature())
        throw EluInternalError(QStringLiteral("Invalid executable file signature"));
    const uint8_t version = in.U8("version");
    if (version != FormatVersion)
        throw EluInternalError(QStringLiteral("%1 not is a valid executable file version, expected %2")
                                   .arg(version)
                                   .arg(FormatVersion));
    in.Skip(1, "header");
    // The header's rest must be there before its counts mean anything.
    if (in.Remaining() < HeaderSize - 52)
        in.Fail(QStringLiteral("header ends after %1 bytes").arg(in.Offset()));
    const int64_t after = in.Remaining() - (HeaderSize - 52);
    THeader header;
    header.ClassRefs = ReadCount(in, "class reference count", ClassRefHeadSize, after);
    header.UsedUnits = ReadCount(in, "used unit count", UsedUnitHeadSize, after);
    header.InfoSize = ReadCount(in, "script information size", 0, after);
    in.Skip(28, "header");
    return header;
}

QString ReadName(TByteReader& in, int32_t length, const char* what)
{
    QString name = in.Text(length, what);
    if (name.isEmpty())
        in.Fail(QStringLiteral("empty %1").arg(QLatin1String(what)));
    return name;
}

TluClassRef ReadClassRef(TByteReader& in)
{
    TluClassRef ref;
    ref.ClassIndex = in.I32("class reference");
    ref.MemberIndex = in.I32("class reference");
    ref.IsMethod = in.U8("class reference") != 0;
    in.Skip(3, "class reference");
    const int32_t classLength = in.I32("class reference");
    const int32_t memberLength = in.I32("class reference");
    ref.ClassName = ReadName(in, classLength, "class name");
    ref.MemberName = ReadName(in, memberLength, "member name");
    return ref;
}

TluUsedUnit ReadUsedUnit(TByteReader& in)
{
    TluUsedUnit unit;
    const int32_t length = in.I32("used unit");
    unit.IsUses = in.U8("used unit") != 0;
    unit.ScriptBased = in.U8("used unit") != 0;
    in.Skip(2, "used unit");
    unit.SourcePos = in.I32("used unit");
    unit.Name = ReadName(in, length, "unit name");
    return unit;
}

void ReadInstruction(TByteReader& in, TStoredInstruction& ins)
{
    const int32_t textLength = in.I32("instruction");
    const int32_t memberClassLength = in.I32("instruction");
    ins.Inst = in.U8("instruction");
    ins.ByteArg = in.U8("instruction");
    ins.WordArg = in.I16("instruction");
    ins.SourcePos = in.I32("instruction");
    ins.IntArg = in.I32("instruction");
    ins.IntArg2 = in.I32("instruction");
    ins.IntArg3 = in.I32("instruction");
    ins.IntArg4 = in.I32("instruction");
    ins.Text = in.Text(textLength, "instruction text");
    ins.MemberClass = in.Text(memberClassLength, "member class name");
}

} // namespace

TCompiledCode DecodeCompiledCode(const QByteArray& bytes)
{
    TByteReader in(bytes);
    const THeader header = ReadHeader(in);
    TCompiledCode code;
    code.ClassRefs.reserve(size_t(header.ClassRefs));
    for (int32_t i = 0; i < header.ClassRefs; ++i)
        code.ClassRefs.push_back(ReadClassRef(in));
    code.UsedUnits.reserve(size_t(header.UsedUnits));
    for (int32_t i = 0; i < header.UsedUnits; ++i)
        code.UsedUnits.push_back(ReadUsedUnit(in));
    code.InfoOffset = in.Offset();
    code.InfoBlock = in.Bytes(header.InfoSize, "script information block");
    // Every record takes at least its head: the bytes left bound the count.
    code.Code.reserve(size_t(in.Remaining() / InstructionHeadSize));
    code.InstructionOffsets.reserve(code.Code.capacity());
    while (!in.AtEnd()) {
        if (in.Remaining() < InstructionHeadSize)
            in.Fail(QStringLiteral("%1 stray bytes after the last instruction").arg(in.Remaining()));
        code.InstructionOffsets.push_back(in.Offset());
        code.Code.emplace_back();
        ReadInstruction(in, code.Code.back());
    }
    VerifyInstructions(code.Code, code.InstructionOffsets);
    return code;
}

} // namespace velmora
