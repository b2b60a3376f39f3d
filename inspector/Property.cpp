// TProperty: one node of the property tree, its derived information and
// typed access. The text conversions live in PropertyText.cpp.
#include "inspector/PropertyList.h"

#include "inspector/PropertyConversions.h"

#include "host/rtl/IntConv.h"

#include <cmath>

namespace velmora {

VELMORA_IMPLEMENT_CLASS(TProperty)

TProperty::TProperty(TPropertyList* owner, TCustomPropRef custom, const TPropInfo* info, TObject* instance,
                     TComponent* root)
    : m_owner(owner), m_custom(std::move(custom)), m_info(info), m_instance(instance), m_root(root)
{
}

TProperty::~TProperty() = default;

// The base node gets a plain list owned by this node; Initialize stores it in m_children.
TPropertyList* TProperty::CreatePropertyList()
{
    return new TPropertyList(this);
}

// Runs once, right after the owner list created the node, so that the
// virtual CreatePropertyList of a descendant node class is the one called.
void TProperty::Initialize(TPropertyNodeKind kind, int element)
{
    m_kind = kind;
    m_element = element;
    switch (kind) {
    // Set elements act as booleans, and the variant type node as an enumeration of variant type
    // names.
    case TPropertyNodeKind::Published: m_type = m_info ? m_info->PropType() : nullptr; break;
    case TPropertyNodeKind::Custom: m_type = m_custom ? m_custom->typeInfo : nullptr; break;
    case TPropertyNodeKind::SetElement: m_type = TypeInfoBoolean(); break;
    case TPropertyNodeKind::VariantType: m_type = TypeInfoVariantTypeName(); break;
    }
    // Every node kind gets a child list, but synthetic nodes leave it empty.
    m_children.reset(CreatePropertyList());
    if (IsSynthetic())
        return;
    const TTypeKind kindOfType = TypeKind();
    // Custom class-typed properties get no children, since their value is a component name
    // resolved on read.
    if (kindOfType == tkSet || kindOfType == tkVariant)
        m_children->AddElements(this);
    else if (kindOfType == tkClass && !IsCustom())
        FollowHeldObject();
}

// An object property's children are the properties of the object it holds
// now; component references have none. An object already shown further up
// the path is not expanded again, so cycles between objects end.
void TProperty::FollowHeldObject()
{
    if (!m_info || m_info->ValueKind() != TPropValueKind::Object || !m_children)
        return;
    // A held component is treated as no object, so component references and objects already shown
    // on the path get an empty child list.
    TObject* held = AsObject();
    if (held && (held->Is<TComponent>() || ReferencesAncestorObject(held)))
        held = nullptr;
    // Rebuilds the children only when the held object changed, or when it became null while
    // children remain, so repeated Properties calls on an unchanged value do not recreate the
    // list.
    if (held != m_children->Instance() || (!held && m_children->Count() > 0))
        m_children->SetInstance(held);
}

bool TProperty::ReferencesAncestorObject(const TObject* object) const
{
    // Climbs list by list: from a list to the node that owns it, then to that node's own list,
    // until a top list without an owner.
    for (const TPropertyList* list = m_owner; list; list = list->Owner() ? list->Owner()->OwnerList() : nullptr) {
        if (list->Instance() == object)
            return true;
    }
    return false;
}

TPropertyList* TProperty::Properties()
{
    // Refreshes on each access so the children follow whatever object the property holds now.
    if (TypeKind() == tkClass && !IsCustom())
        FollowHeldObject();
    return m_children.get();
}

bool TProperty::IsWritable() const
{
    switch (m_kind) {
    // A custom property is writable only with a setter; set elements and the variant type node
    // inherit writability from their parent.
    case TPropertyNodeKind::Custom: return m_custom && m_custom->setter;
    case TPropertyNodeKind::SetElement:
    case TPropertyNodeKind::VariantType: return Parent() && Parent()->IsWritable();
    case TPropertyNodeKind::Published: break;
    }
    if (!m_info || !m_info->IsWritable())
        return false;
    // A writable class-typed published property counts as writable only when its class descends
    // from TComponent, i.e. it holds a reference to another component.
    if (TypeKind() != tkClass)
        return true;
    const TClassTypeInfo* classType = m_type->AsClass();
    return classType && classType->ClassType() && classType->ClassType()->InheritsFrom(TComponent::StaticClass());
}

QString TProperty::Name() const
{
    switch (m_kind) {
    case TPropertyNodeKind::Published: return m_info ? m_info->Name() : QString();
    case TPropertyNodeKind::Custom: return m_custom ? m_custom->name : QString();
    case TPropertyNodeKind::SetElement: {
        const TProperty* parent = Parent();
        const TSetTypeInfo* set = parent && parent->TypeInfo() ? parent->TypeInfo()->AsSet() : nullptr;
        const TOrdinalTypeInfo* comp = set ? set->CompType() : nullptr;
        // An element of a set over an enumeration is named by the enum identifier, otherwise by
        // its ordinal; for example, element 2 of a set of plain integers is named "2".
        if (comp && comp->AsEnum())
            return comp->AsEnum()->GetEnumName(m_element);
        return QString::number(m_element);
    }
    case TPropertyNodeKind::VariantType: return QStringLiteral("Type");
    }
    return {};
}

QString TProperty::FullName() const
{
    QString name = Name();
    // Prefixes each ancestor's name, so a node C under B under A gets "A.B.C".
    for (const TProperty* parent = Parent(); parent; parent = parent->Parent())
        name = parent->Name() + u'.' + name;
    return name;
}

TProperty* TProperty::Parent() const
{
    // The parent is the node owning this node's list; a top-level list has no owner, so null.
    return m_owner ? m_owner->Owner() : nullptr;
}

int TProperty::Level() const
{
    int level = 0;
    // Top-level nodes are at level 0, their children at 1, and so on.
    for (const TProperty* parent = Parent(); parent; parent = parent->Parent())
        ++level;
    return level;
}

int64_t TProperty::MinValue() const
{
    // A set element's range is 0..1, like a boolean; a whole set takes the range of its element
    // type.
    if (m_kind == TPropertyNodeKind::SetElement)
        return 0;
    if (const TSetTypeInfo* set = m_type ? m_type->AsSet() : nullptr)
        return set->CompType() ? set->CompType()->MinValue() : 0;
    if (const TOrdinalTypeInfo* ordinal = m_type ? m_type->AsOrdinal() : nullptr)
        return ordinal->MinValue();
    if (const TInt64TypeInfo* int64 = m_type ? m_type->AsInt64() : nullptr)
        return int64->MinValue();
    return 0;
}

int64_t TProperty::MaxValue() const
{
    if (m_kind == TPropertyNodeKind::SetElement)
        return 1;
    if (const TSetTypeInfo* set = m_type ? m_type->AsSet() : nullptr)
        return set->CompType() ? set->CompType()->MaxValue() : 0;
    if (const TOrdinalTypeInfo* ordinal = m_type ? m_type->AsOrdinal() : nullptr)
        return ordinal->MaxValue();
    if (const TInt64TypeInfo* int64 = m_type ? m_type->AsInt64() : nullptr)
        return int64->MaxValue();
    return 0;
}

// ---- event signatures ----

namespace {
const TParamInfo* ParamOf(const TTypeInfo* type, int index)
{
    const TMethodTypeInfo* method = type ? type->AsMethod() : nullptr;
    // Null for non-method types and out-of-range indexes, which makes the Param getters return 0
    // or empty text.
    if (!method || index < 0 || index >= method->ParamCount())
        return nullptr;
    return &method->Param(index);
}
} // namespace

TMethodKind TProperty::MethodKind() const
{
    const TMethodTypeInfo* method = m_type ? m_type->AsMethod() : nullptr;
    return method ? method->MethodKind() : mkProcedure;
}

int TProperty::ParamCount() const
{
    const TMethodTypeInfo* method = m_type ? m_type->AsMethod() : nullptr;
    return method ? method->ParamCount() : 0;
}

uint8_t TProperty::ParamFlags(int index) const
{
    const TParamInfo* param = ParamOf(m_type, index);
    return param ? param->flags : 0;
}

QString TProperty::ParamName(int index) const
{
    const TParamInfo* param = ParamOf(m_type, index);
    return param ? param->name : QString();
}

QString TProperty::ParamType(int index) const
{
    const TParamInfo* param = ParamOf(m_type, index);
    return param ? param->typeName : QString();
}

QString TProperty::ResultType() const
{
    const TMethodTypeInfo* method = m_type ? m_type->AsMethod() : nullptr;
    return method ? method->ResultType() : QString();
}

// ---- typed access ----

TObject* TProperty::LiveInstance() const
{
    TObject* instance = Instance();
    // Setters go through this so that a write to a vanished object raises, while getters return
    // default values instead.
    if (!instance)
        throw EPropertyException(QStringLiteral("Invalid property value. The inspected object no longer exists"));
    return instance;
}

uint32_t TProperty::ParentSetBits() const
{
    const TProperty* parent = Parent();
    // The parent set's value taken as a 32-bit mask, one bit per element ordinal.
    return parent ? uint32_t(parent->AsInteger()) : 0;
}

Variant TProperty::ParentVariant() const
{
    const TProperty* parent = Parent();
    return parent ? parent->AsVariant() : Variant();
}

QString TProperty::ReadCustomText() const
{
    QString text;
    TObject* instance = Instance();
    if (instance && m_custom && m_custom->getter)
        m_custom->getter(instance, const_cast<TProperty*>(this), text);
    return text;
}

int64_t TProperty::AsInteger() const
{
    const TObject* instance = Instance();
    if (!instance)
        return 0;
    switch (m_kind) {
    case TPropertyNodeKind::SetElement: return AsBoolean() ? 1 : 0;
    case TPropertyNodeKind::VariantType: return ParentVariant().Type();
    case TPropertyNodeKind::Custom: {
        const QString text = ReadCustomText();
        // Custom text is parsed by type: set text via StringToSet (0 on failure), enum names via
        // GetEnumValue with unknown names (negative) clamped to 0, anything else as a 64-bit
        // number defaulting to 0, so "abc" reads as 0.
        if (TypeKind() == tkSet) {
            try {
                return StringToSet(m_type, text);
            } catch (const Exception&) {
                return 0;
            }
        }
        if (TypeKind() == tkEnumeration)
            return std::max(0, GetEnumValue(m_type, text));
        return StrToInt64Def(text, 0);
    }
    case TPropertyNodeKind::Published: break;
    }
    // Published values are read only for readable ordinal properties.
    if (m_info->ValueKind() == TPropValueKind::Ordinal && m_info->IsReadable())
        return m_info->GetOrdinal(instance);
    return 0;
}

void TProperty::SetAsInteger(int64_t value)
{
    TObject* instance = LiveInstance();
    switch (m_kind) {
    case TPropertyNodeKind::SetElement: SetAsBoolean(value != 0); return;
    // Writing an integer to the variant type node does nothing.
    case TPropertyNodeKind::VariantType: return;
    case TPropertyNodeKind::Custom:
        // Custom properties store text, so the integer is formatted as set text or as decimal and
        // passed to WriteText.
        WriteText(TypeKind() == tkSet ? SetToString(m_type, uint32_t(value), true) : QString::number(value));
        return;
    case TPropertyNodeKind::Published: break;
    }
    if (m_info->ValueKind() == TPropValueKind::Ordinal)
        m_info->SetOrdinal(instance, value);
}

int64_t TProperty::AsInt64() const
{
    const TObject* instance = Instance();
    // Only published Int64 properties are read directly; every other case falls back to AsInteger.
    if (instance && m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Int64)
        return m_info->GetInt64(instance);
    return AsInteger();
}

void TProperty::SetAsInt64(int64_t value)
{
    TObject* instance = LiveInstance();
    if (m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Int64)
        m_info->SetInt64(instance, value);
    else
        SetAsInteger(value);
}

QChar TProperty::AsChar() const
{
    const TTypeKind kind = TypeKind();
    if (kind != tkChar && kind != tkWChar)
        return QChar();
    // The ordinal is truncated to 16 bits to form the character.
    return QChar(char16_t(AsInteger()));
}

void TProperty::SetAsChar(QChar value)
{
    const TTypeKind kind = TypeKind();
    if (kind == tkChar || kind == tkWChar)
        SetAsInteger(value.unicode());
}

bool TProperty::AsBoolean() const
{
    if (m_kind == TPropertyNodeKind::SetElement)
        return m_element >= 0 && m_element < 32 && (ParentSetBits() & (uint32_t(1) << m_element)) != 0;
    // Only the exact boolean type reads as a boolean; any other type gives false.
    if (m_type == TypeInfoBoolean())
        return AsInteger() != 0;
    return false;
}

// A set element writes its bit into the parent set and the parent set back.
void TProperty::SetAsBoolean(bool value)
{
    if (m_kind == TPropertyNodeKind::SetElement) {
        TProperty* parent = Parent();
        if (!parent || m_element < 0 || m_element > 31)
            return;
        // Read-modify-write of the whole set. Example: bits 1 and element 3 set to true give 9,
        // which is then written through the parent's SetAsInteger.
        uint32_t bits = ParentSetBits();
        const uint32_t bit = uint32_t(1) << m_element;
        bits = value ? bits | bit : bits & ~bit;
        parent->SetAsInteger(bits);
        return;
    }
    if (m_type == TypeInfoBoolean())
        SetAsInteger(value ? 1 : 0);
}

TObject* TProperty::AsObject() const
{
    const TObject* instance = Instance();
    if (!instance || TypeKind() != tkClass)
        return nullptr;
    if (m_kind == TPropertyNodeKind::Custom) {
        const TComponent* root = Root();
        // A custom class property holds a component name, which is resolved among the root's
        // components; with no root or an empty name the result is null.
        const QString name = ReadCustomText();
        return root && !name.isEmpty() ? root->FindComponent(name) : nullptr;
    }
    if (m_info && m_info->ValueKind() == TPropValueKind::Object && m_info->IsReadable())
        return m_info->GetObject(instance);
    return nullptr;
}

void TProperty::SetAsObject(TObject* value)
{
    TObject* instance = LiveInstance();
    if (TypeKind() != tkClass)
        return;
    if (m_kind == TPropertyNodeKind::Custom) {
        const auto* component = dynamic_cast<const TComponent*>(value);
        // Stores the component's name; null or a non-component writes empty text.
        WriteText(component ? component->Name() : QString());
        return;
    }
    if (m_info && m_info->ValueKind() == TPropValueKind::Object)
        m_info->SetObject(instance, value);
}

double TProperty::AsFloat() const
{
    const TObject* instance = Instance();
    if (!instance || TypeKind() != tkFloat)
        return 0;
    if (m_kind == TPropertyNodeKind::Custom) {
        // Unparsable custom text reads as 0.
        try {
            return TextToFloat(m_type, ReadCustomText());
        } catch (const Exception&) {
            return 0;
        }
    }
    if (m_info && m_info->ValueKind() == TPropValueKind::Float && m_info->IsReadable())
        return m_info->GetFloat(instance);
    return 0;
}

void TProperty::SetAsFloat(double value)
{
    TObject* instance = LiveInstance();
    if (TypeKind() != tkFloat)
        return;
    if (m_kind == TPropertyNodeKind::Custom)
        WriteText(FloatToText(m_type, value));
    else if (m_info && m_info->ValueKind() == TPropValueKind::Float)
        m_info->SetFloat(instance, value);
}

double TProperty::AsDate() const
{
    // The whole-day part: 2.75 gives 2 and -2.75 gives -2.
    return std::trunc(AsFloat());
}

double TProperty::AsTime() const
{
    const double value = AsFloat();
    // The absolute fractional part: both 2.75 and -2.75 give 0.75.
    return std::fabs(value - std::trunc(value));
}

TMethod TProperty::AsMethod() const
{
    const TObject* instance = Instance();
    // Method values exist only on published properties; custom and synthetic nodes return an empty
    // method.
    if (instance && m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Method
        && m_info->IsReadable())
        return m_info->GetMethod(instance);
    return {};
}

void TProperty::SetAsMethod(const TMethod& value)
{
    TObject* instance = LiveInstance();
    if (m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Method)
        m_info->SetMethod(instance, value);
}

Variant TProperty::AsVariant() const
{
    const TObject* instance = Instance();
    if (instance && m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Variant
        && m_info->IsReadable())
        return m_info->GetVariant(instance);
    return {};
}

void TProperty::SetAsVariant(const Variant& value)
{
    TObject* instance = LiveInstance();
    if (m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::Variant)
        m_info->SetVariant(instance, value);
}

QString TProperty::AsString() const
{
    const TObject* instance = Instance();
    if (!instance)
        return {};
    if (m_kind == TPropertyNodeKind::Custom)
        return m_type && m_type->IsString() ? ReadCustomText() : QString();
    if (m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::String
        && m_info->IsReadable())
        return m_info->GetString(instance);
    return {};
}

void TProperty::SetAsString(const QString& value)
{
    TObject* instance = LiveInstance();
    if (m_kind == TPropertyNodeKind::Custom) {
        // Non-string custom types ignore string writes rather than storing raw text.
        if (m_type && m_type->IsString())
            WriteText(value);
    } else if (m_info && m_kind == TPropertyNodeKind::Published && m_info->ValueKind() == TPropValueKind::String) {
        m_info->SetString(instance, value);
    }
}

} // namespace velmora
