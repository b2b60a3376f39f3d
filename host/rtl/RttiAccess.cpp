/*
 * Lets callers reach published properties by name. Each typed accessor finds the property on the
 * instance's runtime class through FindPropInfo, then hands off to the matching TPropInfo getter
 * or setter, which checks the value kind, readability and instance. GetPropInfo and
 * IsPublishedProp return nullptr or false for a nil class, a nil instance or an unknown name,
 * while the other accessors raise through FindPropInfo. The enumeration and set accessors convert
 * between value names and the ordinal before or after the ordinal call.
 */
#include "host/rtl/RttiAccess.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

// A nil class gives nullptr rather than an error, so callers can probe without checking first.
const TPropInfo* GetPropInfo(TClass cls, QStringView name)
{
    return cls ? cls->FindProp(name) : nullptr;
}

// The lookup uses ClassType(), the runtime class, so a property published by a descendant is found
// through a base-class pointer.
const TPropInfo* GetPropInfo(const TObject* instance, QStringView name)
{
    return instance ? instance->ClassType()->FindProp(name) : nullptr;
}

// Every typed accessor below starts here, so they all share the nil-instance and unknown-name
// errors, each with its own message.
const TPropInfo* FindPropInfo(const TObject* instance, QStringView name)
{
    if (!instance)
        Raise<EPropertyError>(QStringLiteral("Cannot access property %1 of nil"), name.toString());
    const TPropInfo* info = instance->ClassType()->FindProp(name);
    if (!info)
        Raise<EPropertyError>(QStringLiteral("Property %1 does not exist"), name.toString());
    return info;
}

// `kinds` is a bit mask: a property is kept when TypeKindBit of its kind is set in it. Passing
// only the set-kind bit keeps just the set properties, in PropList order. A nil class gives an
// empty vector.
std::vector<const TPropInfo*> GetPropList(TClass cls, TTypeKinds kinds)
{
    std::vector<const TPropInfo*> result;
    if (!cls)
        return result;
    for (const TPropInfo* p : cls->PropList())
        if (kinds & TypeKindBit(p->Kind()))
            result.push_back(p);
    return result;
}

std::vector<const TPropInfo*> GetPropList(const TObject* instance, TTypeKinds kinds)
{
    return GetPropList(instance ? instance->ClassType() : nullptr, kinds);
}

bool IsPublishedProp(const TObject* instance, QStringView name)
{
    return GetPropInfo(instance, name) != nullptr;
}

// Unlike IsPublishedProp, this raises for an unknown name; the decision itself is
// TPropInfo::IsStored's.
bool IsStoredProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->IsStored(instance);
}

TTypeKind PropType(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->Kind();
}

int64_t GetOrdProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetOrdinal(instance);
}

void SetOrdProp(TObject* instance, QStringView name, int64_t value)
{
    FindPropInfo(instance, name)->SetOrdinal(instance, value);
}

// Rejects ordinal properties whose type is not an enumeration, such as integers or sets, before
// GetEnumName or GetEnumValue runs on them.
static const TEnumTypeInfo* RequireEnum(const TPropInfo* info)
{
    const TEnumTypeInfo* e = info->PropType()->AsEnum();
    if (!e)
        Raise<EPropertyError>(QStringLiteral("Property %1 is not an enumeration"), info->Name());
    return e;
}

QString GetEnumProp(const TObject* instance, QStringView name)
{
    const TPropInfo* info = FindPropInfo(instance, name);
    const TEnumTypeInfo* e = RequireEnum(info);
    return e->GetEnumName(info->GetOrdinal(instance));
}

void SetEnumProp(TObject* instance, QStringView name, QStringView value)
{
    const TPropInfo* info = FindPropInfo(instance, name);
    const TEnumTypeInfo* e = RequireEnum(info);
    // A negative result means no value has that name. The check comes before SetOrdinal so the
    // error names the value and the enumeration type rather than a range.
    int ordinal = e->GetEnumValue(value);
    if (ordinal < 0)
        Raise<EPropertyError>(QStringLiteral("Invalid enumeration value '%1' for property %2 (%3)"),
                              value.toString(), info->Name(), e->Name());
    info->SetOrdinal(instance, ordinal);
}

QString GetSetProp(const TObject* instance, QStringView name, bool brackets)
{
    const TPropInfo* info = FindPropInfo(instance, name);
    // The ordinal is narrowed to 32 bits, the width of a set's bit pattern; SetOrdinal admits only
    // 0..UINT32_MAX for set types.
    return SetToString(info->PropType(), uint32_t(info->GetOrdinal(instance)), brackets);
}

void SetSetProp(TObject* instance, QStringView name, QStringView value)
{
    const TPropInfo* info = FindPropInfo(instance, name);
    // StringToSet's result still goes through SetOrdinal, which rejects bits outside the set
    // type's ValidMask.
    info->SetOrdinal(instance, StringToSet(info->PropType(), value));
}

int64_t GetInt64Prop(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetInt64(instance);
}

void SetInt64Prop(TObject* instance, QStringView name, int64_t value)
{
    FindPropInfo(instance, name)->SetInt64(instance, value);
}

double GetFloatProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetFloat(instance);
}

void SetFloatProp(TObject* instance, QStringView name, double value)
{
    FindPropInfo(instance, name)->SetFloat(instance, value);
}

QString GetStrProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetString(instance);
}

void SetStrProp(TObject* instance, QStringView name, const QString& value)
{
    FindPropInfo(instance, name)->SetString(instance, value);
}

Variant GetVariantProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetVariant(instance);
}

void SetVariantProp(TObject* instance, QStringView name, const Variant& value)
{
    FindPropInfo(instance, name)->SetVariant(instance, value);
}

TObject* GetObjectProp(const TObject* instance, QStringView name, TClass minClass)
{
    // A class mismatch filters rather than raises: with a minClass the value does not inherit
    // from, the result is nullptr. A nil value or a nil minClass passes through unchanged.
    TObject* value = FindPropInfo(instance, name)->GetObject(instance);
    if (value && minClass && !value->InheritsFrom(minClass))
        return nullptr;
    return value;
}

void SetObjectProp(TObject* instance, QStringView name, TObject* value)
{
    // Whether `value` fits the property's class is checked inside TPropInfo::SetObject.
    FindPropInfo(instance, name)->SetObject(instance, value);
}

TMethod GetMethodProp(const TObject* instance, QStringView name)
{
    return FindPropInfo(instance, name)->GetMethod(instance);
}

void SetMethodProp(TObject* instance, QStringView name, const TMethod& value)
{
    // The signature of the method's code is checked inside TPropInfo::SetMethod.
    FindPropInfo(instance, name)->SetMethod(instance, value);
}

} // namespace velmora
