#pragma once
// Published properties: TPropInfo and their registration.
//
// A class publishes a property with typed member functions:
//
//   void TControl::Publish()
//   {
//       RegisterProperty<TControl>("Left", &TControl::GetLeft, &TControl::SetLeft).Default(0);
//       RegisterProperty<TControl>("Color", &TControl::GetColor, &TControl::SetColor)
//           .Type(TypeInfoTColor()).Default(clWindow);
//   }
//
// The getter and setter are stored type-erased: the member pointer's bytes
// plus one small thunk per (class, value type), so hundreds of properties
// cost no template instantiation per property. The value type of the getter
// selects the value kind (ordinal, Int64, float, string, variant, object,
// method) and, unless .Type() names another, the type info.

#include "host/rtl/Method.h"
#include "host/rtl/Rtti.h"
#include "host/rtl/RttiSet.h"
#include "host/rtl/Variant.h"

#include <QChar>
#include <climits>
#include <cstring>

namespace velmora {

// How a property's value travels through the generic accessors.
enum class TPropValueKind : uint8_t { Ordinal, Int64, Float, String, Variant, Object, Method };

class TPropInfo {
public:
    static constexpr int kNoIndex = INT_MIN;
    static constexpr size_t kMemberSize = 16;

    TPropInfo(QString name, const TTypeInfo* type, TPropValueKind valueKind, TClass ownerClass);

    const QString& Name() const noexcept { return m_name; }
    const TTypeInfo* PropType() const noexcept { return m_type; }
    TTypeKind Kind() const noexcept { return m_type->Kind(); }
    TPropValueKind ValueKind() const noexcept { return m_valueKind; }
    // The class that published the property.
    TClass OwnerClass() const noexcept { return m_ownerClass; }
    // Position among the properties of its class, in registration order.
    int NameIndex() const noexcept { return m_nameIndex; }

    // The index specifier handed to indexed getters and setters.
    int Index() const noexcept { return m_index; }
    bool HasIndex() const noexcept { return m_index != kNoIndex; }

    // Ordinal default; a property without one is always written by streaming.
    bool HasDefault() const noexcept { return m_hasDefault; }
    int64_t Default() const noexcept { return m_default; }

    bool IsReadable() const noexcept { return m_getThunk != nullptr; }
    bool IsWritable() const noexcept { return m_setThunk != nullptr; }
    // The stored predicate for this instance (true unless declared otherwise).
    bool IsStored(const TObject* instance) const;
    // False when the property is declared "stored False" outright.
    bool IsStoredConstant() const noexcept { return m_stored != StoredMode::Never; }

    // Typed access. Raises EPropertyError when the instance is not of the
    // owner class, the value kind does not match, the property cannot be
    // read or written, or an ordinal is outside the type's range.
    int64_t GetOrdinal(const TObject* instance) const;
    void SetOrdinal(TObject* instance, int64_t value) const;
    int64_t GetInt64(const TObject* instance) const;
    void SetInt64(TObject* instance, int64_t value) const;
    double GetFloat(const TObject* instance) const;
    void SetFloat(TObject* instance, double value) const;
    QString GetString(const TObject* instance) const;
    void SetString(TObject* instance, const QString& value) const;
    Variant GetVariant(const TObject* instance) const;
    void SetVariant(TObject* instance, const Variant& value) const;
    TObject* GetObject(const TObject* instance) const;
    // The object must be nil or of the property's class.
    void SetObject(TObject* instance, TObject* value) const;
    TMethod GetMethod(const TObject* instance) const;
    // The method's code must have the event type's signature (or be empty).
    void SetMethod(TObject* instance, const TMethod& value) const;

    // ---- set-up, used by TPropertyBuilder ----
    using GenericThunk = void (*)();
    using StoredThunk = bool (*)(const TPropInfo&, const TObject*);
    void SetGetter(GenericThunk thunk, const void* member, size_t size);
    void SetSetter(GenericThunk thunk, const void* member, size_t size);
    void SetStoredPredicate(StoredThunk thunk, const void* member, size_t size);
    void SetStoredConstant(bool stored) noexcept;
    void SetDefault(int64_t value) noexcept
    {
        m_hasDefault = true;
        m_default = value;
    }
    void ClearDefault() noexcept { m_hasDefault = false; }
    void SetIndex(int index) noexcept { m_index = index; }
    // Raises EPropertyError when the type does not suit the value kind.
    void SetType(const TTypeInfo* type);
    void SetNameIndex(int index) noexcept { m_nameIndex = index; }
    const unsigned char* GetterMember() const noexcept { return m_getMember; }
    const unsigned char* SetterMember() const noexcept { return m_setMember; }
    const unsigned char* StoredMember() const noexcept { return m_storedMember; }

private:
    enum class StoredMode : uint8_t { Always, Never, Predicate };
    void CheckInstance(const TObject* instance) const;
    void CheckRead(const TObject* instance, TPropValueKind kind) const;
    void CheckWrite(const TObject* instance, TPropValueKind kind) const;
    [[noreturn]] void RaiseKind(TPropValueKind wanted) const;

    QString m_name;
    const TTypeInfo* m_type;
    TClass m_ownerClass;
    TPropValueKind m_valueKind;
    StoredMode m_stored = StoredMode::Always;
    bool m_hasDefault = false;
    int m_index = kNoIndex;
    int m_nameIndex = 0;
    int64_t m_default = 0;
    GenericThunk m_getThunk = nullptr;
    GenericThunk m_setThunk = nullptr;
    StoredThunk m_storedThunk = nullptr;
    alignas(void*) unsigned char m_getMember[kMemberSize] = {};
    alignas(void*) unsigned char m_setMember[kMemberSize] = {};
    alignas(void*) unsigned char m_storedMember[kMemberSize] = {};
};

namespace detail {

template <class T>
struct IsTSet : std::false_type {};
template <class E>
struct IsTSet<TSet<E>> : std::true_type {};

template <class V>
constexpr TPropValueKind ValueKindOf()
{
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_same_v<V, QChar>
                  || std::is_same_v<V, char16_t> || IsTSet<V>::value)
        return TPropValueKind::Ordinal;
    else if constexpr (std::is_integral_v<V>)
        return sizeof(V) <= 4 ? TPropValueKind::Ordinal : TPropValueKind::Int64;
    else if constexpr (std::is_floating_point_v<V>)
        return TPropValueKind::Float;
    else if constexpr (std::is_same_v<V, QString>)
        return TPropValueKind::String;
    else if constexpr (std::is_same_v<V, Variant>)
        return TPropValueKind::Variant;
    else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>)
        return TPropValueKind::Object;
    else if constexpr (std::is_base_of_v<TMethod, V>)
        return TPropValueKind::Method;
    else
        static_assert(sizeof(V) == 0, "unsupported published property type");
}

template <class V>
const TTypeInfo* DefaultTypeInfoOf()
{
    if constexpr (std::is_same_v<V, bool>)
        return TypeInfoBoolean();
    else if constexpr (std::is_same_v<V, QChar> || std::is_same_v<V, char16_t>)
        return TypeInfoChar();
    else if constexpr (std::is_same_v<V, char>)
        return TypeInfoAnsiChar();
    else if constexpr (std::is_enum_v<V> || IsTSet<V>::value)
        return VelmoraTypeInfo(static_cast<V*>(nullptr));
    else if constexpr (std::is_integral_v<V> && sizeof(V) == 1)
        return std::is_signed_v<V> ? TypeInfoShortInt() : TypeInfoByte();
    else if constexpr (std::is_integral_v<V> && sizeof(V) == 2)
        return std::is_signed_v<V> ? TypeInfoSmallInt() : TypeInfoWord();
    else if constexpr (std::is_integral_v<V> && sizeof(V) == 4)
        return std::is_signed_v<V> ? static_cast<const TTypeInfo*>(TypeInfoInteger()) : TypeInfoCardinal();
    else if constexpr (std::is_integral_v<V>)
        return TypeInfoInt64();
    else if constexpr (std::is_same_v<V, float>)
        return TypeInfoSingle();
    else if constexpr (std::is_floating_point_v<V>)
        return TypeInfoDouble();
    else if constexpr (std::is_same_v<V, QString>)
        return TypeInfoString();
    else if constexpr (std::is_same_v<V, Variant>)
        return TypeInfoVariant();
    else if constexpr (std::is_pointer_v<V>)
        return std::remove_pointer_t<V>::StaticClass()->TypeInfo();
    else
        return V::EventTypeInfo();
}

template <class V>
int64_t ToOrdinal(const V& value)
{
    if constexpr (std::is_same_v<V, QChar>)
        return value.unicode();
    else if constexpr (IsTSet<V>::value)
        return value.Bits();
    else
        return static_cast<int64_t>(value);
}

template <class V>
V FromOrdinal(int64_t value)
{
    if constexpr (std::is_same_v<V, QChar>)
        return QChar(char16_t(value));
    else if constexpr (IsTSet<V>::value)
        return V::FromBits(uint32_t(value));
    else if constexpr (std::is_same_v<V, bool>)
        return value != 0;
    else
        return static_cast<V>(value);
}

// Member function shapes: V (C::*)() [const], V (C::*)(int) [const] for
// getters; void (C::*)(V), void (C::*)(int, V) for setters.
template <class F>
struct GetterTraits;
template <class C, class R>
struct GetterTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::decay_t<R>;
    static constexpr bool indexed = false;
};
template <class C, class R>
struct GetterTraits<R (C::*)()> : GetterTraits<R (C::*)() const> {};
template <class C, class R>
struct GetterTraits<R (C::*)(int) const> {
    using Class = C;
    using Value = std::decay_t<R>;
    static constexpr bool indexed = true;
};
template <class C, class R>
struct GetterTraits<R (C::*)(int)> : GetterTraits<R (C::*)(int) const> {};

template <class C, class R>
struct GetterTraits<R (C::*)() const noexcept> : GetterTraits<R (C::*)() const> {};
template <class C, class R>
struct GetterTraits<R (C::*)() noexcept> : GetterTraits<R (C::*)() const> {};
template <class C, class R>
struct GetterTraits<R (C::*)(int) const noexcept> : GetterTraits<R (C::*)(int) const> {};
template <class C, class R>
struct GetterTraits<R (C::*)(int) noexcept> : GetterTraits<R (C::*)(int) const> {};

template <class F>
struct SetterTraits;
template <class C, class P>
struct SetterTraits<void (C::*)(P)> {
    using Class = C;
    using Value = std::decay_t<P>;
    static constexpr bool indexed = false;
};
template <class C, class P>
struct SetterTraits<void (C::*)(int, P)> {
    using Class = C;
    using Value = std::decay_t<P>;
    static constexpr bool indexed = true;
};

template <class C, class P>
struct SetterTraits<void (C::*)(P) noexcept> : SetterTraits<void (C::*)(P)> {};
template <class C, class P>
struct SetterTraits<void (C::*)(int, P) noexcept> : SetterTraits<void (C::*)(int, P)> {};

template <class F>
F LoadMember(const unsigned char* bytes)
{
    static_assert(sizeof(F) <= TPropInfo::kMemberSize);
    F fn;
    std::memcpy(&fn, bytes, sizeof fn);
    return fn;
}

template <class F>
auto CallGetter(const TPropInfo& p, const TObject* instance)
{
    using T = GetterTraits<F>;
    auto* object = const_cast<typename T::Class*>(static_cast<const typename T::Class*>(instance));
    F fn = LoadMember<F>(p.GetterMember());
    if constexpr (T::indexed)
        return typename T::Value((object->*fn)(p.Index()));
    else
        return typename T::Value((object->*fn)());
}

template <class F, class V>
void CallSetter(const TPropInfo& p, TObject* instance, const V& value)
{
    using T = SetterTraits<F>;
    auto* object = static_cast<typename T::Class*>(instance);
    F fn = LoadMember<F>(p.SetterMember());
    if constexpr (T::indexed)
        (object->*fn)(p.Index(), value);
    else
        (object->*fn)(value);
}

// The thunk of a getter or setter set that serves the value kind of V; both
// sets name their thunks after the kinds.
template <class Thunks, class V>
TPropInfo::GenericThunk SelectThunk()
{
    constexpr TPropValueKind kind = ValueKindOf<V>();
    if constexpr (kind == TPropValueKind::Ordinal)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Ordinal);
    else if constexpr (kind == TPropValueKind::Int64)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Int64);
    else if constexpr (kind == TPropValueKind::Float)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Float);
    else if constexpr (kind == TPropValueKind::String)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::String);
    else if constexpr (kind == TPropValueKind::Variant)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Var);
    else if constexpr (kind == TPropValueKind::Object)
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Object);
    else
        return reinterpret_cast<TPropInfo::GenericThunk>(&Thunks::Method);
}

// The stored thunks, by value kind.
template <class F>
struct GetThunks {
    using V = typename GetterTraits<F>::Value;
    static int64_t Ordinal(const TPropInfo& p, const TObject* o) { return ToOrdinal<V>(CallGetter<F>(p, o)); }
    static int64_t Int64(const TPropInfo& p, const TObject* o) { return int64_t(CallGetter<F>(p, o)); }
    static double Float(const TPropInfo& p, const TObject* o) { return double(CallGetter<F>(p, o)); }
    static QString String(const TPropInfo& p, const TObject* o) { return CallGetter<F>(p, o); }
    static Variant Var(const TPropInfo& p, const TObject* o) { return CallGetter<F>(p, o); }
    static TObject* Object(const TPropInfo& p, const TObject* o) { return CallGetter<F>(p, o); }
    static TMethod Method(const TPropInfo& p, const TObject* o) { return CallGetter<F>(p, o); }

    static TPropInfo::GenericThunk Select() { return SelectThunk<GetThunks, V>(); }
};

template <class F>
struct SetThunks {
    using V = typename SetterTraits<F>::Value;
    static void Ordinal(const TPropInfo& p, TObject* o, int64_t v) { CallSetter<F>(p, o, FromOrdinal<V>(v)); }
    static void Int64(const TPropInfo& p, TObject* o, int64_t v) { CallSetter<F>(p, o, V(v)); }
    static void Float(const TPropInfo& p, TObject* o, double v) { CallSetter<F>(p, o, V(v)); }
    static void String(const TPropInfo& p, TObject* o, const QString& v) { CallSetter<F>(p, o, v); }
    static void Var(const TPropInfo& p, TObject* o, const Variant& v) { CallSetter<F>(p, o, v); }
    static void Object(const TPropInfo& p, TObject* o, TObject* v) { CallSetter<F>(p, o, static_cast<V>(v)); }
    static void Method(const TPropInfo& p, TObject* o, const TMethod& v) { CallSetter<F>(p, o, V(v)); }

    static TPropInfo::GenericThunk Select() { return SelectThunk<SetThunks, V>(); }
};

template <class F>
bool StoredThunk(const TPropInfo& p, const TObject* instance)
{
    using T = GetterTraits<F>;
    auto* object = const_cast<typename T::Class*>(static_cast<const typename T::Class*>(instance));
    F fn = LoadMember<F>(p.StoredMember());
    return (object->*fn)();
}

TPropInfo* AddPublishedProperty(TClass cls, const QString& name, const TTypeInfo* type, TPropValueKind kind);

} // namespace detail

// Fluent set-up of a property just registered.
template <class C>
class TPropertyBuilder {
public:
    explicit TPropertyBuilder(TPropInfo* info) : m_info(info) {}
    TPropertyBuilder& Default(int64_t value)
    {
        m_info->SetDefault(value);
        return *this;
    }
    TPropertyBuilder& NoDefault()
    {
        m_info->ClearDefault();
        return *this;
    }
    TPropertyBuilder& Stored(bool stored)
    {
        m_info->SetStoredConstant(stored);
        return *this;
    }
    template <class F>
    TPropertyBuilder& Stored(F predicate)
    {
        static_assert(std::is_same_v<typename detail::GetterTraits<F>::Value, bool>, "stored predicate returns bool");
        static_assert(std::is_base_of_v<typename detail::GetterTraits<F>::Class, C>);
        m_info->SetStoredPredicate(&detail::StoredThunk<F>, &predicate, sizeof predicate);
        return *this;
    }
    TPropertyBuilder& Index(int index)
    {
        m_info->SetIndex(index);
        return *this;
    }
    TPropertyBuilder& Type(const TTypeInfo* type)
    {
        m_info->SetType(type);
        return *this;
    }
    TPropInfo* Info() const { return m_info; }

private:
    TPropInfo* m_info;
};

// Publishes a read-write property of class C.
template <class C, class G, class S>
TPropertyBuilder<C> RegisterProperty(const QString& name, G getter, S setter)
{
    using GT = detail::GetterTraits<G>;
    using ST = detail::SetterTraits<S>;
    using V = typename GT::Value;
    static_assert(std::is_same_v<V, typename ST::Value>, "getter and setter disagree on the value type");
    static_assert(std::is_base_of_v<typename GT::Class, C> && std::is_base_of_v<typename ST::Class, C>);
    TPropInfo* info = detail::AddPublishedProperty(C::StaticClass(), name, detail::DefaultTypeInfoOf<V>(),
                                                   detail::ValueKindOf<V>());
    info->SetGetter(detail::GetThunks<G>::Select(), &getter, sizeof getter);
    info->SetSetter(detail::SetThunks<S>::Select(), &setter, sizeof setter);
    return TPropertyBuilder<C>(info);
}

// The description of a public (not published) read-write property of class C,
// kept by the caller: streaming and the class's property list never see it,
// but it reads and writes like a published one (script libraries use it for
// public event properties such as TStringList.OnChange).
template <class C, class G, class S>
std::unique_ptr<TPropInfo> MakePublicProperty(const QString& name, G getter, S setter)
{
    using V = typename detail::GetterTraits<G>::Value;
    static_assert(std::is_same_v<V, typename detail::SetterTraits<S>::Value>,
                  "getter and setter disagree on the value type");
    auto info = std::make_unique<TPropInfo>(name, detail::DefaultTypeInfoOf<V>(), detail::ValueKindOf<V>(),
                                            C::StaticClass());
    info->SetGetter(detail::GetThunks<G>::Select(), &getter, sizeof getter);
    info->SetSetter(detail::SetThunks<S>::Select(), &setter, sizeof setter);
    return info;
}

// Publishes a read-only property of class C.
template <class C, class G>
TPropertyBuilder<C> RegisterProperty(const QString& name, G getter)
{
    using GT = detail::GetterTraits<G>;
    using V = typename GT::Value;
    static_assert(std::is_base_of_v<typename GT::Class, C>);
    TPropInfo* info = detail::AddPublishedProperty(C::StaticClass(), name, detail::DefaultTypeInfoOf<V>(),
                                                   detail::ValueKindOf<V>());
    info->SetGetter(detail::GetThunks<G>::Select(), &getter, sizeof getter);
    return TPropertyBuilder<C>(info);
}

// Publishes a property whose getter and setter take an index specifier.
template <class C, class G, class S>
TPropertyBuilder<C> RegisterIndexedProperty(const QString& name, int index, G getter, S setter)
{
    static_assert(detail::GetterTraits<G>::indexed && detail::SetterTraits<S>::indexed);
    auto builder = RegisterProperty<C>(name, getter, setter);
    builder.Index(index);
    return builder;
}

} // namespace velmora
