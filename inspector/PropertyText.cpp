// TProperty's values as text: GetValue, SetValue, GetValues and the display
// text, by node kind and then by type.
#include "inspector/PropertyList.h"

#include "inspector/PropertyConversions.h"

#include "host/gui/GraphicsImages.h"
#include "host/gui/GraphicsTypes.h"
#include "host/gui/Menus.h"
#include "host/rtl/IntConv.h"
#include "host/rtl/PublishedMethods.h"
#include "host/rtl/StringList.h"

namespace velmora {

namespace {

// Prefix of every message SetValue raises; a rejected enumeration name raises it alone.
const QString kInvalidValue = QStringLiteral("Invalid property value. ");

// Where a non-component object shows "(TClassName)", these show "(None)".
bool IsEmptyPicture(const TObject* object)
{
    if (const auto* picture = dynamic_cast<const TPicture*>(object))
        return !picture->Graphic() || picture->Graphic()->Empty();
    if (const auto* graphic = dynamic_cast<const TGraphic*>(object))
        return graphic->Empty();
    return false;
}

// Only the property named WindowMenu takes a menu item by name.
bool AcceptsMenuItemByName(const TPropInfo* info)
{
    // Case-insensitive; nodes without property info, such as custom nodes, never pass.
    return info && info->Name().compare(QLatin1String("WindowMenu"), Qt::CaseInsensitive) == 0;
}

TClass PropertyClass(const TTypeInfo* type)
{
    const TClassTypeInfo* classType = type ? type->AsClass() : nullptr;
    // nullptr for a type that is not a class; callers then raise or offer no names.
    return classType ? classType->ClassType() : nullptr;
}

} // namespace

QString TProperty::GetValue()
{
    return ReadText();
}

QString TProperty::ReadText() const
{
    // A destroyed instance reads as empty text for every node kind.
    if (!Instance())
        return {};
    // Custom, set-element and variant-type nodes have no property info of their own, so they are
    // answered before m_info is used.
    switch (m_kind) {
    case TPropertyNodeKind::Custom: return ReadCustomText();
    case TPropertyNodeKind::SetElement: return AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case TPropertyNodeKind::VariantType: return VariantTypeToText(ParentVariant().Type());
    case TPropertyNodeKind::Published: break;
    }
    if (!m_info->IsReadable())
        return {};
    switch (TypeKind()) {
    case tkInteger: {
        const TIntegerTextFamily* family = IntegerTextFamily(m_type);
        // A family turns values into its own names; other integers read as decimal, e.g. 42 reads
        // "42".
        return family ? family->toText(AsInteger()) : IntegerToText(AsInteger());
    }
    case tkInt64: return IntegerToText(AsInt64());
    case tkChar:
    case tkWChar: {
        const QChar c = AsChar();
        // A null character reads as empty text, matching the write side, which stores a null
        // character for empty text.
        return c.isNull() ? QString() : QString(c);
    }
    case tkEnumeration: return GetEnumName(m_type, AsInteger());
    case tkFloat: return FloatToText(m_type, AsFloat());
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return AsString();
    // The set travels as a 32-bit mask, matching the element nodes AddElements limits to ordinals
    // 0..31.
    case tkSet: return SetToString(m_type, uint32_t(AsInteger()), true);
    case tkClass: return ObjectText(false);
    case tkMethod: {
        const TComponent* root = Root();
        const TMethod handler = AsMethod();
        // The handler shows as the root class's method name; without a root or an assigned handler
        // it reads empty.
        return root && handler.IsAssigned() ? MethodName(root->ClassType(), handler.Code()) : QString();
    }
    case tkVariant: {
        const Variant value = AsVariant();
        // Null reads empty, and so does a value whose text conversion raises, so reading a node
        // never propagates a conversion error.
        if (value.IsNull())
            return {};
        try {
            return value.ToString();
        } catch (const Exception&) {
            return {};
        }
    }
    default: return {};
    }
}

// A component shows its name; any other object "(TClassName)" (its address
// would mean nothing to a user and could be typed back as an object).
QString TProperty::ObjectText(bool display) const
{
    const TObject* object = AsObject();
    if (!object)
        return {};
    // Only the display text hides menu items and empty pictures; GetValue goes on to the component
    // name or class name.
    if (display && object->Is<TMenuItem>())
        return QStringLiteral("(Menu)");
    if (const auto* component = dynamic_cast<const TComponent*>(object))
        return component->Name();
    if (display && IsEmptyPicture(object))
        return QStringLiteral("(None)");
    return u'(' + object->ClassName() + u')';
}

QString TProperty::GetDisplayValue()
{
    // Custom nodes show their own text even for class types.
    if (TypeKind() == tkClass && m_kind != TPropertyNodeKind::Custom)
        return Instance() ? ObjectText(true) : QString();
    return GetValue();
}

void TProperty::SetValue(const QString& text)
{
    // The order matters: EPropertyException derives from Exception and is caught first so it is
    // not prefixed twice, and bad_alloc passes unchanged before the generic std::exception arm
    // wraps the rest.
    try {
        WriteText(text);
    } catch (const EPropertyException&) {
        throw;
    } catch (const Exception& error) {
        throw EPropertyException(kInvalidValue + error.Message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw EPropertyException(kInvalidValue + QString::fromUtf8(error.what()));
    }
}

void TProperty::WriteText(const QString& text)
{
    // Raises before any write when the instance is gone, so no setter ever sees a destroyed
    // object.
    TObject* instance = LiveInstance();
    switch (m_kind) {
    case TPropertyNodeKind::Custom:
        if (m_custom && m_custom->setter)
            m_custom->setter(instance, this, text);
        return;
    case TPropertyNodeKind::SetElement: SetAsBoolean(TextToBoolean(text)); return;
    case TPropertyNodeKind::VariantType: WriteVariantTypeText(text); return;
    case TPropertyNodeKind::Published: break;
    }
    switch (TypeKind()) {
    case tkInteger: {
        const TIntegerTextFamily* family = IntegerTextFamily(m_type);
        // A family parses its own names; other integers go through TextToInteger, which parses
        // 32-bit or 64-bit text by the type's range.
        SetAsInteger(family ? family->fromText(text) : TextToInteger(m_type->AsOrdinal(), text));
        return;
    }
    case tkInt64: SetAsInt64(StrToInt64(text)); return;
    case tkChar:
    case tkWChar: SetAsChar(text.isEmpty() ? QChar() : text.at(0)); return;
    case tkEnumeration: {
        // A rejected name carries no message of its own.
        const int value = GetEnumValue(m_type, text.trimmed());
        // Any ordinal outside MinValue..MaxValue is refused, whatever GetEnumValue returned.
        if (value < MinValue() || value > MaxValue())
            throw EPropertyException(kInvalidValue);
        SetAsInteger(value);
        return;
    }
    case tkFloat: SetAsFloat(TextToFloat(m_type, text)); return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: SetAsString(text); return;
    case tkSet: {
        // Pieces are trimmed and an unknown one raises, leaving the set as it was.
        const QString body = text.trimmed();
        // Empty text and "[]" both clear every element; otherwise StringToSet parses the names.
        SetAsInteger(body.isEmpty() || body == QLatin1String("[]") ? 0 : StringToSet(m_type, body));
        return;
    }
    case tkClass: WriteObjectText(text); return;
    case tkMethod: WriteMethodText(text); return;
    // The text is stored as a string variant; the Type child can convert it afterwards.
    case tkVariant: SetAsVariant(Variant(text)); return;
    default: return;
    }
}

// Component references take the name of one of the root's components; an
// unknown name sets nil. Other objects cannot be given as text.
void TProperty::WriteObjectText(const QString& text)
{
    const TClass cls = PropertyClass(m_type);
    // Only component references can be named; other classes raise with the class name, or the type
    // name when there is no class.
    if (!cls || !cls->InheritsFrom(TComponent::StaticClass()))
        throw EPropertyException(kInvalidValue + QStringLiteral("An object of class %1 cannot be set from text")
                                                     .arg(cls ? cls->ClassName() : m_type->Name()));
    TComponent* found = nullptr;
    const TComponent* root = Root();
    const QString name = text.trimmed();
    // Without a root, or with blank text, the reference becomes nil.
    if (root && !name.isEmpty())
        found = root->FindComponent(name);
    // Menu-item classes accept a name only for WindowMenu; any other such property is set to nil.
    if (cls->InheritsFrom(TMenuItem::StaticClass()) && !AcceptsMenuItemByName(m_info))
        found = nullptr;
    SetAsObject(found);
}

// The handler is the root's published method of that name; an unknown name
// gives an empty handler, and nothing happens without a root.
void TProperty::WriteMethodText(const QString& text)
{
    TComponent* root = Root();
    if (!root)
        return;
    const QString name = text.trimmed();
    const TMethodCode* code = name.isEmpty() ? nullptr : MethodAddress(root->ClassType(), name);
    // An unknown or empty name stores an empty TMethod, clearing the handler; a found method is
    // paired with the root as its object.
    SetAsMethod(code ? TMethod(code, root) : TMethod());
}

// The variant's type changes through a conversion; a failing one raises and
// the variant keeps its value.
void TProperty::WriteVariantTypeText(const QString& text)
{
    TProperty* parent = Parent();
    // Without a parent node the write does nothing.
    if (!parent)
        return;
    const uint16_t code = TextToVariantType(text);
    const Variant value = parent->AsVariant();
    // Writing the current type does no conversion and leaves the value as it is.
    if (value.Type() == code)
        return;
    // AsType raises on a conversion it cannot make; SetValue wraps the error and the variant keeps
    // its value.
    parent->SetAsVariant(value.AsType(VarType(code)));
}

void TProperty::GetValues(TStrings& values)
{
    // Cleared first, so a kind with no list leaves values empty.
    values.Clear();
    switch (m_kind) {
    case TPropertyNodeKind::SetElement:
        values.Add(QStringLiteral("False"));
        values.Add(QStringLiteral("True"));
        return;
    case TPropertyNodeKind::VariantType:
        for (const QString& name : VariantTypeNames())
            values.Add(name);
        return;
    case TPropertyNodeKind::Custom:
    case TPropertyNodeKind::Published: break;
    }
    QStringList list;
    switch (TypeKind()) {
    case tkInteger:
        if (const TIntegerTextFamily* family = IntegerTextFamily(m_type))
            list = family->values();
        break;
    case tkEnumeration:
        // Names of every ordinal in the node's range, in order, e.g. a range of 0..2 gives three
        // names.
        for (int64_t ordinal = MinValue(); ordinal <= MaxValue(); ++ordinal)
            list.append(GetEnumName(m_type, ordinal));
        break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
        if (m_type == TypeInfoTFontName())
            list = FontNameValues();
        break;
    case tkClass: {
        const TClass cls = PropertyClass(m_type);
        const TComponent* root = Root();
        if (!cls || !root)
            break;
        // Only named components of the property's class or a descendant, in the root's order; an
        // unnamed one could not be found again by FindComponent.
        for (const TComponent* component : root->ComponentList()) {
            if (!component->Name().isEmpty() && component->InheritsFrom(cls))
                list.append(component->Name());
        }
        break;
    }
    default: break;
    }
    for (const QString& value : list)
        values.Add(value);
}

} // namespace velmora
