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

namespace velmora {

using namespace compiled_code;

namespace {

using Kind = TStreamValueKind;

const std::array<const char*, 5> kConventions = {"ccStdCall", "ccRegister", "ccPascal", "ccCDecl", "ccSafeCall"};
const std::array<const char*, 3> kModifiers = {"moNone", "moConst", "moVar"};
const std::array<const char*, 2> kRoutineVisibility = {"rvPublic", "rvPrivate"};
const std::array<const char*, 2> kVariableVisibility = {"vvPublic", "vvPrivate"};

void Add(std::vector<TStreamProperty>& properties, const char* name, TStreamValue value)
{
    properties.push_back(TStreamProperty{QLatin1String(name), std::move(value), 0});
}

TStreamValue Text(const QString& text)
{
    return TStreamValue::String(text);
}

template <size_t N>
TStreamValue Enum(const std::array<const char*, N>& names, int value)
{
    return TStreamValue::Ident(QLatin1String(names[size_t(value) < N ? size_t(value) : 0]));
}

TStreamValue Variables(const TluVariablesInfo& variables)
{
    TStreamValue collection = TStreamValue::MakeCollection();
    collection.items.reserve(size_t(variables.Count()));
    for (int i = 0; i < variables.Count(); ++i) {
        const TluVariableInfo& v = variables.At(i);
        TStreamCollectionItem item;
        auto& p = item.properties;
        p.reserve(9);
        Add(p, "VarName", Text(v.VarName));
        Add(p, "DeclarationSourcePos", TStreamValue::Integer(v.DeclarationSourcePos));
        Add(p, "ArgIndex", TStreamValue::Integer(v.ArgIndex));
        Add(p, "Modifier", Enum(kModifiers, v.Modifier));
        Add(p, "Global", TStreamValue::Boolean(v.Global));
        Add(p, "DeclaredClassName", Text(v.DeclaredClassName()));
        Add(p, "TypeDecl", Text(v.TypeDecl));
        Add(p, "SystemType", TStreamValue::Integer(v.SystemType));
        Add(p, "Visibility", Enum(kVariableVisibility, v.Visibility));
        collection.items.push_back(std::move(item));
    }
    return collection;
}

TStreamValue Routines(const TluRoutinesInfo& routines)
{
    TStreamValue collection = TStreamValue::MakeCollection();
    collection.items.reserve(size_t(routines.Count()));
    for (int i = 0; i < routines.Count(); ++i) {
        const TluRoutineInfo& r = routines.At(i);
        TStreamCollectionItem item;
        auto& p = item.properties;
        p.reserve(11);
        Add(p, "Name", Text(r.Name));
        Add(p, "Variables", Variables(r.Variables));
        Add(p, "IsFunction", TStreamValue::Boolean(r.IsFunction));
        Add(p, "ArgCount", TStreamValue::Integer(r.ArgCount));
        Add(p, "ByRefArgMask", TStreamValue::Integer(r.ByRefArgMask));
        Add(p, "ResultIndex", TStreamValue::Integer(r.ResultIndex));
        Add(p, "CallingConvention", Enum(kConventions, r.CallingConvention));
        Add(p, "ExternalDll", Text(r.ExternalDll));
        Add(p, "ExternalName", Text(r.ExternalName));
        Add(p, "ResultTypeDecl", Text(r.ResultTypeDecl()));
        Add(p, "Visibility", Enum(kRoutineVisibility, r.Visibility));
        collection.items.push_back(std::move(item));
    }
    return collection;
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
    TStreamObject root;
    root.className = QStringLiteral("TluScriptInfo");
    auto& p = root.properties;
    p.reserve(7);
    Add(p, "Routines", Routines(info.Routines));
    Add(p, "Globals", Variables(info.Globals));
    Add(p, "MainRoutineName", Text(info.MainRoutineName()));
    Add(p, "ScriptClassName", Text(info.ScriptClassName));
    Add(p, "FormResource", Text(info.FormResource));
    Add(p, "IsForm", TStreamValue::Boolean(info.IsForm));
    Add(p, "UnitName", Text(info.UnitName));
    TMemoryStream stream;
    WriteObjectBinary(root, stream);
    return stream.Bytes();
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
