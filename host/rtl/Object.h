#pragma once
// TObject, the root of every host class, and its metaclass.
//
// A class joins the object model with two macros: VELMORA_CLASS(Name, Parent)
// inside the class body and VELMORA_IMPLEMENT_CLASS(Name) in one source file.
// The metaclass records the class name, the parent, a virtual constructor and
// the published properties (see Rtti.h / RttiProperty.h). A class publishes
// properties in an optional `static void Publish();` that runs the first time
// its property list is needed, so metaclasses of classes that refer to each
// other never recurse while being built.
//
// Objects are not copyable: identity matters (handles, weak references,
// ownership). Everything runs on the GUI thread; nothing here is locked.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace velmora {

class TObject;
class TMetaClass;
class TPropInfo;
class TTypeInfo;
using TClass = const TMetaClass*;

// Told when an object is being destroyed: before its free notification and
// before its weak references expire. The object may be half destroyed
// already, so an observer uses it only as an identity.
class IDestructionObserver {
public:
    virtual void ObjectDestroying(const TObject* object) = 0;

protected:
    ~IDestructionObserver() = default;
};

namespace detail {
struct DestructionObservers;
// Shared between an object and the weak references to it; the object clears
// `object` when it dies and the last weak reference frees the block. The
// destruction observers hang beside it, allocated only while there are any.
struct WeakControl {
    TObject* object;
    int refs;
    DestructionObservers* observers = nullptr;
};
void ReleaseObjectHandle(uint32_t handle) noexcept;
struct MetaAccess;
} // namespace detail

class TObject {
public:
    // The argument type of the virtual constructor: void means "no owner".
    using OwnerType = void;

    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    static TClass StaticClass();
    virtual TClass ClassType() const;
    static void Publish() {}

    const QString& ClassName() const;
    TClass ClassParent() const;
    bool InheritsFrom(TClass cls) const;
    template <class T>
    bool Is() const { return InheritsFrom(T::StaticClass()); }

    // Destroys the object (created with new): BeforeDestruction, then the
    // destructors. Prefer it to a bare delete so components can shut down
    // their handles and notifications before any destructor body runs.
    void Free()
    {
        BeforeDestruction();
        delete this;
    }
    virtual void BeforeDestruction() {}

    // Destruction observers: each is told once, then forgotten. Adding one
    // twice tells it twice; removing one that is not there does nothing. An
    // object that is already dying tells a new observer nothing.
    void AddDestructionObserver(IDestructionObserver* observer) const;
    void RemoveDestructionObserver(IDestructionObserver* observer) const noexcept;

protected:
    // Invalidates the script handle and all weak references now. The
    // destructor does it anyway; classes whose destruction runs notifications
    // call it first so nothing reaches a half-destroyed object.
    void ReleaseReferences() noexcept;

private:
    friend class TWeakRefBase;
    friend struct detail::MetaAccess;
    friend int32_t ObjectToHandle(const TObject* object);
    detail::WeakControl& WeakBlock() const;
    void NotifyDestruction() noexcept;
    mutable detail::WeakControl* m_weak = nullptr;
    mutable uint32_t m_handle = 0;
    // Set once references are released: a dying object gets no new handle,
    // and weak references made to it start out expired.
    bool m_released = false;
};

// Frees the object and sets the pointer to nullptr (nullptr is allowed).
template <class T>
void FreeAndNil(T*& object)
{
    T* doomed = object;
    object = nullptr;
    if (doomed)
        doomed->Free();
}

// A reference that becomes nullptr when its object is destroyed.
class TWeakRefBase {
public:
    TWeakRefBase() noexcept = default;
    explicit TWeakRefBase(const TObject* object);
    TWeakRefBase(const TWeakRefBase& other) noexcept;
    TWeakRefBase(TWeakRefBase&& other) noexcept;
    TWeakRefBase& operator=(const TWeakRefBase& other) noexcept;
    TWeakRefBase& operator=(TWeakRefBase&& other) noexcept;
    ~TWeakRefBase() { Reset(); }

    TObject* GetObject() const noexcept { return m_control ? m_control->object : nullptr; }
    // True when the reference was set to an object that has since been destroyed.
    bool IsExpired() const noexcept { return m_control && !m_control->object; }
    // True when the reference was set to an object (alive or not).
    bool WasSet() const noexcept { return m_control != nullptr; }
    void Reset() noexcept;
    // Identity of the referenced object, valid even after it died.
    const void* Identity() const noexcept { return m_control; }

private:
    detail::WeakControl* m_control = nullptr;
};

template <class T>
class TWeakRef : public TWeakRefBase {
public:
    TWeakRef() noexcept = default;
    TWeakRef(const T* object) : TWeakRefBase(object) {}
    T* Get() const noexcept { return static_cast<T*>(GetObject()); }
    T* operator->() const noexcept { return Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
};

// The metaclass: one per class, created on first use and never destroyed.
class TMetaClass {
public:
    using Constructor = TObject* (*)(TObject* owner);
    using Publisher = void (*)();

    TMetaClass(const char* name, TClass parent, Constructor constructor, Publisher publisher);
    TMetaClass(const TMetaClass&) = delete;
    TMetaClass& operator=(const TMetaClass&) = delete;
    ~TMetaClass();

    const QString& ClassName() const { return m_name; }
    TClass ClassParent() const { return m_parent; }
    bool InheritsFrom(TClass cls) const noexcept;
    // Number of ancestors (TObject has 0).
    int Depth() const noexcept { return m_depth; }

    // The virtual constructor. The owner is the component owner for
    // components, the collection for collection items and ignored otherwise.
    // Raises EInvalidOp for a class without a usable constructor and
    // EInvalidCast when the owner is of the wrong kind.
    TObject* Create(TObject* owner = nullptr) const;
    bool CanCreate() const noexcept { return m_constructor != nullptr; }

    // Type information of kind tkClass for this class.
    const TTypeInfo* TypeInfo() const;

    // Published properties of this class and its ancestors, sorted by name
    // (ordinal, case-insensitive); a property redeclared in a descendant
    // replaces the ancestor's.
    const std::vector<const TPropInfo*>& PropList() const;
    // Case-insensitive lookup among the published properties; nullptr when absent.
    const TPropInfo* FindProp(QStringView name) const;
    // Properties declared by this class itself, in registration order.
    std::vector<const TPropInfo*> OwnProps() const;

    // Adds a published property (used by RegisterProperty). Replaces a
    // property of the same name declared by this class.
    TPropInfo* AddProperty(std::unique_ptr<TPropInfo> property) const;

    // Script handle of the class reference (0 until first asked for).
    int32_t Handle() const noexcept { return m_handle; }

private:
    friend int32_t ClassToHandle(TClass cls);
    void EnsurePublished() const;
    void BuildPropCache() const;

    QString m_name;
    TClass m_parent;
    Constructor m_constructor;
    Publisher m_publisher;
    int m_depth;
    mutable int32_t m_handle = 0;
    struct Data;
    std::unique_ptr<Data> d;
};

// Class registration for streaming and scripts, without regard to case.
// Registering a different class under a name already taken raises EFilerError
// "A class named %s already exists"; registering the same class again is allowed.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
// Raises EClassNotFound "Class %s not found".
TClass FindClass(QStringView name);
// nullptr when not registered.
TClass GetClass(QStringView name);

namespace detail {

struct MetaAccess {
    template <class T>
    static TMetaClass::Publisher PublisherOf()
    {
        // Inherited Publish functions are the parent's: publish only a class's own.
        void (*own)() = &T::Publish;
        void (*parent)() = &T::inherited::Publish;
        return own == parent ? nullptr : own;
    }
};

[[noreturn]] void RaiseWrongOwner(TClass cls, const TObject* owner);

template <class Owner>
Owner* OwnerAs(TObject* owner)
{
    return dynamic_cast<Owner*>(owner);
}

template <class T>
TObject* ConstructInstance(TObject* owner)
{
    using Owner = typename T::OwnerType;
    if constexpr (std::is_void_v<Owner>) {
        return new T();
    } else {
        Owner* typed = OwnerAs<Owner>(owner);
        if (owner && !typed)
            RaiseWrongOwner(T::StaticClass(), owner);
        return new T(typed);
    }
}

template <class T>
constexpr TMetaClass::Constructor ConstructorOf()
{
    using Owner = typename T::OwnerType;
    if constexpr (std::is_abstract_v<T>)
        return nullptr;
    else if constexpr (std::is_void_v<Owner> && std::is_default_constructible_v<T>)
        return &ConstructInstance<T>;
    else if constexpr (std::is_void_v<Owner>)
        return nullptr;
    else if constexpr (std::is_constructible_v<T, Owner*>)
        return &ConstructInstance<T>;
    else
        return nullptr;
}

} // namespace detail
} // namespace velmora

// Inside the class body: declares the metaclass accessor. Leaves the section public.
#define VELMORA_CLASS(Class, Parent)                                                   \
public:                                                                                \
    using inherited = Parent;                                                          \
    static ::velmora::TClass StaticClass();                                            \
    ::velmora::TClass ClassType() const override { return StaticClass(); }             \
    friend struct ::velmora::detail::MetaAccess;                                       \
                                                                                       \
public:

// In one source file, in the class's namespace.
#define VELMORA_IMPLEMENT_CLASS(Class)                                                 \
    ::velmora::TClass Class::StaticClass()                                             \
    {                                                                                  \
        static const ::velmora::TMetaClass meta(#Class, Class::inherited::StaticClass(), \
            ::velmora::detail::ConstructorOf<Class>(),                                 \
            ::velmora::detail::MetaAccess::PublisherOf<Class>());                      \
        return &meta;                                                                  \
    }
