/*
 * Implements object lifetime and the metaclass model. An object creates a shared WeakControl block
 * only when first needed; weak references count into it, and destruction observers hang off it
 * until the object dies. On destruction, or an earlier ReleaseReferences call, observers are told
 * once, the script handle is released and the block's object pointer is cleared. Weak references
 * then read nullptr, and the last of them frees the block. Metaclasses run their publishers
 * lazily, parents first, and cache a merged, sorted property list keyed to a global generation
 * counter that each AddProperty bumps. A name registry that ignores case maps class names to
 * metaclasses.
 */
#include "host/rtl/Object.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/Rtti.h"
#include "host/rtl/RttiNameMap.h"
#include "host/rtl/RttiProperty.h"

#include <algorithm>
#include <utility>
#include <unordered_map>

namespace velmora {

namespace {
// Bumped whenever a property is added anywhere, so cached property lists of
// descendants rebuild themselves.
int g_rttiGeneration = 0;
} // namespace

// ---- TObject ----

TObject::~TObject()
{
    // When a descendant already called ReleaseReferences, m_released skips the observer pass and
    // the handle and block are already zero, so this call does nothing more.
    ReleaseReferences();
}

namespace detail {
// Observers of one object. While they are being told, removed entries become
// nullptr instead of shifting the list, so the walk never skips or repeats one.
struct DestructionObservers {
    // Observers in the order they were added; an observer added twice has two entries and is told
    // once per entry.
    std::vector<IDestructionObserver*> list;
    // True during NotifyDestruction: removal then nulls the entry instead of erasing it, and a
    // nested NotifyDestruction returns at once.
    bool notifying = false;
};
} // namespace detail

detail::WeakControl& TObject::WeakBlock() const
{
    // The block starts with refs = 1, which is the object's own share. ReleaseReferences drops
    // that share, so the block outlives the object while any weak reference still counts it.
    if (!m_weak)
        m_weak = new detail::WeakControl{const_cast<TObject*>(this), 1};
    return *m_weak;
}

void TObject::AddDestructionObserver(IDestructionObserver* observer) const
{
    // A released object refuses new observers. During the notification pass itself m_released is
    // still false, so observers added then are accepted and reached by the loop.
    if (!observer || m_released)
        return;
    detail::WeakControl& block = WeakBlock();
    if (!block.observers)
        block.observers = new detail::DestructionObservers;
    block.observers->list.push_back(observer);
}

void TObject::RemoveDestructionObserver(IDestructionObserver* observer) const noexcept
{
    detail::DestructionObservers* observers = m_weak ? m_weak->observers : nullptr;
    // Without an observer list there is nothing to remove, and the block is not created just for a
    // removal.
    if (!observers)
        return;
    auto& list = observers->list;
    auto it = std::find(list.begin(), list.end(), observer);
    if (it == list.end())
        return;
    // Erasing mid-walk would shift later entries under NotifyDestruction's index; a nullptr slot
    // is skipped there instead.
    if (observers->notifying) {
        *it = nullptr;
        return;
    }
    // Only the first matching entry goes, so an observer added twice must be removed twice.
    list.erase(it);
    // The list is freed once empty, so an object with no observers carries no list.
    if (list.empty()) {
        delete observers;
        m_weak->observers = nullptr;
    }
}

void TObject::NotifyDestruction() noexcept
{
    detail::DestructionObservers* observers = m_weak ? m_weak->observers : nullptr;
    // The notifying flag keeps a callback from starting a second pass over the same list.
    if (!observers || observers->notifying)
        return;
    observers->notifying = true;
    // Observers added while others are told are told too (the size is read each time).
    for (size_t i = 0; i < observers->list.size(); ++i) {
        // Each slot is cleared before its call, so an observer removing itself inside
        // ObjectDestroying finds nothing and leaves the list untouched.
        if (IDestructionObserver* observer = std::exchange(observers->list[i], nullptr))
            observer->ObjectDestroying(this);
    }
    // The list is detached before it is freed: observers are told once and then forgotten.
    m_weak->observers = nullptr;
    delete observers;
}

void TObject::ReleaseReferences() noexcept
{
    // Observers hear of the object only on the first call; later calls, including the
    // destructor's, skip them.
    if (!m_released)
        NotifyDestruction();
    m_released = true;
    // The handle is released once and zeroed, so a repeated call does nothing here.
    if (m_handle) {
        detail::ReleaseObjectHandle(m_handle);
        m_handle = 0;
    }
    if (m_weak) {
        // Clearing object expires every weak reference sharing the block; the object then drops
        // its own count, and the block is freed only if no weak reference remains.
        m_weak->object = nullptr;
        if (--m_weak->refs == 0)
            delete m_weak;
        m_weak = nullptr;
    }
}

TClass TObject::StaticClass()
{
    // Root metaclass: no parent (depth 0) and no publisher; created on first call and never
    // destroyed.
    static const TMetaClass meta("TObject", nullptr, detail::ConstructorOf<TObject>(), nullptr);
    return &meta;
}

TClass TObject::ClassType() const
{
    return StaticClass();
}

const QString& TObject::ClassName() const
{
    return ClassType()->ClassName();
}

TClass TObject::ClassParent() const
{
    return ClassType()->ClassParent();
}

bool TObject::InheritsFrom(TClass cls) const
{
    return ClassType()->InheritsFrom(cls);
}

// ---- weak references ----

TWeakRefBase::TWeakRefBase(const TObject* object)
{
    if (!object)
        return;
    // Gets a private block with object already nullptr and one count, so WasSet and IsExpired are
    // both true at once.
    if (object->m_released) {
        // The object is being destroyed: the reference is born expired.
        m_control = new detail::WeakControl{nullptr, 1};
        return;
    }
    m_control = &object->WeakBlock();
    ++m_control->refs;
}

TWeakRefBase::TWeakRefBase(const TWeakRefBase& other) noexcept : m_control(other.m_control)
{
    if (m_control)
        ++m_control->refs;
}

TWeakRefBase::TWeakRefBase(TWeakRefBase&& other) noexcept : m_control(other.m_control)
{
    other.m_control = nullptr;
}

TWeakRefBase& TWeakRefBase::operator=(const TWeakRefBase& other) noexcept
{
    // Incrementing before Reset keeps self-assignment from freeing the block that it goes on to
    // keep.
    if (other.m_control)
        ++other.m_control->refs;
    Reset();
    m_control = other.m_control;
    return *this;
}

TWeakRefBase& TWeakRefBase::operator=(TWeakRefBase&& other) noexcept
{
    // A self-move would otherwise Reset and then copy its own cleared pointer.
    if (this != &other) {
        Reset();
        m_control = other.m_control;
        other.m_control = nullptr;
    }
    return *this;
}

void TWeakRefBase::Reset() noexcept
{
    // The last holder frees the block; while the object lives, its own count keeps refs above
    // zero.
    if (m_control && --m_control->refs == 0)
        delete m_control;
    m_control = nullptr;
}

// ---- TMetaClass ----

struct TMetaClass::Data {
    std::unique_ptr<TClassTypeInfo> typeInfo;
    std::vector<std::unique_ptr<TPropInfo>> ownProps;
    bool published = false;
    // Set while the publisher runs, so a publisher that reaches its own class's property list does
    // not publish again.
    bool publishing = false;
    // -1 differs from any generation the counter reaches from 0 upward, so the first lookup always
    // builds the cache.
    int cacheGeneration = -1;
    std::vector<const TPropInfo*> propList;
    // Keys are views of the names held by the TPropInfo objects in ownProps.
    std::unordered_map<QStringView, const TPropInfo*, detail::CaseInsensitiveHash, detail::CaseInsensitiveEqual>
        byName;
};

TMetaClass::TMetaClass(const char* name, TClass parent, Constructor constructor, Publisher publisher)
    : m_name(QString::fromUtf8(name))
    , m_parent(parent)
    , m_constructor(constructor)
    , m_publisher(publisher)
    , m_depth(parent ? parent->m_depth + 1 : 0)
    , d(std::make_unique<Data>())
{
    d->typeInfo = std::make_unique<TClassTypeInfo>(this);
}

TMetaClass::~TMetaClass() = default;

bool TMetaClass::InheritsFrom(TClass cls) const noexcept
{
    if (!cls)
        return false;
    TClass walk = this;
    // Only an ancestor can be at a smaller or equal depth.
    while (walk && walk->m_depth > cls->m_depth)
        walk = walk->m_parent;
    return walk == cls;
}

TObject* TMetaClass::Create(TObject* owner) const
{
    // ConstructorOf leaves no constructor for abstract classes and for classes that cannot be
    // built with their OwnerType, so those raise here.
    if (!m_constructor)
        Raise<EInvalidOp>(QStringLiteral("Cannot create an instance of class %1"), m_name);
    return m_constructor(owner);
}

const TTypeInfo* TMetaClass::TypeInfo() const
{
    return d->typeInfo.get();
}

void TMetaClass::EnsurePublished() const
{
    // While publishing, a reentrant call returns at once and sees the properties added so far.
    if (d->published || d->publishing)
        return;
    // Parents publish first, so ancestor properties exist before a descendant's publisher or cache
    // needs them.
    if (m_parent)
        m_parent->EnsurePublished();
    d->publishing = true;
    try {
        if (m_publisher)
            m_publisher();
    } catch (...) {
        // On failure published stays false, so the next request runs the publisher again.
        d->publishing = false;
        throw;
    }
    d->publishing = false;
    d->published = true;
}

TPropInfo* TMetaClass::AddProperty(std::unique_ptr<TPropInfo> property) const
{
    // Bumps the generation shared by all classes, since a descendant's merged list includes its
    // ancestors' properties.
    ++g_rttiGeneration;
    for (auto& existing : d->ownProps) {
        // A property of this class whose name matches without regard to case is replaced in place
        // and keeps its name index, so registration order stays unchanged.
        if (existing->Name().compare(property->Name(), Qt::CaseInsensitive) == 0) {
            property->SetNameIndex(existing->NameIndex());
            existing = std::move(property);
            return existing.get();
        }
    }
    // A new property takes the next index in registration order.
    property->SetNameIndex(int(d->ownProps.size()));
    d->ownProps.push_back(std::move(property));
    return d->ownProps.back().get();
}

std::vector<const TPropInfo*> TMetaClass::OwnProps() const
{
    EnsurePublished();
    std::vector<const TPropInfo*> result;
    result.reserve(d->ownProps.size());
    for (auto& p : d->ownProps)
        result.push_back(p.get());
    return result;
}

void TMetaClass::BuildPropCache() const
{
    EnsurePublished();
    // Rebuilds only when some property was added anywhere since this class's last build.
    if (d->cacheGeneration == g_rttiGeneration)
        return;
    d->byName.clear();
    // Walk from this class up: the first property of a name (the most derived) wins.
    for (TClass cls = this; cls; cls = cls->m_parent) {
        cls->EnsurePublished();
        for (auto& p : cls->d->ownProps)
            d->byName.emplace(QStringView(p->Name()), p.get());
    }
    d->propList.clear();
    d->propList.reserve(d->byName.size());
    for (auto& [name, prop] : d->byName)
        d->propList.push_back(prop);
    // Ordered ignoring case, with the exact comparison as tie-break, so the order does not depend
    // on the hash map's iteration.
    std::sort(d->propList.begin(), d->propList.end(), [](const TPropInfo* a, const TPropInfo* b) {
        int c = a->Name().compare(b->Name(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a->Name() < b->Name();
    });
    d->cacheGeneration = g_rttiGeneration;
}

const std::vector<const TPropInfo*>& TMetaClass::PropList() const
{
    // The returned reference stays the same vector, but its contents are cleared and refilled on
    // the next rebuild.
    BuildPropCache();
    return d->propList;
}

const TPropInfo* TMetaClass::FindProp(QStringView name) const
{
    BuildPropCache();
    auto it = d->byName.find(name);
    return it == d->byName.end() ? nullptr : it->second;
}

namespace detail {

TPropInfo* AddPublishedProperty(TClass cls, const QString& name, const TTypeInfo* type, TPropValueKind kind)
{
    // The property records cls as its declaring class; AddProperty assigns its name index.
    return cls->AddProperty(std::make_unique<TPropInfo>(name, type, kind, cls));
}

void RaiseWrongOwner(TClass cls, const TObject* owner)
{
    // Called by ConstructInstance when a non-null owner fails the cast to the class's OwnerType.
    Raise<EInvalidCast>(QStringLiteral("Cannot create %1 with an owner of class %2"), cls->ClassName(),
                        owner->ClassName());
}

} // namespace detail

// ---- class registration ----

namespace {

struct ClassRegistry {
    // Keys view each metaclass's own name string; metaclasses are never destroyed.
    std::unordered_map<QStringView, TClass, detail::CaseInsensitiveHash, detail::CaseInsensitiveEqual> byName;
};

ClassRegistry& Registry()
{
    // A function-local static, so registrations made during static initialization in other files
    // find the map already built.
    static ClassRegistry registry;
    return registry;
}

} // namespace

void RegisterClass(TClass cls)
{
    if (!cls)
        return;
    auto& map = Registry().byName;
    auto it = map.find(QStringView(cls->ClassName()));
    // The same metaclass again is a no-op; a different one under a name equal without regard to
    // case raises.
    if (it != map.end()) {
        if (it->second == cls)
            return;
        Raise<EFilerError>(QStringLiteral("A class named %1 already exists"), cls->ClassName());
    }
    map.emplace(QStringView(cls->ClassName()), cls);
}

void RegisterClasses(std::initializer_list<TClass> classes)
{
    for (TClass cls : classes)
        RegisterClass(cls);
}

void UnRegisterClass(TClass cls)
{
    if (!cls)
        return;
    auto& map = Registry().byName;
    auto it = map.find(QStringView(cls->ClassName()));
    // Erases only when the entry is this exact metaclass, so a different class registered under
    // the same name stays.
    if (it != map.end() && it->second == cls)
        map.erase(it);
}

TClass GetClass(QStringView name)
{
    auto& map = Registry().byName;
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second;
}

TClass FindClass(QStringView name)
{
    TClass cls = GetClass(name);
    // GetClass returns nullptr for unknown names; this variant raises instead.
    if (!cls)
        Raise<EClassNotFound>(QStringLiteral("Class %1 not found"), name.toString());
    return cls;
}

} // namespace velmora
