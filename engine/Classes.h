#pragma once
// The registry of host classes visible to scripts: TluClass entries with
// their properties and methods, and the TluClasses collection that owns them.
//
// Compiled code addresses classes and members by position, so entries are only
// added or overwritten, never removed or renumbered while the registry lives.
// Definitions made on an entry are repeated on the entries that copied its
// members (its Descendants), unless they define that member themselves.

#include "engine/ClassesMembers.h"
#include "host/rtl/Rtti.h"

#include <QString>
#include <memory>
#include <vector>

namespace velmora {

class TluVirtualMachine;

// How imported event (method-kind) properties reach the script side. The
// scripter's event binding fills it in; without it events read as Null and
// cannot be assigned.
class TluEventSupport {
public:
    virtual ~TluEventSupport();
    // The script-side value of the event; Null when none is bound.
    virtual Variant GetEventValue(TObject* instance, const TluProperty& property) = 0;
    // Binds the script routine named by argument 0 of the running host call.
    virtual void SetEventValue(TObject* instance, const TluProperty& property, TluVirtualMachine& machine) = 0;
};

class TluClass {
public:
    TluClass(TluClasses& owner, const QString& name, int index);
    TluClass(const TluClass&) = delete;
    TluClass& operator=(const TluClass&) = delete;

    QString Name;
    TluProperties Properties;
    TluMethods Methods;
    TClass ClassRef = nullptr;
    QString AncestorName;
    TluClass* Ancestor = nullptr;
    std::vector<TluClass*> Descendants;

    TluClasses& Classes() const noexcept { return m_owner; }
    int Index() const noexcept { return m_index; }

    // Defines (or overwrites) a method and repeats the definition on every
    // descendant that has no method of that name.
    TluMethod& DefineMethod(const QString& name, int argCount, uint8_t resultDataType, TClass resultClass,
                            const TluHostLink& proc, bool isClassMethod = false, int defArgCount = 0);
    // Defines (or overwrites) a property, repeated on descendants lacking it.
    // A variant property with no getter, setter or class defines nothing: nullptr.
    TluProperty* DefineProp(const QString& name, uint8_t dataType, const TluHostLink& getter,
                            const TluHostLink& setter, TClass propertyClass = nullptr, bool isClassProp = false,
                            int indexCount = 0);
    // A variant property whose getter returns the stored value.
    TluProperty& AddConstant(const QString& name, const Variant& value);
    // A class-typed property whose getter returns the object (as its script handle).
    TluProperty& DefineObjectReference(const QString& name, TObject* object);

    // Last match, without regard to case.
    TluMethod* FindMethod(const QString& name) const { return Methods.Find(name); }
    TluProperty* FindProperty(const QString& name) const { return Properties.Find(name); }
    // Only members used on a class reference.
    TluMethod* FindClassMethod(const QString& name) const;
    TluProperty* FindClassProperty(const QString& name) const;

    // Whether this entry is `other` or copied its members from it (directly or not).
    bool DescendsFrom(const TluClass* other) const noexcept;

private:
    friend class TluClasses;
    void CopyMembersFrom(TluClass& ancestor);
    void DefineMethodHere(const QString& name, int argCount, uint8_t resultDataType, TClass resultClass,
                          const TluHostLink& proc, bool isClassMethod, int defArgCount, TluMethod*& result);

    TluClasses& m_owner;
    int m_index;
};

class TluClasses {
public:
    // The kinds of published properties imported when a class is registered:
    // integer, char, enumeration, float, short string, set, class, wide char,
    // ansi string, wide string, variant, array and unicode string.
    static constexpr TTypeKinds DefaultImportKinds = 278270;

    TluClasses() = default;
    TluClasses(const TluClasses&) = delete;
    TluClasses& operator=(const TluClasses&) = delete;
    ~TluClasses();

    // Registers the host class under the name (its own name when empty); an
    // entry that already has a host class is returned unchanged. A class
    // registered under another name is registered under its own name too and
    // the alias copies that entry's defined members. A null class finds or
    // creates an entry by name alone, completed by a later DefineClass.
    TluClass& DefineClass(TClass cls, const QString& name = QString());
    TluClass& ClassByType(TClass cls, const QString& name = QString()) { return DefineClass(cls, name); }
    // Without regard to case; nullptr when absent.
    TluClass* FindClass(const QString& name) const { return Item(m_index.Find(name)); }
    // The entry registered for the class under its own name; nullptr when none.
    TluClass* FindByClass(TClass cls) const;

    int Count() const noexcept { return int(m_items.size()); }
    TluClass& At(int i) const { return *m_items[size_t(i)]; }
    TluClass* Item(int i) const { return i >= 0 && i < Count() ? m_items[size_t(i)].get() : nullptr; }

    // Class reference values as scripts hold them: the host class's handle for
    // an entry named like its class, minus (index + 1) for an alias entry; 0
    // for an entry without host class.
    int32_t ClassReference(const TluClass& entry) const;
    // The host class of a class reference value; nullptr when it names none.
    TClass ClassOfReference(int32_t value) const;

    // Finds an item by stored position and name: the item at the position when
    // its name matches, otherwise the nearest one of that name (the higher
    // position on a tie); nullptr when there is none.
    TluClass* ResolveClass(int index, const QString& name) const;
    static TluMethod* ResolveMethod(const TluClass& entry, int index, const QString& name);
    static TluProperty* ResolveProperty(const TluClass& entry, int index, const QString& name);

    // Adds a property read and written through its description (a published
    // one, or a public one a library describes), as registering a class does.
    TluProperty& ImportProperty(TluClass& entry, const TPropInfo& info);

    TTypeKinds ImportKinds = DefaultImportKinds;
    TluEventSupport* EventSupport = nullptr;

private:
    TluClass& FindOrAdd(const QString& name);
    void ImportPublished(TluClass& entry);
    void InheritFrom(TluClass& entry, const QString& ancestorName);

    std::vector<std::unique_ptr<TluClass>> m_items;
    TluNameIndex m_index;
    QHash<TClass, TluClass*> m_byClass;
};

} // namespace velmora
