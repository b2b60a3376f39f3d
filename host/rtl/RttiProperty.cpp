/*
 * Runs typed reads and writes of a published property through its type-erased accessors.
 * SetGetter, SetSetter and SetStoredPredicate copy the member pointer's bytes next to a thunk; the
 * thunk later reads those bytes back through GetterMember and its siblings. Each typed Get or Set
 * first checks the value kind against the one fixed at construction, then that a thunk is present,
 * then the instance's class. Only after that does it cast the generic thunk back to that kind's
 * signature. Value checks come between these steps and the thunk call, so a rejected value never
 * reaches the class's setter: ordinal ranges, set masks, the object's class and the method
 * signature.
 */
#include "host/rtl/RttiProperty.h"

#include "host/rtl/Exceptions.h"

namespace velmora {

namespace {

// Gives the kind word used in error messages; "unknown" covers a value outside the enumerators.
const char* ValueKindName(TPropValueKind kind)
{
    switch (kind) {
    case TPropValueKind::Ordinal: return "ordinal";
    case TPropValueKind::Int64: return "Int64";
    case TPropValueKind::Float: return "float";
    case TPropValueKind::String: return "string";
    case TPropValueKind::Variant: return "variant";
    case TPropValueKind::Object: return "object";
    case TPropValueKind::Method: return "method";
    }
    return "unknown";
}

// Decides which type info may replace the default for a value kind. Ordinal also accepts set types
// because sets travel as their bit pattern.
bool TypeSuits(TPropValueKind kind, const TTypeInfo* type)
{
    switch (kind) {
    case TPropValueKind::Ordinal:
        return type->IsOrdinal() || type->Kind() == tkSet;
    case TPropValueKind::Int64: return type->Kind() == tkInt64;
    case TPropValueKind::Float: return type->Kind() == tkFloat;
    case TPropValueKind::String: return type->IsString();
    case TPropValueKind::Variant: return type->Kind() == tkVariant;
    case TPropValueKind::Object: return type->Kind() == tkClass;
    case TPropValueKind::Method: return type->Kind() == tkMethod;
    }
    return false;
}

} // namespace

TPropInfo::TPropInfo(QString name, const TTypeInfo* type, TPropValueKind valueKind, TClass ownerClass)
    : m_name(std::move(name)), m_type(type), m_ownerClass(ownerClass), m_valueKind(valueKind)
{
    // With this check and SetType's, m_type is non-null for every constructed object, which
    // Kind(), the error messages and SetOrdinal rely on.
    if (!m_type)
        Raise<EPropertyError>(QStringLiteral("Property %1 has no type information"), m_name);
}

void TPropInfo::SetType(const TTypeInfo* type)
{
    // A null or unsuitable type raises and leaves m_type as it was; for example, a float type
    // given to an Ordinal property.
    if (!type || !TypeSuits(m_valueKind, type))
        Raise<EPropertyError>(QStringLiteral("Type %1 does not suit the %2 property %3"),
                              type ? type->Name() : QStringLiteral("nil"), QString::fromLatin1(ValueKindName(m_valueKind)),
                              m_name);
    m_type = type;
}

void TPropInfo::SetGetter(GenericThunk thunk, const void* member, size_t size)
{
    // `size` must not exceed kMemberSize, the buffer's length; LoadMember asserts the same bound
    // on the read side.
    std::memcpy(m_getMember, member, size);
    // A null getter thunk marks the property write-only for IsReadable and CheckRead.
    m_getThunk = thunk;
}

void TPropInfo::SetSetter(GenericThunk thunk, const void* member, size_t size)
{
    std::memcpy(m_setMember, member, size);
    m_setThunk = thunk;
}

void TPropInfo::SetStoredPredicate(StoredThunk thunk, const void* member, size_t size)
{
    std::memcpy(m_storedMember, member, size);
    m_storedThunk = thunk;
    m_stored = StoredMode::Predicate;
}

void TPropInfo::SetStoredConstant(bool stored) noexcept
{
    m_stored = stored ? StoredMode::Always : StoredMode::Never;
    // The predicate's member bytes stay in place but go unused, since IsStored only calls the
    // thunk in Predicate mode.
    m_storedThunk = nullptr;
}

// Only Predicate mode touches the instance, so the constant modes answer even for nil.
bool TPropInfo::IsStored(const TObject* instance) const
{
    switch (m_stored) {
    case StoredMode::Always: return true;
    case StoredMode::Never: return false;
    case StoredMode::Predicate:
        CheckInstance(instance);
        return m_storedThunk(*this, instance);
    }
    return true;
}

void TPropInfo::CheckInstance(const TObject* instance) const
{
    if (!instance)
        Raise<EPropertyError>(QStringLiteral("Cannot access property %1 of nil"), m_name);
    // The thunks static_cast the instance to the owner class, so an instance of an unrelated class
    // must be turned away before any thunk runs.
    if (!instance->InheritsFrom(m_ownerClass))
        Raise<EPropertyError>(QStringLiteral("Property %1 of %2 does not belong to class %3"), m_name,
                              m_ownerClass->ClassName(), instance->ClassName());
}

void TPropInfo::RaiseKind(TPropValueKind wanted) const
{
    Raise<EPropertyError>(QStringLiteral("Invalid property type: %1 is of type %2, not %3"), m_name, m_type->Name(),
                          QString::fromLatin1(ValueKindName(wanted)));
}

void TPropInfo::CheckRead(const TObject* instance, TPropValueKind kind) const
{
    // The kind is checked first, so a call of the wrong kind on a write-only property reports the
    // kind, not the missing getter.
    if (kind != m_valueKind)
        RaiseKind(kind);
    if (!m_getThunk)
        Raise<EPropertyError>(QStringLiteral("Property %1 is write-only"), m_name);
    CheckInstance(instance);
}

void TPropInfo::CheckWrite(const TObject* instance, TPropValueKind kind) const
{
    if (kind != m_valueKind)
        RaiseKind(kind);
    if (!m_setThunk)
        Raise<EPropertyError>(QStringLiteral("Property %1 is read-only"), m_name);
    CheckInstance(instance);
}

template <class Thunk>
static Thunk As(TPropInfo::GenericThunk thunk)
{
    // The cast back is sound only for the signature the thunk was selected with; CheckRead and
    // CheckWrite ensure this by requiring `kind` to equal m_valueKind.
    return reinterpret_cast<Thunk>(thunk);
}

int64_t TPropInfo::GetOrdinal(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Ordinal);
    return As<int64_t (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetOrdinal(TObject* instance, int64_t value) const
{
    CheckWrite(instance, TPropValueKind::Ordinal);
    // For a set, the value must fit in 32 bits and use only ValidMask bits: with a mask of 0b111,
    // 8 raises, and -1 raises before the mask test. Other types are range-checked only when
    // AsOrdinal returns one.
    if (const TSetTypeInfo* set = m_type->AsSet()) {
        if (value < 0 || value > int64_t(UINT32_MAX) || (uint32_t(value) & ~set->ValidMask()))
            Raise<EPropertyError>(QStringLiteral("Value %1 is out of range for property %2 (%3)"), value, m_name,
                                  m_type->Name());
    } else if (const TOrdinalTypeInfo* ord = m_type->AsOrdinal(); ord && !ord->InRange(value)) {
        Raise<EPropertyError>(QStringLiteral("Value %1 is out of range for property %2 (%3: %4..%5)"), value,
                              m_name, m_type->Name(), ord->MinValue(), ord->MaxValue());
    }
    As<void (*)(const TPropInfo&, TObject*, int64_t)>(m_setThunk)(*this, instance, value);
}

int64_t TPropInfo::GetInt64(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Int64);
    // Int64 values go through with no range check, unlike ordinals.
    return As<int64_t (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetInt64(TObject* instance, int64_t value) const
{
    CheckWrite(instance, TPropValueKind::Int64);
    As<void (*)(const TPropInfo&, TObject*, int64_t)>(m_setThunk)(*this, instance, value);
}

double TPropInfo::GetFloat(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Float);
    return As<double (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetFloat(TObject* instance, double value) const
{
    CheckWrite(instance, TPropValueKind::Float);
    // Float values are passed on without any range check.
    As<void (*)(const TPropInfo&, TObject*, double)>(m_setThunk)(*this, instance, value);
}

QString TPropInfo::GetString(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::String);
    return As<QString (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetString(TObject* instance, const QString& value) const
{
    CheckWrite(instance, TPropValueKind::String);
    As<void (*)(const TPropInfo&, TObject*, const QString&)>(m_setThunk)(*this, instance, value);
}

Variant TPropInfo::GetVariant(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Variant);
    return As<Variant (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetVariant(TObject* instance, const Variant& value) const
{
    CheckWrite(instance, TPropValueKind::Variant);
    As<void (*)(const TPropInfo&, TObject*, const Variant&)>(m_setThunk)(*this, instance, value);
}

TObject* TPropInfo::GetObject(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Object);
    return As<TObject* (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetObject(TObject* instance, TObject* value) const
{
    CheckWrite(instance, TPropValueKind::Object);
    // A nil value is always accepted, which clears the property; otherwise the value must inherit
    // from the class named by the property's type.
    TClass cls = m_type->AsClass()->ClassType();
    if (value && !value->InheritsFrom(cls))
        Raise<EPropertyError>(QStringLiteral("Invalid property value: property %1 needs a %2, not a %3"), m_name,
                              cls->ClassName(), value->ClassName());
    As<void (*)(const TPropInfo&, TObject*, TObject*)>(m_setThunk)(*this, instance, value);
}

TMethod TPropInfo::GetMethod(const TObject* instance) const
{
    CheckRead(instance, TPropValueKind::Method);
    return As<TMethod (*)(const TPropInfo&, const TObject*)>(m_getThunk)(*this, instance);
}

void TPropInfo::SetMethod(TObject* instance, const TMethod& value) const
{
    CheckWrite(instance, TPropValueKind::Method);
    const TMethodTypeInfo* type = m_type->AsMethod();
    // Empty code is accepted and clears the event; otherwise the code's signature id must equal
    // the event type's SignatureId.
    if (value.Code() && value.Code()->signature != type->SignatureId())
        Raise<EPropertyError>(QStringLiteral("Incompatible method for event %1 (%2)"), m_name, type->Name());
    As<void (*)(const TPropInfo&, TObject*, const TMethod&)>(m_setThunk)(*this, instance, value);
}

} // namespace velmora
