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
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/Stream.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace velmora {

using namespace compiled_code;

namespace {

using Kind = TStreamValueKind;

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
    TInfoWriter()
    {
        m_out.reserve(1 << 16);
        m_out.append("VLCS\x01", 5);
        Byte(0xF0); // a plain object, no position
        Ascii("TluScriptInfo");
        Length(0); // no component name
    }
    QByteArray Finish()
    {
        Byte(kTagEnd); // properties
        Byte(kTagEnd); // children
        return std::move(m_out);
    }

    void Text(const char* name, const QString& value)
    {
        Ascii(name);
        Byte(kTagString);
        Length(uint64_t(value.size()));
        const qsizetype start = m_out.size();
        m_out.resize(start + value.size() * 2);
        char* p = m_out.data() + start;
        for (const QChar c : value) {
            *p++ = char(c.unicode() & 0xFF);
            *p++ = char(c.unicode() >> 8);
        }
    }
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
    void Boolean(const char* name, bool value)
    {
        Ascii(name);
        Byte(value ? kTagTrue : kTagFalse);
    }
    template <size_t N>
    void Enumeration(const char* name, const std::array<const char*, N>& names, int value)
    {
        Ascii(name);
        Byte(kTagIdent);
        Ascii(names[size_t(value) < N ? size_t(value) : 0]);
    }
    void BeginCollection(const char* name)
    {
        Ascii(name);
        Byte(kTagCollection);
    }
    void BeginItem() { Byte(kItemWithoutOrder); }
    void EndItem() { Byte(kTagEnd); }
    void EndCollection() { Byte(kTagEnd); }

private:
    // The tags of ObjectBinary.cpp's values.
    static constexpr uint8_t kTagEnd = 0, kTagInt8 = 2, kTagInt16 = 3, kTagInt32 = 4, kTagInt64 = 5, kTagString = 10,
                             kTagIdent = 11, kTagFalse = 12, kTagTrue = 13, kTagCollection = 18, kItemWithoutOrder = 1;

    void Byte(uint8_t b) { m_out.append(char(b)); }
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
    void Ascii(const char* text)
    {
        const size_t size = std::strlen(text);
        Length(size);
        m_out.append(text, qsizetype(size));
    }
    void Fixed(uint8_t tag, int64_t value, int size)
    {
        Byte(tag);
        for (int i = 0; i < size; ++i)
            Byte(uint8_t((uint64_t(value) >> (8 * i)) & 0xFF));
    }

    QByteArray m_out;
};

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

class TInfoDecoder {
public:
    TInfoDecoder(TluScriptInfo& info, int64_t blockOffset) : m_info(info), m_offset(blockOffset) {}

    void Decode(const TStreamObject& root)
    {
        if (root.className != QLatin1String("TluScriptInfo"))
            Fail(QStringLiteral("object of class '%1' instead of TluScriptInfo").arg(root.className));
        if (!root.children.empty())
            Fail(QStringLiteral("unexpected child objects"));
        QString mainRoutine;
        for (const TStreamProperty& p : root.properties) {
            const QString& n = p.name;
            if (n == QLatin1String("Routines"))
                DecodeRoutines(Collection(p));
            else if (n == QLatin1String("Globals"))
                DecodeVariables(Collection(p), m_info.Globals, nullptr);
            else if (n == QLatin1String("MainRoutineName"))
                mainRoutine = String(p);
            else if (n == QLatin1String("ScriptClassName"))
                m_info.ScriptClassName = String(p);
            else if (n == QLatin1String("FormResource"))
                m_info.FormResource = String(p);
            else if (n == QLatin1String("IsForm"))
                m_info.IsForm = Boolean(p);
            else if (n == QLatin1String("UnitName"))
                m_info.UnitName = String(p);
            else
                Unknown(p);
        }
        if (!mainRoutine.isEmpty()) {
            m_info.SetMainRoutineName(mainRoutine);
            if (!m_info.MainRoutine())
                Fail(QStringLiteral("main routine '%1' is not among the routines").arg(mainRoutine));
        }
    }

private:
    [[noreturn]] void Fail(const QString& problem) const
    {
        TByteReader::FailAt(QStringLiteral("script information: %1").arg(problem), m_offset);
    }
    [[noreturn]] void Unknown(const TStreamProperty& p) const { Fail(QStringLiteral("unknown property '%1'").arg(p.name)); }
    [[noreturn]] void WrongKind(const TStreamProperty& p) const
    {
        Fail(QStringLiteral("property '%1' has the wrong kind").arg(p.name));
    }

    const TStreamValue& Collection(const TStreamProperty& p) const
    {
        if (p.value.kind != Kind::Collection)
            WrongKind(p);
        return p.value;
    }
    const QString& String(const TStreamProperty& p) const
    {
        if (p.value.kind != Kind::String)
            WrongKind(p);
        return p.value.text;
    }
    bool Boolean(const TStreamProperty& p) const
    {
        if (p.value.kind != Kind::True && p.value.kind != Kind::False)
            WrongKind(p);
        return p.value.kind == Kind::True;
    }
    int Integer(const TStreamProperty& p, int64_t low, int64_t high) const
    {
        if (!p.value.IsInteger())
            WrongKind(p);
        if (p.value.integer < low || p.value.integer > high)
            Fail(QStringLiteral("property '%1' = %2 outside %3..%4").arg(p.name).arg(p.value.integer).arg(low).arg(high));
        return int(p.value.integer);
    }
    template <size_t N>
    int Enumeration(const TStreamProperty& p, const std::array<const char*, N>& names) const
    {
        if (p.value.kind != Kind::Ident)
            WrongKind(p);
        for (size_t i = 0; i < N; ++i) {
            if (p.value.text == QLatin1String(names[i]))
                return int(i);
        }
        Fail(QStringLiteral("property '%1' has no value '%2'").arg(p.name, p.value.text));
    }

    void DecodeVariables(const TStreamValue& collection, TluVariablesInfo& variables, TluRoutineInfo* routine)
    {
        for (const TStreamCollectionItem& item : collection.items) {
            TluVariableInfo& v = variables.Add(QString());
            for (const TStreamProperty& p : item.properties) {
                const QString& n = p.name;
                if (n == QLatin1String("VarName"))
                    v.VarName = String(p);
                else if (n == QLatin1String("DeclarationSourcePos"))
                    v.DeclarationSourcePos = Integer(p, INT32_MIN, INT32_MAX);
                else if (n == QLatin1String("ArgIndex"))
                    v.ArgIndex = Integer(p, -1, 254);
                else if (n == QLatin1String("Modifier"))
                    v.Modifier = TluModifier(Enumeration(p, kModifiers));
                else if (n == QLatin1String("Global"))
                    v.Global = Boolean(p);
                else if (n == QLatin1String("DeclaredClassName"))
                    v.SetDeclaredClassName(String(p));
                else if (n == QLatin1String("TypeDecl"))
                    v.TypeDecl = String(p);
                else if (n == QLatin1String("SystemType"))
                    v.SystemType = Integer(p, INT32_MIN, INT32_MAX);
                else if (n == QLatin1String("Visibility"))
                    v.Visibility = TluVariableVisibility(Enumeration(p, kVariableVisibility));
                else
                    Unknown(p);
            }
            if (v.VarName.isEmpty())
                Fail(QStringLiteral("a variable without name"));
            if (routine && v.Global)
                Fail(QStringLiteral("global variable '%1' in routine '%2'").arg(v.VarName, routine->Name));
        }
    }

    void DecodeRoutines(const TStreamValue& collection)
    {
        for (const TStreamCollectionItem& item : collection.items) {
            TluRoutineInfo& r = m_info.Routines.Add(QString());
            for (const TStreamProperty& p : item.properties) {
                const QString& n = p.name;
                if (n == QLatin1String("Name"))
                    r.Name = String(p);
                else if (n == QLatin1String("Variables"))
                    DecodeVariables(Collection(p), r.Variables, &r);
                else if (n == QLatin1String("IsFunction"))
                    r.IsFunction = Boolean(p);
                else if (n == QLatin1String("ArgCount"))
                    r.ArgCount = Integer(p, 0, 254);
                else if (n == QLatin1String("ByRefArgMask"))
                    r.ByRefArgMask = Integer(p, INT32_MIN, INT32_MAX);
                else if (n == QLatin1String("ResultIndex"))
                    r.ResultIndex = Integer(p, INT32_MIN, INT32_MAX);
                else if (n == QLatin1String("CallingConvention"))
                    r.CallingConvention = TluCallingConvention(Enumeration(p, kConventions));
                else if (n == QLatin1String("ExternalDll"))
                    r.ExternalDll = String(p);
                else if (n == QLatin1String("ExternalName"))
                    r.ExternalName = String(p);
                else if (n == QLatin1String("ResultTypeDecl"))
                    r.SetResultTypeDecl(String(p));
                else if (n == QLatin1String("Visibility"))
                    r.Visibility = TluRoutineVisibility(Enumeration(p, kRoutineVisibility));
                else
                    Unknown(p);
            }
            CheckRoutine(r);
        }
    }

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

    TluScriptInfo& m_info;
    int64_t m_offset;
};

} // namespace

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

void DecodeScriptInfo(const QByteArray& block, TluScriptInfo& info, int64_t blockOffset)
{
    TMemoryStream stream;
    stream.WriteBytes(block);
    stream.SetPosition(0);
    TStreamObject root;
    try {
        root = ReadObjectBinary(stream);
    } catch (const Exception& e) {
        TByteReader::FailAt(QStringLiteral("script information: %1").arg(e.Message()), blockOffset);
    }
    if (stream.Remaining() != 0)
        TByteReader::FailAt(QStringLiteral("script information: %1 bytes after the object").arg(stream.Remaining()),
                            blockOffset + stream.Position());
    TInfoDecoder(info, blockOffset).Decode(root);
}

} // namespace velmora
