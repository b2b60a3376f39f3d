// The script information block of compiled code: one TluScriptInfo object in
// our binary component stream with its published properties in order, so
// that ObjectBinaryToText shows any block as text:
//   Routines (collection: Name, Variables, IsFunction, ArgCount, ByRefArgMask,
//     ResultIndex, CallingConvention, ExternalDll, ExternalName,
//     ResultTypeDecl, Visibility), Globals (collection of variables: VarName,
//   DeclarationSourcePos, ArgIndex, Modifier, Global, DeclaredClassName,
//   TypeDecl, SystemType, Visibility), MainRoutineName, ScriptClassName,
//   FormResource, IsForm, UnitName.
#include "engine/CompiledCode.h"

#include "engine/CompiledCodeBytes.h"
#include "engine/ScriptInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmora {

using namespace compiled_code;

namespace {

const std::array<const char*, 5> kConventions = {"ccStdCall", "ccRegister", "ccPascal", "ccCDecl", "ccSafeCall"};
const std::array<const char*, 3> kModifiers = {"moNone", "moConst", "moVar"};
const std::array<const char*, 2> kRoutineVisibility = {"rvPublic", "rvPrivate"};
const std::array<const char*, 2> kVariableVisibility = {"vvPublic", "vvPrivate"};

// Writes the block straight in the binary component stream format (see
// ObjectBinary.h), without building the intermediate tree: a compile writes
// the block every time, and the tree would cost more than the compile's
// last tenth.
class TInfoWriter {
public:
    // Starts the stream exactly as the reader's Read checks it, in the same order: the five
    // signature bytes, the 0xF0 object flags, the class name and a zero length for the empty
    // component name. Reserving 64 KiB up front lets appends run without reallocating until a
    // block outgrows it.
    TInfoWriter()
    {
        m_out.reserve(1 << 16);
        m_out.append("VLCS\x01", 5);
        Byte(0xF0); // a plain object, no position
        Ascii("TluScriptInfo");
        Length(0); // no component name
    }
    // Call once, after every property has been written. The first end byte is a zero length, which
    // the reader takes as the empty name that ends the property list. The second end byte is the
    // reader's required "no children" marker.
    QByteArray Finish()
    {
        Byte(kTagEnd); // properties
        Byte(kTagEnd); // children
        return QByteArray(m_out.data(), qsizetype(m_out.size()));
    }

    // The length counts UTF-16 code units, not bytes. Each unit is stored low byte first, so "Ab"
    // becomes length 2 followed by 41 00 62 00. The reader's String reverses exactly this.
    void Text(const char* name, const QString& value)
    {
        Ascii(name);
        Byte(kTagString);
        Length(uint64_t(value.size()));
        const size_t start = m_out.size();
        m_out.resize(start + size_t(value.size()) * 2);
        char* p = m_out.data() + start;
        for (const QChar c : value) {
            *p++ = char(c.unicode() & 0xFF);
            *p++ = char(c.unicode() >> 8);
        }
    }
    // Picks the narrowest signed width that holds the value. For example, 200 is outside -128..127
    // but fits int16, so it is written as tag 3 followed by C8 00; -1 becomes tag 2 followed by
    // FF. The reader sign-extends from whatever width the tag names.
    void Integer(const char* name, int64_t value)
    {
        Ascii(name);
        if (value >= INT8_MIN && value <= INT8_MAX)
            Fixed(kTagInt8, value, 1);
        else if (value >= INT16_MIN && value <= INT16_MAX)
            Fixed(kTagInt16, value, 2);
        else if (value >= INT32_MIN && value <= INT32_MAX)
            Fixed(kTagInt32, value, 4);
        else
            Fixed(kTagInt64, value, 8);
    }
    // A boolean has no payload: the tag alone carries the value.
    void Boolean(const char* name, bool value)
    {
        Ascii(name);
        Byte(value ? kTagTrue : kTagFalse);
    }
    // The value is written as its name from the table. Any value outside 0..N-1, including
    // negatives, which become huge once cast to size_t, is written as names[0].
    template <size_t N>
    void Enumeration(const char* name, const std::array<const char*, N>& names, int value)
    {
        Ascii(name);
        Byte(kTagIdent);
        Ascii(names[size_t(value) < N ? size_t(value) : 0]);
    }
    // The items follow, each opened by BeginItem and closed by EndItem. EndItem's zero byte is
    // read back as the empty name that ends the item's properties, and EndCollection's zero ends
    // the item list.
    void BeginCollection(const char* name)
    {
        Ascii(name);
        Byte(kTagCollection);
    }
    // Marker 1 means an item with no order. The reader also accepts marker 2 followed by an order
    // length, which it skips.
    void BeginItem() { Byte(kItemWithoutOrder); }
    void EndItem() { Byte(kTagEnd); }
    void EndCollection() { Byte(kTagEnd); }

private:
    // The tags of ObjectBinary.cpp's values.
    static constexpr uint8_t kTagEnd = 0, kTagInt8 = 2, kTagInt16 = 3, kTagInt32 = 4, kTagInt64 = 5, kTagString = 10,
                             kTagIdent = 11, kTagFalse = 12, kTagTrue = 13, kTagCollection = 18, kItemWithoutOrder = 1;

    void Byte(uint8_t b) { m_out.push_back(char(b)); }
    // Writes 7 bits per byte, low group first, with the high bit set while more groups follow. For
    // example, 300 becomes AC 02. Zero becomes a single 0 byte, which is why a zero-length name
    // doubles as an end marker.
    void Length(uint64_t value)
    {
        do {
            uint8_t b = value & 0x7F;
            value >>= 7;
            if (value)
                b |= 0x80;
            Byte(b);
        } while (value);
    }
    // Property, class and enumeration names are stored as a byte count followed by the raw bytes.
    void Ascii(const char* text)
    {
        const size_t size = std::strlen(text);
        Length(size);
        m_out.append(text, size);
    }
    // Stores the value as two's complement, little-endian, truncated to size bytes. Integer
    // chooses size so that nothing significant is lost.
    void Fixed(uint8_t tag, int64_t value, int size)
    {
        Byte(tag);
        for (int i = 0; i < size; ++i)
            Byte(uint8_t((uint64_t(value) >> (8 * i)) & 0xFF));
    }

    std::string m_out; // appending a byte is inline here, a call for QByteArray
};

// Serves both a routine's Variables and the script's Globals. Every property is written, even when
// empty or zero, in this fixed order. The reader accepts the properties in any order, but text
// conversion shows them in this one.
void WriteVariables(TInfoWriter& out, const char* name, const TluVariablesInfo& variables)
{
    out.BeginCollection(name);
    for (int i = 0; i < variables.Count(); ++i) {
        const TluVariableInfo& v = variables.At(i);
        out.BeginItem();
        out.Text("VarName", v.VarName);
        out.Integer("DeclarationSourcePos", v.DeclarationSourcePos);
        out.Integer("ArgIndex", v.ArgIndex);
        out.Enumeration("Modifier", kModifiers, v.Modifier);
        out.Boolean("Global", v.Global);
        out.Text("DeclaredClassName", v.DeclaredClassName());
        out.Text("TypeDecl", v.TypeDecl);
        out.Integer("SystemType", v.SystemType);
        out.Enumeration("Visibility", kVariableVisibility, v.Visibility);
        out.EndItem();
    }
    out.EndCollection();
}

// Each routine's Variables collection is nested inside its item. As a result, the reader meets it
// while that routine is still being filled and can reject global variables inside it.
void WriteRoutines(TInfoWriter& out, const TluRoutinesInfo& routines)
{
    out.BeginCollection("Routines");
    for (int i = 0; i < routines.Count(); ++i) {
        const TluRoutineInfo& r = routines.At(i);
        out.BeginItem();
        out.Text("Name", r.Name);
        WriteVariables(out, "Variables", r.Variables);
        out.Boolean("IsFunction", r.IsFunction);
        out.Integer("ArgCount", r.ArgCount);
        out.Integer("ByRefArgMask", r.ByRefArgMask);
        out.Integer("ResultIndex", r.ResultIndex);
        out.Enumeration("CallingConvention", kConventions, r.CallingConvention);
        out.Text("ExternalDll", r.ExternalDll);
        out.Text("ExternalName", r.ExternalName);
        out.Text("ResultTypeDecl", r.ResultTypeDecl());
        out.Enumeration("Visibility", kRoutineVisibility, r.Visibility);
        out.EndItem();
    }
    out.EndCollection();
}

// --- Decoding ---

// Reads the block straight from its bytes (the same format, checked as
// strictly as the general reader checks it): building the intermediate tree
// of a thousand routines would cost several times the rest of a load.
class TInfoReader {
public:
    // blockOffset is where the block starts in the enclosing stream, so Fail can report absolute
    // byte offsets. Routines and globals are appended to info with Add, without clearing what it
    // already holds.
    TInfoReader(const QByteArray& block, TluScriptInfo& info, int64_t blockOffset)
        : m_start(reinterpret_cast<const uint8_t*>(block.constData())), m_p(m_start), m_end(m_start + block.size()),
          m_info(info), m_offset(blockOffset)
    {
    }

    // Any shortage of bytes fails through Need. A failure can leave info partly filled, because
    // each item is added before its properties are checked.
    void Read()
    {
        Need(5);
        if (std::memcmp(m_p, "VLCS\x01", 5) != 0)
            Fail(QStringLiteral("not a component stream"));
        m_p += 5;
        if (Byte() != kObjectFlags)
            Fail(QStringLiteral("unexpected object flags"));
        const std::string_view className = Name();
        if (className != "TluScriptInfo")
            Fail(QStringLiteral("object of class '%1' instead of TluScriptInfo")
                     .arg(QString::fromUtf8(className.data(), qsizetype(className.size()))));
        Name(); // the component name, unused
        // The main routine name is kept until the end. Properties may arrive in any order, so the
        // routine it names may not have been read yet.
        QString mainRoutine;
        // Properties may be absent or in any order, but an unknown name fails. The empty name that
        // ends the loop is the first end byte written by Finish.
        for (std::string_view n = Name(); !n.empty(); n = Name()) {
            // The kind tag is read before dispatch, and each branch checks that it fits the
            // property.
            const uint8_t tag = Byte();
            if (n == "Routines")
                ReadRoutines(Expect(n, tag, kTagCollection));
            else if (n == "Globals")
                ReadVariables(Expect(n, tag, kTagCollection), m_info.Globals, nullptr);
            else if (n == "MainRoutineName")
                mainRoutine = String(n, tag);
            else if (n == "ScriptClassName")
                m_info.ScriptClassName = String(n, tag);
            else if (n == "FormResource")
                m_info.FormResource = String(n, tag);
            else if (n == "IsForm")
                m_info.IsForm = Boolean(n, tag);
            else if (n == "UnitName")
                m_info.UnitName = String(n, tag);
            else
                Unknown(n);
        }
        // The second end byte must be present: a script information block has no child objects.
        if (Byte() != kTagEnd)
            Fail(QStringLiteral("unexpected child objects"));
        // Any bytes left after the object are rejected, so a block must hold exactly one object.
        if (m_p != m_end)
            Fail(QStringLiteral("%1 bytes after the object").arg(m_end - m_p));
        // An empty name leaves the main routine unset. Otherwise it must resolve to one of the
        // routines read above.
        if (!mainRoutine.isEmpty()) {
            m_info.SetMainRoutineName(mainRoutine);
            if (!m_info.MainRoutine())
                Fail(QStringLiteral("main routine '%1' is not among the routines").arg(mainRoutine));
        }
    }

private:
    // Only the int8 and int64 bounds are needed, because Integer derives the width from the tag's
    // position between them.
    static constexpr uint8_t kObjectFlags = 0xF0, kTagEnd = 0, kTagInt8 = 2, kTagInt64 = 5, kTagString = 10,
                             kTagIdent = 11, kTagFalse = 12, kTagTrue = 13, kTagCollection = 18;

    // The reported offset is the block's start plus the bytes consumed so far. For example, a
    // block at 1000 that fails after 12 bytes reports 1012.
    [[noreturn]] void Fail(const QString& problem) const
    {
        TByteReader::FailAt(QStringLiteral("script information: %1").arg(problem), m_offset + (m_p - m_start));
    }
    [[noreturn]] void Unknown(std::string_view name) const
    {
        Fail(QStringLiteral("unknown property '%1'").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    }
    [[noreturn]] void WrongKind(std::string_view name) const
    {
        Fail(QStringLiteral("property '%1' has the wrong kind").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    }

    // The comparison is done in unsigned 64 bits, so a huge length read from corrupt bytes fails
    // here instead of moving the pointer past m_end.
    void Need(uint64_t count) const
    {
        if (count > uint64_t(m_end - m_p))
            Fail(QStringLiteral("%1 bytes needed, %2 left").arg(count).arg(m_end - m_p));
    }
    uint8_t Byte()
    {
        Need(1);
        return *m_p++;
    }
    // Decodes the writer's 7-bit groups, so AC 02 gives 300. Shift 63 is the last one allowed,
    // which limits a length to ten bytes; anything longer fails.
    uint64_t Length()
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 63)
                Fail(QStringLiteral("length too long"));
            const uint8_t b = Byte();
            value |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return value;
        }
    }
    // A property, class or enumeration name as bytes; empty ends a property list.
    std::string_view Name()
    {
        const uint64_t length = Length();
        Need(length);
        // The view points into the block itself, so callers compare or convert it right away.
        const std::string_view name(reinterpret_cast<const char*>(m_p), size_t(length));
        m_p += length;
        return name;
    }
    // The tag is returned so that it can be passed as the already-checked first argument of
    // ReadRoutines and ReadVariables.
    uint8_t Expect(std::string_view name, uint8_t tag, uint8_t expected) const
    {
        if (tag != expected)
            WrongKind(name);
        return tag;
    }
    // Need is given twice the length because each code unit takes two bytes, combined low byte
    // first.
    QString String(std::string_view name, uint8_t tag)
    {
        Expect(name, tag, kTagString);
        const uint64_t length = Length();
        Need(length * 2);
        QString text(qsizetype(length), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (uint64_t i = 0; i < length; ++i)
            out[i] = char16_t(m_p[2 * i] | (m_p[2 * i + 1] << 8));
        m_p += length * 2;
        return text;
    }
    bool Boolean(std::string_view name, uint8_t tag) const
    {
        if (tag != kTagTrue && tag != kTagFalse)
            WrongKind(name);
        return tag == kTagTrue;
    }
    // Tags 2 to 5 map to widths 1, 2, 4 and 8. Any width is accepted for any property, so a value
    // stored wider than necessary still reads back. The range is checked after sign extension, and
    // every caller passes bounds within int32, so the final int cast keeps the value intact.
    int Integer(std::string_view name, uint8_t tag, int64_t low, int64_t high)
    {
        if (tag < kTagInt8 || tag > kTagInt64)
            WrongKind(name);
        const int size = tag == kTagInt8 ? 1 : tag == kTagInt8 + 1 ? 2 : tag == kTagInt8 + 2 ? 4 : 8;
        Need(uint64_t(size));
        uint64_t bits = 0;
        for (int i = 0; i < size; ++i)
            bits |= uint64_t(m_p[i]) << (8 * i);
        m_p += size;
        // Sign-extend from the stored width.
        const int64_t value = size == 8 ? int64_t(bits) : int64_t(bits << (64 - 8 * size)) >> (64 - 8 * size);
        if (value < low || value > high)
            Fail(QStringLiteral("property '%1' = %2 outside %3..%4")
                     .arg(QString::fromUtf8(name.data(), qsizetype(name.size())))
                     .arg(value)
                     .arg(low)
                     .arg(high));
        return int(value);
    }
    // A linear search over the table: the position of the matching name is the enumeration value,
    // mirroring the writer. A name that matches none fails.
    template <size_t N>
    int Enumeration(std::string_view name, uint8_t tag, const std::array<const char*, N>& names)
    {
        Expect(name, tag, kTagIdent);
        const std::string_view value = Name();
        for (size_t i = 0; i < N; ++i) {
            if (value == names[i])
                return int(i);
        }
        Fail(QStringLiteral("property '%1' has no value '%2'")
                 .arg(QString::fromUtf8(name.data(), qsizetype(name.size())),
                      QString::fromUtf8(value.data(), qsizetype(value.size()))));
    }
    // Moves to the next item of a collection; false at its end.
    bool NextItem()
    {
        const uint8_t marker = Byte();
        if (marker == kTagEnd)
            return false;
        // Marker 2 carries an item order, which is read and discarded. Marker 1, the writer's
        // marker, has no payload, and any other marker fails.
        if (marker == 2)
            Length(); // an item order, not used here
        else if (marker != 1)
            Fail(QStringLiteral("bad collection item"));
        return true;
    }

    // The first parameter is the collection tag already checked by Expect. routine is non-null
    // only for a routine's own Variables, which enables the check against global variables.
    void ReadVariables(uint8_t, TluVariablesInfo& variables, TluRoutineInfo* routine)
    {
        while (NextItem()) {
            // Appended with an empty name that VarName later fills in. Properties that are absent
            // keep whatever Add gives them.
            TluVariableInfo& v = variables.Add(QString());
            for (std::string_view n = Name(); !n.empty(); n = Name()) {
                const uint8_t tag = Byte();
                if (n == "VarName")
                    v.VarName = String(n, tag);
                else if (n == "DeclarationSourcePos")
                    v.DeclarationSourcePos = Integer(n, tag, INT32_MIN, INT32_MAX);
                else if (n == "ArgIndex")
                    v.ArgIndex = Integer(n, tag, -1, 254);
                else if (n == "Modifier")
                    v.Modifier = TluModifier(Enumeration(n, tag, kModifiers));
                else if (n == "Global")
                    v.Global = Boolean(n, tag);
                else if (n == "DeclaredClassName")
                    v.SetDeclaredClassName(String(n, tag));
                else if (n == "TypeDecl")
                    v.TypeDecl = String(n, tag);
                else if (n == "SystemType")
                    v.SystemType = Integer(n, tag, INT32_MIN, INT32_MAX);
                else if (n == "Visibility")
                    v.Visibility = TluVariableVisibility(Enumeration(n, tag, kVariableVisibility));
                else
                    Unknown(n);
            }
            // Checked only after all of the item's properties, since the name may come in any
            // position.
            if (v.VarName.isEmpty())
                Fail(QStringLiteral("a variable without name"));
            if (routine && v.Global)
                Fail(QStringLiteral("global variable '%1' in routine '%2'").arg(v.VarName, routine->Name));
        }
    }

    // Each routine is checked only after its whole item, including its nested Variables
    // collection, has been read.
    void ReadRoutines(uint8_t)
    {
        while (NextItem()) {
            TluRoutineInfo& r = m_info.Routines.Add(QString());
            for (std::string_view n = Name(); !n.empty(); n = Name()) {
                const uint8_t tag = Byte();
                if (n == "Name")
                    r.Name = String(n, tag);
                else if (n == "Variables")
                    ReadVariables(Expect(n, tag, kTagCollection), r.Variables, &r);
                else if (n == "IsFunction")
                    r.IsFunction = Boolean(n, tag);
                else if (n == "ArgCount")
                    r.ArgCount = Integer(n, tag, 0, 254);
                else if (n == "ByRefArgMask")
                    r.ByRefArgMask = Integer(n, tag, INT32_MIN, INT32_MAX);
                else if (n == "ResultIndex")
                    r.ResultIndex = Integer(n, tag, INT32_MIN, INT32_MAX);
                else if (n == "CallingConvention")
                    r.CallingConvention = TluCallingConvention(Enumeration(n, tag, kConventions));
                else if (n == "ExternalDll")
                    r.ExternalDll = String(n, tag);
                else if (n == "ExternalName")
                    r.ExternalName = String(n, tag);
                else if (n == "ResultTypeDecl")
                    r.SetResultTypeDecl(String(n, tag));
                else if (n == "Visibility")
                    r.Visibility = TluRoutineVisibility(Enumeration(n, tag, kRoutineVisibility));
                else
                    Unknown(n);
            }
            CheckRoutine(r);
        }
    }

    // ArgCount may not exceed the number of variables. ResultIndex must lie in
    // -ArgCount..max(variables - ArgCount - 1, 0). For example, 5 variables and 2 arguments allow
    // -2..2, and 0 variables with 0 arguments allow only 0.
    void CheckRoutine(const TluRoutineInfo& r) const
    {
        if (r.Name.isEmpty())
            Fail(QStringLiteral("a routine without name"));
        if (r.ArgCount > r.Variables.Count())
            Fail(QStringLiteral("routine '%1' has %2 arguments but %3 variables")
                     .arg(r.Name)
                     .arg(r.ArgCount)
                     .arg(r.Variables.Count()));
        const int highest = std::max(r.Variables.Count() - r.ArgCount - 1, 0);
        if (r.ResultIndex < -r.ArgCount || r.ResultIndex > highest)
            Fail(QStringLiteral("result index %1 of routine '%2' outside its variables").arg(r.ResultIndex).arg(r.Name));
    }

    // m_p moves from m_start toward m_end, where m_end is one past the block's last byte; Need
    // keeps it from passing m_end.
    const uint8_t* m_start;
    const uint8_t* m_p;
    const uint8_t* m_end;
    TluScriptInfo& m_info;
    int64_t m_offset;
};

} // namespace

// Writes the properties in the order listed in the file header. DecodeScriptInfo reads this output
// back and checks it.
QByteArray EncodeScriptInfo(const TluScriptInfo& info)
{
    TInfoWriter out;
    WriteRoutines(out, info.Routines);
    WriteVariables(out, "Globals", info.Globals);
    out.Text("MainRoutineName", info.MainRoutineName());
    out.Text("ScriptClassName", info.ScriptClassName);
    out.Text("FormResource", info.FormResource);
    out.Boolean("IsForm", info.IsForm);
    out.Text("UnitName", info.UnitName);
    return out.Finish();
}

// Throws through FailAt on any malformed block, after info may already have been partly filled.
void DecodeScriptInfo(const QByteArray& block, TluScriptInfo& info, int64_t blockOffset)
{
    TInfoReader(block, info, blockOffset).Read();
}

} // namespace velmora
