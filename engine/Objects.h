#pragma once
// Default instances: host objects whose members scripts call as bare
// identifiers (libraries, forms, the scripter's and each script's internal
// object). A scripter keeps one TluObjects, every script its own.
//
// An instance is held weakly: once it is freed the entry names no object and
// calls through it fail cleanly instead of reaching freed memory.

#include "host/rtl/Object.h"

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluClass;
class TluClasses;
class TluMethod;
class TluProperty;

// The object a scripter and each script register as their first default
// instance; its class entry receives scripter- and script-level members.
class TluInternalObject : public TObject {
    VELMORA_CLASS(TluInternalObject, TObject)
};

// Implemented by library objects: registered as a default instance without a
// name, a library supplies its own.
class TluNamedInstance {
public:
    virtual ~TluNamedInstance();
    virtual QString InstanceName() const = 0;
};

// A library's default name: its class name without a leading "T" (or "t").
QString LibraryInstanceName(const QString& className);

struct TluObject {
    QString Name;
    TWeakRef<TObject> Instance;
    TluClass* Class = nullptr;
};

class TluObjects {
public:
    explicit TluObjects(TluClasses& classes) : m_classes(classes) {}
    TluObjects(const TluObjects&) = delete;
    TluObjects& operator=(const TluObjects&) = delete;
    ~TluObjects();

    // Registers a default instance and returns its class entry (ClassByType of
    // its class under className). A missing instance raises EluDefinitionError
    // "Invalid luPascal default instance". Without a name, a library supplies
    // its own and any other object is named after its class. An existing
    // instance of that name (first match) is kept as it is.
    TluClass& AddObject(TObject* instance, const QString& name = QString(), const QString& className = QString());
    // Takes ownership of an internal object and registers it.
    TluClass& AddInternalObject(std::unique_ptr<TluInternalObject> instance, const QString& name = QString());

    int Count() const noexcept { return int(m_items.size()); }
    const TluObject& At(int i) const { return m_items[size_t(i)]; }
    const TluObject* Item(int i) const { return i >= 0 && i < Count() ? &m_items[size_t(i)] : nullptr; }
    // First match, without regard to case; -1 when absent.
    int IndexOf(const QString& name) const;
    const TluObject* Find(const QString& name) const { return Item(IndexOf(name)); }
    // The position of the instance; -1 when it is not registered.
    int IndexOfInstance(const TObject* instance) const;
    void Remove(int index);
    TluInternalObject* InternalObject() const noexcept { return m_internal.get(); }

    // Searches the instances from the last registered to the first for a
    // method (a property) of that name; the instance's position, or -1.
    int FindMethod(const QString& name, TluMethod*& method) const;
    int FindProperty(const QString& name, TluProperty*& property) const;

    TluClasses& Classes() const noexcept { return m_classes; }

private:
    TluClasses& m_classes;
    std::vector<TluObject> m_items;
    std::unique_ptr<TluInternalObject> m_internal;
};

} // namespace velmora
