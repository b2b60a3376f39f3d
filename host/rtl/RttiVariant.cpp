/*
 * Converts between Variant values and typed property values. VariantToInteger is the base
 * coercion, and the enumeration and set converters add text lookup on top of it. GetPropValue
 * reads through a TPropInfo by its value kind and picks the Variant form. SetPropValue does the
 * reverse: it coerces the input and calls the matching setter. Every conversion first follows the
 * value through DerefAll. The name-taking overloads resolve the property with FindPropInfo and
 * pass the result on unchecked.
 */
#include "host/rtl/RttiVariant.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/Handles.h"
#include "host/rtl/RttiAccess.h"

#include <cmath>

namespace velmora {

int64_t VariantToInteger(const Variant& input)
{
    const Variant& value = input.DerefAll();
    switch (value.BaseType()) {
    // Empty, Null, Dispatch and Unknown all convert to 0.
    case varEmpty:
    case varNull:
    case varDispatch:
    case varUnknown:
        return 0;
    case varBoolean:
        return value.RawBool() ? 1 : 0;
    case varOleStr:
    case varString:
    case varUString: {
        // Text is trimmed and its first comma becomes a dot, so "2,5" parses like "2.5". The
        // number is parsed as a double and rounded with nearbyint, so under the default rounding
        // mode 2.5 gives 2 and 3.5 gives 4.
        QString text = value.RawText().trimmed();
        qsizetype comma = text.indexOf(u',');
        if (comma >= 0)
            text[comma] = u'.';
        bool ok = false;
        double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            Raise<EConvertError>(QStringLiteral("'%1' is not a valid integer value"), value.RawText());
        double rounded = std::nearbyint(number);
        // The bound of ±9.2e18 lies inside the int64 range (about ±9.22e18), so the cast below
        // cannot overflow.
        if (rounded < -9.2e18 || rounded > 9.2e18)
            Raise<EConvertError>(QStringLiteral("'%1' is not a valid integer value"), value.RawText());
        return int64_t(rounded);
    }
    default:
        return value.ToInt64();
    }
}

int64_t VariantToEnumOrdinal(const Variant& input, const TTypeInfo* enumType)
{
    const Variant& value = input.DerefAll();
    // With an enumeration type, text is looked up as an element name and an unknown name raises
    // EConvertError. With any other type, text is parsed as a number. Numeric input is returned
    // with no range check.
    if (value.IsText()) {
        const TEnumTypeInfo* e = enumType ? enumType->AsEnum() : nullptr;
        if (!e)
            return VariantToInteger(value);
        int ordinal = e->GetEnumValue(value.RawText());
        if (ordinal < 0)
            Raise<EConvertError>(QStringLiteral("Invalid enumeration value '%1' for type %2"), value.RawText(),
                                 e->Name());
        return ordinal;
    }
    return VariantToInteger(value);
}

uint32_t VariantToSet(const Variant& input, const TTypeInfo* setType)
{
    const Variant& value = input.DerefAll();
    const TSetTypeInfo* set = setType ? setType->AsSet() : nullptr;
    const TTypeInfo* elementType = set ? set->CompType() : nullptr;
    // An array is read as a list of elements, each converted to an ordinal. Only the low 5 bits
    // choose the bit, so ordinal 33 sets bit 1, and ['Red','Blue'] gives 5.
    if (value.IsArray()) {
        if (value.ArrayDimCount() != 1)
            Raise<EConvertError>(QStringLiteral("A set value must be a one-dimensional array"));
        uint32_t bits = 0;
        for (int i = value.ArrayLowBound(1); i <= value.ArrayHighBound(1); ++i) {
            Variant element = value.ArrayGet({i});
            int64_t ordinal = elementType ? VariantToEnumOrdinal(element, elementType) : VariantToInteger(element);
            bits |= uint32_t(1) << (ordinal & 31);
        }
        return bits;
    }
    // A text is a set text; reading it as one element name would give that
    // element's ordinal as a bit pattern, a different set.
    if (value.IsText() && set)
        return StringToSet(set, value.RawText());
    // Anything else is read as the bit pattern itself and truncated to 32 bits.
    return uint32_t(VariantToInteger(value));
}

Variant GetPropValue(const TObject* instance, const TPropInfo* info, bool preferStrings)
{
    // info is dereferenced without a check, so it must not be null.
    const TTypeInfo* type = info->PropType();
    switch (info->ValueKind()) {
    case TPropValueKind::Ordinal: {
        int64_t ordinal = info->GetOrdinal(instance);
        // Boolean is found by pointer identity with its single descriptor and is returned as a
        // true Variant boolean, not as 0 or 1.
        if (type == TypeInfoBoolean())
            return Variant(ordinal != 0);
        if (preferStrings && type->Kind() == tkEnumeration)
            return Variant(type->AsEnum()->GetEnumName(ordinal));
        if (preferStrings && type->Kind() == tkSet)
            return Variant(SetToString(type, uint32_t(ordinal)));
        // Characters become a one-character string when strings are preferred, and an int
        // otherwise.
        if (type->Kind() == tkChar || type->Kind() == tkWChar)
            return preferStrings ? Variant(QString(QChar(char16_t(ordinal)))) : Variant(int(ordinal));
        // Ordinals outside the int32 range, such as a Cardinal above INT32_MAX, stay int64 so they
        // are not truncated.
        if (ordinal > INT32_MAX || ordinal < INT32_MIN)
            return Variant(ordinal);
        return Variant(int(ordinal));
    }
    case TPropValueKind::Int64:
        return Variant(info->GetInt64(instance));
    case TPropValueKind::Float: {
        double number = info->GetFloat(instance);
        // The date types share ftDouble with Double, so only pointer identity selects the date
        // Variant.
        if (type == TypeInfoTDateTime() || type == TypeInfoTDate() || type == TypeInfoTTime())
            return Variant::FromDate(number);
        return Variant(number);
    }
    case TPropValueKind::String:
        if (type->Kind() == tkWString)
            return Variant::FromOleStr(info->GetString(instance));
        return Variant(info->GetString(instance));
    case TPropValueKind::Variant:
        return info->GetVariant(instance);
    case TPropValueKind::Object:
        // Objects travel as integer handles; SetPropValue maps them back with HandleToObject.
        return Variant(ObjectToHandle(info->GetObject(instance)));
    case TPropValueKind::Method:
        info->GetMethod(instance); // still checks instance and readability
        return Variant::Null();
    }
    return Variant::Null();
}

Variant GetPropValue(const TObject* instance, QStringView name, bool preferStrings)
{
    return GetPropValue(instance, FindPropInfo(instance, name), preferStrings);
}

void SetPropValue(TObject* instance, const TPropInfo* info, const Variant& input)
{
    const Variant& value = input.DerefAll();
    const TTypeInfo* type = info->PropType();
    switch (info->ValueKind()) {
    case TPropValueKind::Ordinal:
        if (type->Kind() == tkEnumeration) {
            int64_t ordinal;
            // Conversion errors are raised again as EPropertyError with the property name added.
            try {
                ordinal = VariantToEnumOrdinal(value, type);
            } catch (const EConvertError& e) {
                Raise<EPropertyError>(QStringLiteral("%1 (property %2)"), e.Message(), info->Name());
            }
            info->SetOrdinal(instance, ordinal);
        } else if (type->Kind() == tkSet) {
            info->SetOrdinal(instance, VariantToSet(value, type));
        } else if ((type->Kind() == tkChar || type->Kind() == tkWChar) && value.IsText()) {
            // Text sets a character from its first UTF-16 code unit, and empty text sets 0.
            // Non-text values go through VariantToInteger.
            const QString& text = value.RawText();
            info->SetOrdinal(instance, text.isEmpty() ? 0 : text[0].unicode());
        } else {
            info->SetOrdinal(instance, VariantToInteger(value));
        }
        return;
    case TPropValueKind::Int64:
        info->SetInt64(instance, VariantToInteger(value));
        return;
    case TPropValueKind::Float:
        // Null writes 0.0 here and an empty string in the String case.
        info->SetFloat(instance, value.IsNull() ? 0.0 : value.ToDouble());
        return;
    case TPropValueKind::String:
        info->SetString(instance, value.IsNull() ? QString() : value.ToString());
        return;
    case TPropValueKind::Variant:
        info->SetVariant(instance, value);
        return;
    case TPropValueKind::Object: {
        int64_t handle = VariantToInteger(value);
        TObject* object = nullptr;
        // Handle 0 clears the property. A nonzero handle must fit in int32 and resolve to an
        // object, otherwise EPropertyError is raised.
        if (handle != 0) {
            object = handle >= INT32_MIN && handle <= INT32_MAX ? HandleToObject(int32_t(handle)) : nullptr;
            if (!object)
                Raise<EPropertyError>(QStringLiteral("Invalid object handle %1 for property %2"), handle,
                                      info->Name());
        }
        info->SetObject(instance, object);
        return;
    }
    case TPropValueKind::Method:
        // Method properties always raise, whatever the value.
        Raise<EPropertyError>(QStringLiteral("Event %1 cannot be set from a value"), info->Name());
    }
}

void SetPropValue(TObject* instance, QStringView name, const Variant& value)
{
    SetPropValue(instance, FindPropInfo(instance, name), value);
}

} // namespace velmora
