/*
 * Maintains the registry of script-visible classes. DefineClass creates or completes an entry,
 * imports its published properties and links it to an ancestor whose members it copies. Member
 * definitions overwrite an existing entry of the same name in place, and are repeated on
 * descendants that lack that name. Compiled code keeps a position and a name for each class or
 * member, and the Resolve functions map them back by searching outward from the stored position.
 * Class reference values hold either a host class handle or, for alias entries, a negative
 * position that ClassOfReference decodes.
 */
#include "engine/Classes.h"

#include "engine/EngineErrors.h"
#include "engine/MachineInterface.h"
#include "engine/VariableInfo.h"
#include "host/rtl/Handles.h"

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

// Registry names compare without regard to case, in the same way that TluNameIndex looks names up
// through case-folded keys.
bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The getter of constants and object references: returns the entry's stored value.
void ValueGetter(void* data, TluVirtualMachine& machine)
{
    // The data object is the property entry itself, bound by AddConstant or DefineObjectReference,
    // so the result is whatever its Value holds at call time.
    ReturnOutputArg(machine, static_cast<const TluProperty*>(data)->Value);
}

// Position n when its name matches, else the nearest position of that name
// (n-1, n+1, n-2, ...; the higher one when both sides match at one distance).
template <class NameAt>
int ResolveNear(int count, int index, const QString& name, NameAt nameAt)
{
    if (count <= 0)
        return -1;
    if (index >= 0 && index < count && SameName(nameAt(index), name))
        return index;
    const int64_t at = index;
    const int64_t last = count - 1;
    // Distances at which a position inside the collection can be met.
    const int64_t first = at > last ? at - last : (at < 0 ? -at : 1);
    // end is the distance to the farther of position 0 and last, so every position gets tested.
    const int64_t end = std::max(at, last - at);
    for (int64_t distance = first; distance <= end; ++distance) {
        const int64_t above = at + distance;
        const int64_t below = at - distance;
        // The higher side is tested first, which decides ties: with index 2 and matches at 1 and
        // 3, the result is 3.
        if (above >= 0 && above <= last && SameName(nameAt(int(above)), name))
            return int(above);
        if (below >= 0 && below <= last && SameName(nameAt(int(below)), name))
            return int(below);
    }
    // Also reached when no item has the name; callers pass -1 to Item, which yields nullptr.
    return -1;
}

} // namespace

TluEventSupport::~TluEventSupport() = default;

// --- TluMethod ---

void TluMethod::SetVarArgs(const std::vector<int>& positions)
{
    // The definitions are only grown, never shrunk; new slots hold default definitions.
    if (int(ArgDefs.size()) < ArgCount)
        ArgDefs.resize(size_t(ArgCount));
    // The mask is rebuilt from zero, but moVar modifiers set by an earlier call stay in ArgDefs.
    ByRefArgMask = 0;
    for (int position : positions) {
        if (position < 0)
            continue;
        if (position < int(ArgDefs.size()))
            ArgDefs[size_t(position)].Modifier = moVar;
        ByRefArgMask |= uint32_t(1) << (position & 31);
    }
}

bool TluMethod::IsVarArg(int position) const
{
    // Reads only the modifiers, not ByRefArgMask; any position outside ArgDefs gives false.
    return position >= 0 && position < int(ArgDefs.size()) && ArgDefs[size_t(position)].Modifier == moVar;
}

// --- TluClass ---

TluClass::TluClass(TluClasses& owner, const QString& name, int index) : Name(name), m_owner(owner), m_index(index) {}

TluMethod& TluClass::DefineMethod(const QString& name, int argCount, uint8_t resultDataType, TClass resultClass,
                                  const TluHostLink& proc, bool isClassMethod, int defArgCount)
{
    // An existing method of the name is overwritten in place, so the position that compiled code
    // refers to stays the same.
    TluMethod* method = FindMethod(name);
    if (!method)
        method = &Methods.Add(&m_owner, name);
    method->Name = name;
    method->Proc = proc;
    method->ResultDataType = resultDataType;
    method->ArgCount = argCount;
    method->ResultClass = resultClass;
    method->ResultClassName = resultClass ? resultClass->ClassName() : QString();
    // ArgDefs and ByRefArgMask are cleared here, so SetVarArgs must be called on the returned
    // method after each definition.
    method->ArgDefs.clear();
    method->IsClassMethod = isClassMethod;
    method->ByRefArgMask = 0;
    method->DefArgCount = defArgCount;
    // Only descendants without the name receive it, and each passes it on to its own descendants.
    // A descendant that already holds a copy of an earlier definition keeps that copy.
    for (TluClass* descendant : Descendants) {
        if (!descendant->FindMethod(name))
            descendant->DefineMethod(name, argCount, resultDataType, resultClass, proc, isClassMethod, defArgCount);
    }
    return *method;
}

TluProperty* TluClass::DefineProp(const QString& name, uint8_t dataType, const TluHostLink& getter,
                                  const TluHostLink& setter, TClass propertyClass, bool isClassProp, int indexCount)
{
    // In this case nothing is created or changed, and no descendant is visited.
    if (dataType == tkVariant && !getter && !setter && !propertyClass)
        return nullptr;
    TluProperty* property = FindProperty(name);
    if (!property)
        property = &Properties.Add(&m_owner, name);
    property->Name = name;
    property->DataType = dataType;
    property->Getter = getter;
    property->Setter = setter;
    property->PropertyClass = propertyClass;
    property->PropertyClassName = propertyClass ? propertyClass->ClassName() : QString();
    // PropInfo and Value are reset, so an entry that was imported or held a constant stops using
    // them once it is redefined.
    property->PropInfo = nullptr;
    property->Value = Variant();
    property->IsClassProp = isClassProp;
    property->IndexCount = indexCount;
    // Descendants receive the same getter and setter links, including their data object.
    for (TluClass* descendant : Descendants) {
        if (!descendant->FindProperty(name))
            descendant->DefineProp(name, dataType, getter, setter, propertyClass, isClassProp, indexCount);
    }
    return property;
}

TluProperty& TluClass::AddConstant(const QString& name, const Variant& value)
{
    TluProperty* property = FindProperty(name);
    if (!property)
        property = &Properties.Add(&m_owner, name);
    property->Name = name;
    property->DataType = tkVariant;
    // The getter's data is this entry, so it returns this entry's Value. Each descendant's own
    // AddConstant call binds the getter to its own copy.
    property->Getter = TluHostLink(&ValueGetter, property);
    property->Setter = TluHostLink();
    property->PropertyClass = nullptr;
    property->PropertyClassName.clear();
    property->PropInfo = nullptr;
    property->Value = value;
    property->IsClassProp = false;
    property->IndexCount = 0;
    for (TluClass* descendant : Descendants) {
        if (!descendant->FindProperty(name))
            descendant->AddConstant(name, value);
    }
    return *property;
}

TluProperty& TluClass::DefineObjectReference(const QString& name, TObject* object)
{
    TluProperty* property = FindProperty(name);
    if (!property)
        property = &Properties.Add(&m_owner, name);
    property->Name = name;
    property->DataType = tkClass;
    property->Getter = TluHostLink(&ValueGetter, property);
    property->Setter = TluHostLink();
    property->PropertyClass = object ? object->ClassType() : nullptr;
    property->PropertyClassName = object ? object->ClassName() : QString();
    property->PropInfo = nullptr;
    // The object is stored as its script handle when the property is defined; a null object gives
    // a property with no class.
    property->Value = Variant(ObjectToHandle(object));
    property->IsClassProp = false;
    property->IndexCount = 0;
    for (TluClass* descendant : Descendants) {
        if (!descendant->FindProperty(name))
            descendant->DefineObjectReference(name, object);
    }
    return *property;
}

TluMethod* TluClass::FindClassMethod(const QString& name) const
{
    TluMethod* method = FindMethod(name);
    // Only the last entry of the name is checked: when it is not a class method the result is
    // nullptr, even if an earlier entry of that name is one.
    return method && method->IsClassMethod ? method : nullptr;
}

TluProperty* TluClass::FindClassProperty(const QString& name) const
{
    TluProperty* property = FindProperty(name);
    return property && property->IsClassProp ? property : nullptr;
}

bool TluClass::DescendsFrom(const TluClass* other) const noexcept
{
    // Every entry has at most one ancestor and the links never form a cycle;
    // the bound only guards the walk.
    const TluClass* entry = this;
    for (int steps = 0; entry && steps <= m_owner.Count(); ++steps, entry = entry->Ancestor) {
        if (entry == other)
            return true;
    }
    return false;
}

void TluClass::CopyMembersFrom(TluClass& ancestor)
{
    for (int i = 0; i < ancestor.Methods.Count(); ++i) {
        const TluMethod& source = ancestor.Methods.At(i);
        // Names the entry already has, including properties it imported itself, are kept; only
        // missing members are copied.
        if (FindMethod(source.Name))
            continue;
        TluMethod& copy = Methods.Add(&m_owner, source.Name);
        copy.Proc = source.Proc;
        // A link whose data object is the ancestor's entry is rebound to the copy, so it reads the
        // copy's own fields.
        if (copy.Proc.Data == &source)
            copy.Proc.Data = &copy;
        copy.ResultDataType = source.ResultDataType;
        copy.ArgCount = source.ArgCount;
        copy.ResultClass = source.ResultClass;
        copy.ArgDefs = source.ArgDefs;
        copy.IsClassMethod = source.IsClassMethod;
        copy.ByRefArgMask = source.ByRefArgMask;
        copy.DefArgCount = source.DefArgCount;
        copy.ResultClassName = source.ResultClassName;
    }
    for (int i = 0; i < ancestor.Properties.Count(); ++i) {
        const TluProperty& source = ancestor.Properties.At(i);
        // Imported properties are not copied: the entry holds only those that ImportPublished
        // found on its own host class.
        if (source.IsImported() || FindProperty(source.Name))
            continue;
        TluProperty& copy = Properties.Add(&m_owner, source.Name);
        copy.DataType = source.DataType;
        copy.Getter = source.Getter;
        if (copy.Getter.Data == &source)
            copy.Getter.Data = &copy;
        copy.Setter = source.Setter;
        if (copy.Setter.Data == &source)
            copy.Setter.Data = &copy;
        copy.PropertyClass = source.PropertyClass;
        copy.PropertyClassName = source.PropertyClassName;
        copy.Value = source.Value;
        copy.IsClassProp = source.IsClassProp;
        copy.IndexCount = source.IndexCount;
    }
}

// --- TluClasses ---

TluClasses::~TluClasses() = default;

TluClass& TluClasses::FindOrAdd(const QString& name)
{
    // Returns an existing entry of the name whatever its host class. A new entry takes the next
    // position, and positions are never reused.
    if (TluClass* entry = FindClass(name))
        return *entry;
    m_items.push_back(std::make_unique<TluClass>(*this, name, Count()));
    m_index.Add(name, Count() - 1);
    return *m_items.back();
}

TluClass* TluClasses::FindByClass(TClass cls) const
{
    // Filled only for entries named like their host class, so alias entries are never found here.
    return m_byClass.value(cls, nullptr);
}

TluClass& TluClasses::DefineClass(TClass cls, const QString& name)
{
    if (!cls) {
        if (name.isEmpty())
            throw EluDefinitionError(QStringLiteral("A class needs a host class or a name"));
        return FindOrAdd(name);
    }
    // Only an unnamed request reuses the class's known entry; a named request may create an alias.
    if (name.isEmpty()) {
        if (TluClass* known = FindByClass(cls))
            return *known;
    }
    const QString entryName = name.isEmpty() ? cls->ClassName() : name;
    TluClass& entry = FindOrAdd(entryName);
    // An entry completed earlier is returned as it is, and so is one that a nested call is still
    // completing. ClassRef is set before any recursion, so recursion that reaches this entry stops
    // here.
    if (entry.ClassRef)
        return entry;
    entry.Name = entryName;
    entry.ClassRef = cls;
    QString ancestor;
    // An alias: the class is first registered under its own name, and that entry becomes the
    // alias's ancestor. For example, DefineClass(C, "Alias") registers C under its class name,
    // then Alias inherits from it.
    if (!SameName(cls->ClassName(), entryName)) {
        DefineClass(cls);
        ancestor = cls->ClassName();
    } else {
        // An entry with the class's own name takes the host parent, if any, as its ancestor.
        m_byClass.insert(cls, &entry);
        if (cls->ClassParent())
            ancestor = cls->ClassParent()->ClassName();
    }
    entry.AncestorName = ancestor;
    // Published properties are imported before inheriting, so CopyMembersFrom skips the names the
    // entry already imported.
    ImportPublished(entry);
    if (!ancestor.isEmpty())
        InheritFrom(entry, ancestor);
    return entry;
}

void TluClasses::InheritFrom(TluClass& entry, const QString& ancestorName)
{
    // The host parent is registered first, so its entry, and in turn its ancestors, exist and hold
    // their members before they are copied.
    if (TClass parent = entry.ClassRef->ClassParent())
        DefineClass(parent);
    TluClass* ancestor = FindClass(ancestorName);
    // No link is made when the ancestor is unknown, is the entry itself, or descends from the
    // entry, which would close a cycle.
    if (!ancestor || ancestor == &entry || ancestor->DescendsFrom(&entry))
        return;
    // An entry already listed is neither copied nor listed twice.
    for (const TluClass* known : ancestor->Descendants) {
        if (known == &entry)
            return;
    }
    entry.CopyMembersFrom(*ancestor);
    ancestor->Descendants.push_back(&entry);
    entry.Ancestor = ancestor;
}

int32_t TluClasses::ClassReference(const TluClass& entry) const
{
    if (!entry.ClassRef)
        return 0;
    // An own-name entry yields the host class handle. An alias at position 3 yields -4, which
    // ClassOfReference maps back through Item(3).
    if (SameName(entry.ClassRef->ClassName(), entry.Name))
        return ClassToHandle(entry.ClassRef);
    return -(entry.Index() + 1);
}

TClass TluClasses::ClassOfReference(int32_t value) const
{
    if (value > 0)
        return HandleToClass(value);
    // INT32_MIN is excluded because negating it overflows; 0 and unknown positions give nullptr.
    if (value < 0 && value != INT32_MIN) {
        const TluClass* entry = Item(-value - 1);
        return entry ? entry->ClassRef : nullptr;
    }
    return nullptr;
}

TluClass* TluClasses::ResolveClass(int index, const QString& name) const
{
    // The name decides the result; the stored position only sets where the search starts.
    return Item(ResolveNear(Count(), index, name, [this](int i) -> const QString& { return At(i).Name; }));
}

TluMethod* TluClasses::ResolveMethod(const TluClass& entry, int index, const QString& name)
{
    const TluMethods& list = entry.Methods;
    return list.Item(ResolveNear(list.Count(), index, name, [&list](int i) -> const QString& { return list.At(i).Name; }));
}

TluProperty* TluClasses::ResolveProperty(const TluClass& entry, int index, const QString& name)
{
    const TluProperties& list = entry.Properties;
    return list.Item(
        ResolveNear(list.Count(), index, name, [&list](int i) -> const QString& { return list.At(i).Name; }));
}

} // namespace velmora
