/*
 * Writes and reads compiled code streams. Encoding writes the header, class references, used units
 * and the information block through TByteWriter, then sizes the buffer once for every instruction
 * record and fills it through a raw pointer. Decoding reads the same sections through TByteReader,
 * which throws at the first short read. Header counts are bounded by the stream's length before
 * anything is reserved. Instructions are appended to the caller's list and then verified, and a
 * copy with its reserved bytes cleared is kept as Canonical.
 */
#include "engine/CompiledCode.h"

#include "engine/CodeList.h"
#include "engine/CompiledCodeBytes.h"
#include "engine/CompiledCodeVerify.h"
#include "engine/EngineErrors.h"
#include "engine/Script.h"

#include <QtEndian>

namespace velmora {

using namespace compiled_code;

QString compiled_code::Signature()
{
    // These are 25 code units, so 50 bytes once written as UTF-16; ReadHeader reads exactly 25
    // units back.
    return QStringLiteral("luPascal Executable File") + QChar(0x1A);
}

// --- Writing ---

namespace {

void WriteHeader(TByteWriter& out, int classRefs, int usedUnits, int infoSize)
{
    // The signature takes bytes 0 to 49, the version byte 50, a reserved byte 51, the three counts
    // bytes 52 to 63, and 28 reserved bytes 64 to 91. That is 92 bytes, equal to HeaderSize and to
    // the positions Canonical clears.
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
    // The head is 4 + 4 + 1 + 3 + 4 + 4 = 20 bytes (ClassRefHeadSize), with reserved bytes 9 to
    // 11; the names follow it.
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
    // The head is 4 + 1 + 1 + 2 + 4 = 12 bytes (UsedUnitHeadSize), with reserved bytes 6 and 7
    // before the source offset.
    out.I32(int32_t(unit.Name.size()));
    out.U8(unit.IsUses ? 1 : 0);
    out.U8(unit.ScriptBased ? 1 : 0);
    out.Zeros(2);
    out.I32(unit.SourcePos);
    out.Text(unit.Name);
}

// Instruction records are most of a stream: they are written through a
// pointer into storage sized once, not appended byte by byte.
char* PutInt32(char* p, int32_t value)
{
    qToLittleEndian<quint32>(quint32(value), p);
    return p + 4;
}

char* PutText(char* p, const QString& text)
{
    // Every UTF-16 code unit is copied in one call, each stored low byte first.
    qToLittleEndian<quint16>(text.utf16(), text.size(), p);
    return p + text.size() * 2;
}

qsizetype InstructionBytes(const TSimplifiedCode* first)
{
    qsizetype size = 0;
    // An instruction with a Text of 3 units and an empty MemberClass takes 32 + 6 = 38 bytes.
    for (const TSimplifiedCode* ins = first; ins; ins = ins->Next)
        size += InstructionHeadSize + (ins->Text.size() + ins->MemberClass.size()) * 2;
    return size;
}

char* PutInstruction(char* p, const TSimplifiedCode& ins)
{
    // The head is 4 + 4 + 1 + 1 + 2 + 5 × 4 = 32 bytes, with WordArg written low byte first. The
    // bytes written here must equal InstructionBytes exactly, because the buffer does not grow
    // while it is being filled.
    p = PutInt32(p, int32_t(ins.Text.size()));
    p = PutInt32(p, int32_t(ins.MemberClass.size()));
    *p++ = char(ins.Inst);
    *p++ = char(ins.ByteArg);
    *p++ = char(uint16_t(ins.WordArg) & 0xFF);
    *p++ = char(uint16_t(ins.WordArg) >> 8);
    p = PutInt32(p, ins.SourcePos);
    p = PutInt32(p, ins.IntArg);
    p = PutInt32(p, ins.IntArg2);
    p = PutInt32(p, ins.IntArg3);
    p = PutInt32(p, ins.IntArg4);
    p = PutText(p, ins.Text);
    return PutText(p, ins.MemberClass);
}

} // namespace

QByteArray EncodeCompiledCode(const TluScript& script, const TluClassRefs& classRefs, const TluUsedUnits& usedUnits)
{
    // The information block is encoded first because its size goes into the header.
    const QByteArray info = EncodeScriptInfo(script.ScriptInfo());
    QByteArray bytes;
    TByteWriter out(bytes);
    WriteHeader(out, int(classRefs.size()), int(usedUnits.size()), int(info.size()));
    for (const TluClassRef& ref : classRefs)
        WriteClassRef(out, ref);
    for (const TluUsedUnit& unit : usedUnits)
        WriteUsedUnit(out, unit);
    out.Bytes(info);
    const qsizetype start = bytes.size();
    bytes.resize(start + InstructionBytes(script.FirstInstruction()));
    char* p = bytes.data() + start;
    for (const TSimplifiedCode* ins = script.FirstInstruction(); ins; ins = ins->Next)
        p = PutInstruction(p, *ins);
    return bytes;
}

// --- Reading ---

namespace {

// A record count of the header: non-negative, and its records cannot take
// fewer bytes than their heads, so a count the bytes cannot hold is refused
// before anything is allocated.
int32_t ReadCount(TByteReader& in, const char* what, int64_t minRecordSize, int64_t bytesAfterHeader)
{
    // The offset is taken before the read, so an error points at the count itself.
    const int64_t offset = in.Offset();
    const int32_t count = in.I32(what);
    if (count < 0)
        TByteReader::FailAt(QStringLiteral("negative %1 %2").arg(QLatin1String(what)).arg(count), offset);
    // With a head size, count × head size must fit in the bytes after the header; with 0, the
    // count is a byte count itself. For example, 10 class references need at least 200 bytes, so
    // with 150 bytes left that count is refused. Each count is checked against the same total on
    // its own.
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
    // A stream shorter than the signature plus the version byte gets the signature error rather
    // than a read fault.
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
    // This is the number of bytes past the 92-byte header, the budget each count is checked
    // against.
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
    // Class, member and unit names must not be empty, unlike instruction texts.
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

void ReadInstruction(TByteReader& in, TCodeList& code)
{
    const int32_t textLength = in.I32("instruction");
    const int32_t memberClassLength = in.I32("instruction");
    // The record is appended as soon as its opcode is read, so after a later read fault it stays
    // in the list until the caller clears it.
    TSimplifiedCode& ins = code.Append(in.U8("instruction"));
    ins.ByteArg = in.U8("instruction");
    // WordArg is read back as a signed 16-bit value.
    ins.WordArg = in.I16("instruction");
    ins.SourcePos = in.I32("instruction");
    ins.IntArg = in.I32("instruction");
    ins.IntArg2 = in.I32("instruction");
    ins.IntArg3 = in.I32("instruction");
    ins.IntArg4 = in.I32("instruction");
    ins.Text = in.Text(textLength, "instruction text");
    ins.MemberClass = in.Text(memberClassLength, "member class name");
}

// The reserved bytes of the header and of the record heads, written 0.
QByteArray Canonical(const QByteArray& bytes, const TCompiledCode& code)
{
    // Byte 51 and bytes 64 to 91 are the header's reserved bytes. Each class reference adds its
    // bytes 9 to 11, and each used unit its bytes 6 and 7, with record sizes taken from the
    // decoded names.
    std::vector<qsizetype> reserved = {51};
    for (qsizetype i = 64; i < HeaderSize; ++i)
        reserved.push_back(i);
    qsizetype at = HeaderSize;
    for (const TluClassRef& ref : code.ClassRefs) {
        for (qsizetype i = 9; i < 12; ++i)
            reserved.push_back(at + i);
        // A reference whose names have 4 and 6 units spans 20 + 20 = 40 bytes.
        at += ClassRefHeadSize + (ref.ClassName.size() + ref.MemberName.size()) * 2;
    }
    for (const TluUsedUnit& unit : code.UsedUnits) {
        reserved.push_back(at + 6);
        reserved.push_back(at + 7);
        at += UsedUnitHeadSize + unit.Name.size() * 2;
    }
    QByteArray canonical = bytes; // shared until a reserved byte needs clearing
    for (const qsizetype i : reserved) {
        // Checking first avoids the detach that non-const operator[] performs even when the byte
        // is already 0.
        if (canonical.at(i) != 0)
            canonical[i] = 0;
    }
    return canonical;
}

} // namespace

TCompiledCode DecodeCompiledCode(const QByteArray& bytes, TCodeList& list)
{
    TByteReader in(bytes);
    const THeader header = ReadHeader(in);
    TCompiledCode code;
    // ReadHeader bounded the counts by the stream's length, so these reservations cannot exceed
    // what the bytes could describe.
    code.ClassRefs.reserve(size_t(header.ClassRefs));
    for (int32_t i = 0; i < header.ClassRefs; ++i)
        code.ClassRefs.push_back(ReadClassRef(in));
    code.UsedUnits.reserve(size_t(header.UsedUnits));
    for (int32_t i = 0; i < header.UsedUnits; ++i)
        code.UsedUnits.push_back(ReadUsedUnit(in));
    // DecodeScriptInfo takes this as its blockOffset, so its faults report positions in the whole
    // stream.
    code.InfoOffset = in.Offset();
    code.InfoBlock = in.Bytes(header.InfoSize, "script information block");
    // Every record takes at least its head: the bytes left bound the count.
    code.InstructionOffsets.reserve(size_t(in.Remaining() / InstructionHeadSize));
    // The list may already hold records, so only the records from this stream, from index first
    // on, are passed to VerifyInstructions together with their offsets.
    const int first = list.Count();
    while (!in.AtEnd()) {
        // Fewer than 32 bytes cannot hold a record head, so they are reported as stray bytes
        // rather than as a short field.
        if (in.Remaining() < InstructionHeadSize)
            in.Fail(QStringLiteral("%1 stray bytes after the last instruction").arg(in.Remaining()));
        code.InstructionOffsets.push_back(in.Offset());
        ReadInstruction(in, list);
    }
    VerifyInstructions(list, first, code.InstructionOffsets);
    // Canonical walks the decoded names to find each record's reserved bytes, so it runs after
    // every section has been read.
    code.Canonical = Canonical(bytes, code);
    return code;
}

} // namespace velmora
