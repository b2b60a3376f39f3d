/*
 * Turns a parsed object tree into live components in two passes. A Session first plans the tree:
 * for each node it decides whether it reuses a component the root owns under that name or needs a
 * new one of a looked-up class. It checks names for validity and uniqueness, and checks every
 * property value against its published type, or for properties the object defines itself by
 * running DefineProperties on a scratch probe. Only then does the applying pass create components
 * and set properties, queuing component references as fixups that are resolved before Loaded is
 * called; a failure in that pass deletes what it created and clears the loading flags. The value
 * calls such as ReadInteger and ReadListBegin feed DefineProperties readers from a cursor over the
 * current value or nested list.
 */
#include "host/rtl/ComponentReader.h"

#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextParser.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"

#include <QHash>
#include <QSet>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Maps value kinds to the words used in error messages; several stream widths share one word, so
// Int8 and Int64 are both "integer".
QString KindName(const TStreamValue& value)
{
    switch (value.kind) {
    case TStreamValueKind::List: return QStringLiteral("list");
    case TStreamValueKind::Int8:
    case TStreamValueKind::Int16:
    case TStreamValueKind::Int32:
    case TStreamValueKind::Int64: return QStringLiteral("integer");
    case TStreamValueKind::Extended:
    case TStreamValueKind::Single:
    case TStreamValueKind::Currency:
    case TStreamValueKind::Date: return QStringLiteral("float");
    case TStreamValueKind::String: return QStringLiteral("string");
    case TStreamValueKind::Ident: return QStringLiteral("identifier");
    case TStreamValueKind::False:
    case TStreamValueKind::True: return QStringLiteral("boolean");
    case TStreamValueKind::Nil: return QStringLiteral("nil");
    case TStreamValueKind::Null: return QStringLiteral("Null");
    case TStreamValueKind::Binary: return QStringLiteral("binary data");
    case TStreamValueKind::Set: return QStringLiteral("set");
    case TStreamValueKind::Collection: return QStringLiteral("collection");
    }
    // Reached only for a kind value outside the listed enumerators.
    return QString();
}

// Every conversion of a stream value to a property's value; false with a
// problem text when the value does not suit the property.
bool ToOrdinal(const TPropInfo* property, const TStreamValue& value, int64_t& result, QString& problem)
{
    const TTypeInfo* type = property->PropType();
    switch (type->Kind()) {
    case tkEnumeration:
        // A Boolean takes True and False directly; other enumerations accept them as well, but
        // look them up by the names "True" and "False" like any identifier.
        if (type == TypeInfoBoolean() && (value.kind == TStreamValueKind::True || value.kind == TStreamValueKind::False)) {
            result = value.kind == TStreamValueKind::True;
            return true;
        }
        if (value.kind == TStreamValueKind::Ident || value.kind == TStreamValueKind::True ||
            value.kind == TStreamValueKind::False) {
            const QString name = value.kind == TStreamValueKind::Ident ? value.text
                               : value.kind == TStreamValueKind::True  ? QStringLiteral("True")
                                                                       : QStringLiteral("False");
            const int ordinal = GetEnumValue(type, name);
            // GetEnumValue gives a negative ordinal for a name the enumeration does not have.
            if (ordinal < 0) {
                problem = QStringLiteral("Invalid enumeration value '%1' for %2").arg(name, type->Name());
                return false;
            }
            result = ordinal;
            return true;
        }
        break;
    case tkSet: {
        if (value.kind != TStreamValueKind::Set)
            break;
        const TSetTypeInfo* set = type->AsSet();
        const TOrdinalTypeInfo* element = set ? set->CompType() : nullptr;
        // Each element sets one bit of a 32-bit mask: the set [a, c] of an enumeration whose
        // ordinals are 0 and 2 gives 0b101 = 5.
        uint32_t bits = 0;
        for (const QString& name : value.elements) {
            // Elements are names when the element type is an enumeration; for any other element
            // type a decimal number is accepted instead.
            int ordinal = element && element->AsEnum() ? element->AsEnum()->GetEnumValue(name) : -1;
            if (ordinal < 0 && !(element && element->AsEnum())) {
                bool ok = false;
                ordinal = name.toInt(&ok);
                if (!ok)
                    ordinal = -1;
            }
            // Ordinals above 31 do not fit the mask, and ordinals missing from ValidMask are
            // refused.
            if (ordinal < 0 || ordinal > 31 || !(set->ValidMask() & (uint32_t(1) << ordinal))) {
                problem = QStringLiteral("Invalid set element '%1' for %2").arg(name, type->Name());
                return false;
            }
            bits |= uint32_t(1) << ordinal;
        }
        result = bits;
        return true;
    }
    case tkChar:
    case tkWChar:
        // A one-character string gives its UTF-16 code, so 'A' becomes 65; a plain integer is
        // taken as the code itself.
        if (value.kind == TStreamValueKind::String && value.text.size() == 1)
            result = value.text[0].unicode();
        else if (value.IsInteger())
            result = value.integer;
        else
            break;
        if (const TOrdinalTypeInfo* ordinal = type->AsOrdinal(); ordinal && !ordinal->InRange(result)) {
            problem = QStringLiteral("Character code %1 out of range for %2").arg(result).arg(type->Name());
            return false;
        }
        return true;
    default:
        // Other ordinal types take an integer or an identifier registered for the property type;
        // IdentToInteger writes result itself, so its branch needs no statement.
        if (value.IsInteger())
            result = value.integer;
        else if (value.kind == TStreamValueKind::Ident && IdentToInteger(type, value.text, result))
            ;
        else
            break;
        if (const TOrdinalTypeInfo* ordinal = type->AsOrdinal(); ordinal && !ordinal->InRange(result)) {
            problem = QStringLiteral("Value %1 out of range for %2").arg(result).arg(type->Name());
            return false;
        }
        return true;
    }
    // Every break in the switch lands here, when the value's kind does not suit the type at all.
    // simplified() removes the empty middle argument, so the text reads "Invalid property value:
    // string for TColor".
    problem = QStringLiteral("Invalid property value: %1 %2 for %3")
                  .arg(value.kind == TStreamValueKind::Ident ? QStringLiteral("identifier ") + value.text : KindName(value),
                       QString(), type->Name())
                  .simplified();
    return false;
}

// Each scalar stream kind has a Variant form; lists, sets, identifiers, binary data and
// collections have none and give false.
bool ToVariant(const TStreamValue& value, Variant& result)
{
    switch (value.kind) {
    case TStreamValueKind::Int8:
    case TStreamValueKind::Int16:
    case TStreamValueKind::Int32: result = Variant(int(value.integer)); return true;
    case TStreamValueKind::Int64: result = Variant(value.integer); return true;
    case TStreamValueKind::Extended: result = Variant(double(value.real)); return true;
    case TStreamValueKind::Single: result = Variant::FromSingle(float(value.real)); return true;
    case TStreamValueKind::Currency: result = Variant(Currency{value.integer}); return true;
    case TStreamValueKind::Date: result = Variant::FromDate(double(value.real)); return true;
    case TStreamValueKind::String: result = Variant(value.text); return true;
    case TStreamValueKind::False:
    case TStreamValueKind::True: result = Variant(value.kind == TStreamValueKind::True); return true;
    case TStreamValueKind::Null: result = Variant::Null(); return true;
    case TStreamValueKind::Nil: result = Variant(); return true;
    default: return false;
    }
}

bool InheritsFromClass(TClass cls, TClass base)
{
    // A null class on either side gives false instead of a call through it.
    return cls && base && cls->InheritsFrom(base);
}

TClass PropertyClass(const TPropInfo* property)
{
    const TClassTypeInfo* info = property->PropType()->AsClass();
    // nullptr for property types that are not class types.
    return info ? info->ClassType() : nullptr;
}

} // namespace

// Names the property being read in messages; the text is built only for a message.
struct TReadWhere {
    // Holds references only, so it must not outlive the strings it names; the session builds one
    // on the stack for each property.
    const QString& owner;
    const QString& property;
    QString Text() const { return owner + u'.' + property; }
};

// Pairs a tree node with the class it becomes and, when reused, the live component; the children
// follow the node's children in order.
struct TReader::Plan {
    const TStreamObject* node = nullptr;
    TClass cls = nullptr;
    TComponent* existing = nullptr;
    std::vector<Plan> children;
};

// A component reference that is not set during reading, because its target may still be created
// later in the same tree; ResolveFixups resolves it by name.
struct TReader::Fixup {
    TObject* instance;
    const TPropInfo* property;
    QString name;
    int line;
};

// One read: the checking pass over the tree, then the applying pass.
struct TReader::Session {
    TReader& reader;
    TComponent* root;
    // Components by lower-case name: those of the root and those the tree adds.
    QHash<QString, TClass> knownNames;
    // Names given in the tree itself, kept to catch duplicates among them.
    QHash<QString, bool> treeNames;
    // The root's named components by name, reused when a node names one of them.
    QHash<QString, TComponent*> existingByName;
    // Scratch instances, one per class, created on first need and destroyed with the session.
    std::unordered_map<TClass, std::unique_ptr<TObject>> probes;
    // Classes whose scratch construction threw, so they are never tried again.
    std::unordered_map<TClass, bool> probeFailed;
    std::vector<Fixup> fixups;
    // Components made by the applying pass, in creation order; Abandon deletes them in reverse.
    std::vector<TComponent*> created;
    // Every component put into csLoading, including reused ones and the root; Finish calls Loaded
    // on them in this order.
    std::vector<TComponent*> loaded;
    // Properties whose faults OnPropertyError let pass: not applied.
    QSet<const TStreamProperty*> dropped;
    // Checking as if the root had no components (CheckRootComponent).
    bool ignoreExisting = false;
    // Current nesting during planning and collection checks, bounded by kMaxStreamNesting.
    int depth = 0;

    Session(TReader& r, TComponent* rootComponent) : reader(r), root(rootComponent) {}

    [[noreturn]] void Fail(const QString& problem, int line) const { reader.Fail(problem, line); }

    QString Path(const TStreamObject& node, const QString& property) const
    {
        return (node.name.isEmpty() ? node.className : node.name) + u'.' + property;
    }

    // ---- checking ----

    // A scratch instance of cls for what only a live object can tell
    // (DefineProperties, the item class of a collection); nullptr when the
    // class cannot be created without arguments.
    TObject* Probe(TClass cls)
    {
        // A class that threw once is remembered in probeFailed and is not constructed again.
        if (!cls || !cls->CanCreate() || probeFailed[cls])
            return nullptr;
        auto& slot = probes[cls];
        if (!slot) {
            try {
                // Components are made through CreateComponent with no owner, so a scratch
                // component joins no owner's list.
                slot.reset(InheritsFromClass(cls, TComponent::StaticClass()) ? CreateComponent(cls, nullptr)
                                                                              : cls->Create(nullptr));
            } catch (const Exception&) {
                probeFailed[cls] = true;
                return nullptr;
            }
        }
        return slot.get();
    }

    QStringList DefinedNames(TObject* instance)
    {
        QStringList names;
        if (auto* persistent = dynamic_cast<TPersistent*>(instance)) {
            // With m_definedNames set, ClaimDefined records each name and refuses every one, so no
            // reader proc runs and only the names are collected.
            reader.m_definedNames = &names;
            try {
                persistent->DefineProperties(&reader);
            } catch (...) {
                // The pointer is reset on failure too, because names is a local that the rethrow
                // destroys.
                reader.m_definedNames = nullptr;
                throw;
            }
            reader.m_definedNames = nullptr;
        }
        return names;
    }

    // Runs the DefineProperties reader of `name` on instance with value;
    // false when instance defines no such property.
    bool ReadDefined(TObject* instance, const QString& name, const TStreamValue& value, int line)
    {
        auto* persistent = dynamic_cast<TPersistent*>(instance);
        if (!persistent)
            return false;
        // These fields make DefineProperty claim only the property called name and hand value to
        // its reader proc; m_definedFound tells whether any call matched.
        reader.m_definedName = name;
        reader.m_definedValue = &value;
        reader.m_definedFound = false;
        reader.m_line = line;
        try {
            persistent->DefineProperties(&reader);
        } catch (const EReadError&) {
            reader.m_definedValue = nullptr;
            throw;
        } catch (const Exception& e) {
            reader.m_definedValue = nullptr;
            Fail(QStringLiteral("Error reading %1: %2").arg(name, e.Message()), line);
        }
        reader.m_definedValue = nullptr;
        return reader.m_definedFound;
    }

    struct Resolved {
        TObject* instance = nullptr; // live object holding the property (apply pass)
        TClass cls = nullptr;
        const TPropInfo* property = nullptr; // nullptr: a defined property
        // The last part of a dotted name, which is looked up on cls.
        QString lastName;
    };

    Resolved Resolve(TClass cls, TObject* instance, const TStreamProperty& property, const TReadWhere& where)
    {
        // A dotted name such as 'Font.Color' walks through object-valued properties. Each step
        // must be a published class-typed property; with a live instance the step's object is
        // fetched and must not be nil, and without one the step's declared class is used. The last
        // part is then looked up on the class reached, and nullptr means a defined property.
        if (!property.name.contains(u'.')) {
            Resolved plain{instance, cls, cls->FindProp(property.name), property.name};
            return plain;
        }
        const QStringList parts = property.name.split(u'.');
        Resolved resolved{instance, cls, nullptr, parts.last()};
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            const TPropInfo* step = resolved.cls->FindProp(parts[i]);
            if (!step || step->ValueKind() != TPropValueKind::Object || !PropertyClass(step))
                Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), property.name), property.line);
            TObject* next = resolved.instance ? step->GetObject(resolved.instance) : nullptr;
            if (resolved.instance && !next)
                Fail(QStringLiteral("Error reading %1: %2 is nil").arg(where.Text(), parts.mid(0, i + 1).join(u'.')), property.line);
            resolved.instance = next;
            // A live object's actual class may publish more than the declared type, so it is
            // preferred when there is one.
            resolved.cls = next ? next->ClassType() : PropertyClass(step);
        }
        resolved.property = resolved.cls->FindProp(resolved.lastName);
        return resolved;
    }

    void CheckProperties(TClass cls, TObject* instance, const std::vector<TStreamProperty>& properties,
                         const QString& owner)
    {
        for (const TStreamProperty& property : properties) {
            // Without OnPropertyError the first faulty property stops the read. With a handler, an
            // EReadError goes to it; if it leaves handled set, the property goes into dropped and
            // the applying pass skips it.
            if (!reader.OnPropertyError) {
                CheckProperty(cls, instance, property, owner);
                continue;
            }
            try {
                CheckProperty(cls, instance, property, owner);
            } catch (const EReadError& error) {
                bool handled = true;
                reader.OnPropertyError(error.Message(), handled);
                if (!handled)
                    throw;
                // The set holds addresses of properties inside the tree, which stays unchanged for
                // the whole read.
                dropped.insert(&property);
            }
        }
    }

    void CheckProperty(TClass cls, TObject* instance, const TStreamProperty& property, const QString& owner)
    {
        const TReadWhere where{owner, property.name};
        const Resolved target = Resolve(cls, instance, property, where);
        // A published property is checked by its type alone, without touching any object.
        if (target.property) {
            CheckValue(target, property, where);
            return;
        }
        // Not published: it must be a property the object defines itself. A
        // scratch object of its class runs the property's reader, so a bad
        // value shows up here and not half-way through the live tree.
        if (TObject* probe = Probe(target.cls)) {
            if (!ReadDefined(probe, target.lastName, property.value, property.line))
                Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), target.lastName),
                     property.line);
            return;
        }
        // The class cannot be created alone (a sub-object that needs its
        // owner): the live object can still tell its property names…
        if (target.instance) {
            // Only the name can be checked here: DefinedNames runs no reader proc, so the value is
            // first tried when the property is applied.
            if (!DefinedNames(target.instance).contains(target.lastName, Qt::CaseInsensitive))
                Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), target.lastName),
                     property.line);
            return;
        }
        // …and for a new component a scratch component holds such a sub-object.
        if (TObject* ownerProbe = Probe(cls)) {
            // The same dotted path resolved on the scratch owner reaches its scratch sub-object,
            // whose reader proc then tries the value.
            const Resolved scratch = Resolve(cls, ownerProbe, property, where);
            if (!ReadDefined(scratch.instance, scratch.lastName, property.value, property.line))
                Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), target.lastName),
                     property.line);
            return;
        }
        Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), target.lastName),
             property.line);
    }

    void CheckValue(const Resolved& target, const TStreamProperty& property, const TReadWhere& where)
    {
        const TPropInfo* info = target.property;
        const TStreamValue& value = property.value;
        QString problem;
        auto fail = [&](const QString& text) {
            Fail(QStringLiteral("Error reading %1: %2").arg(where.Text(), text), property.line);
        };
        auto invalid = [&] {
            fail(QStringLiteral("Invalid property value: %1 for %2").arg(KindName(value), info->PropType()->Name()));
        };
        // An object property without a setter can still be filled in place, as a collection is, so
        // only other kinds are refused here.
        if (!info->IsWritable() && info->ValueKind() != TPropValueKind::Object)
            fail(QStringLiteral("Property %1 is read-only").arg(info->Name()));
        switch (info->ValueKind()) {
        case TPropValueKind::Ordinal: {
            int64_t ordinal = 0;
            if (!ToOrdinal(info, value, ordinal, problem))
                fail(problem);
            break;
        }
        case TPropValueKind::Int64: {
            // An Int64 property takes an integer or a registered identifier; its range is not
            // checked.
            int64_t number = 0;
            if (!value.IsInteger() && !(value.kind == TStreamValueKind::Ident && IdentToInteger(info->PropType(), value.text, number)))
                invalid();
            break;
        }
        case TPropValueKind::Float:
            // Integers are accepted for floats, since AsFloat converts both.
            if (!value.IsInteger() && !value.IsFloat())
                invalid();
            break;
        case TPropValueKind::String:
            if (value.kind != TStreamValueKind::String)
                invalid();
            break;
        case TPropValueKind::Variant: {
            Variant v;
            if (!ToVariant(value, v))
                invalid();
            break;
        }
        case TPropValueKind::Method:
            // Without an OnFindMethod handler any identifier passes, and the applying pass then
            // leaves the event as it is.
            if (value.kind == TStreamValueKind::Ident && reader.OnFindMethod) {
                TMethod method;
                if (!FindMethod(info, value.text, method))
                    fail(QStringLiteral("Method '%1' not found").arg(value.text));
            } else if (value.kind != TStreamValueKind::Ident && value.kind != TStreamValueKind::Nil) {
                invalid();
            }
            break;
        case TPropValueKind::Object: CheckObjectValue(target, property, where); break;
        }
    }

    void CheckObjectValue(const Resolved& target, const TStreamProperty& property, const TReadWhere& where)
    {
        const TPropInfo* info = target.property;
        const TStreamValue& value = property.value;
        const TClass propertyClass = PropertyClass(info);
        auto fail = [&](const QString& text) {
            Fail(QStringLiteral("Error reading %1: %2").arg(where.Text(), text), property.line);
        };
        // A collection value fills the existing collection, so no setter is needed; item
        // properties are checked against the item class of the live or scratch collection, with no
        // instance.
        if (value.kind == TStreamValueKind::Collection) {
            if (!InheritsFromClass(propertyClass, TCollection::StaticClass()))
                fail(QStringLiteral("Invalid property value: collection for %1").arg(info->PropType()->Name()));
            // The item class comes from the live collection, or from a scratch owner's.
            TObject* holder = target.instance ? target.instance : Probe(target.cls);
            auto* collection = holder ? dynamic_cast<TCollection*>(info->GetObject(holder)) : nullptr;
            // With neither a live nor a scratch collection the item class is unknown, and the
            // items go unchecked.
            if (!collection)
                return;
            const TClass itemClass = collection->ItemClass();
            if (++depth > kMaxStreamNesting)
                fail(QStringLiteral("Nesting too deep"));
            for (const TStreamCollectionItem& item : value.items)
                CheckProperties(itemClass, nullptr, item.properties, where.Text());
            --depth;
            return;
        }
        // Any other value replaces the object, so the property needs a setter.
        if (!info->IsWritable())
            fail(QStringLiteral("Property %1 is read-only").arg(info->Name()));
        if (value.kind == TStreamValueKind::Nil)
            return;
        // An object property accepts only nil or a component name, and a name only when the
        // property's class is a component class.
        if (value.kind != TStreamValueKind::Ident || !InheritsFromClass(propertyClass, TComponent::StaticClass()))
            fail(QStringLiteral("Invalid property value: %1 for %2").arg(KindName(value), info->PropType()->Name()));
        // A reference to a component this read knows must be of the right class;
        // others (of other roots) stay unresolved.
        const QString key = ReferenceKey(value.text);
        if (!key.isEmpty() && knownNames.contains(key) && !InheritsFromClass(knownNames.value(key), propertyClass))
            fail(QStringLiteral("Invalid property value: %1 is a %2, not a %3")
                     .arg(value.text, knownNames.value(key)->ClassName(), propertyClass->ClassName()));
    }

    // The handler of that name, when it has the event's signature.
    bool FindMethod(const TPropInfo* info, const QString& name, TMethod& method) const
    {
        const TMethodTypeInfo* type = info->PropType()->AsMethod();
        // The handler may refuse by returning false; a method it returns with code must carry the
        // event type's signature id, while one without code passes.
        if (!reader.OnFindMethod(name, type, method))
            return false;
        return !method.Code() || (type && method.Code()->signature == type->SignatureId());
    }

    // The lower-case name of a reference to this root's components ("Form1.Button1"
    // or "Button1"); empty for references elsewhere.
    QString ReferenceKey(const QString& reference) const
    {
        // With root 'Form1', 'Button1' and 'form1.Button1' both give 'button1', and
        // 'Form2.Button1' gives an empty key.
        const qsizetype dot = reference.indexOf(u'.');
        if (dot < 0)
            return reference.toLower();
        if (root && reference.left(dot).compare(root->Name(), Qt::CaseInsensitive) == 0)
            return reference.mid(dot + 1).toLower();
        return QString();
    }

    void CollectNames(const TStreamObject& node, bool isRoot)
    {
        // The root's own name is skipped only when the root itself is being read; every other name
        // must be an identifier and may appear only once in the tree, compared without case.
        if (!isRoot && !node.name.isEmpty()) {
            if (!IsValidIdent(node.name))
                Fail(QStringLiteral("'%1' is not a valid component name").arg(node.name), node.line);
            const QString key = node.name.toLower();
            if (treeNames.contains(key))
                Fail(QStringLiteral("A component named %1 already exists").arg(node.name), node.line);
            treeNames.insert(key, true);
        }
        for (const TStreamObject& child : node.children)
            CollectNames(child, false);
    }

    TClass FindComponentClass(const TStreamObject& node)
    {
        // When OnFindComponentClass is set, it replaces the class registry lookup; a missing class
        // raises EClassNotFound directly and not through Fail.
        TClass cls = reader.OnFindComponentClass ? reader.OnFindComponentClass(node.className) : GetClass(node.className);
        if (!cls)
            throw EClassNotFound(QStringLiteral("Class %1 not found on line %2").arg(node.className).arg(node.line));
        if (!InheritsFromClass(cls, TComponent::StaticClass()))
            Fail(QStringLiteral("%1 is not a component class").arg(node.className), node.line);
        if (!cls->CanCreate())
            Fail(QStringLiteral("Cannot create a component of class %1").arg(node.className), node.line);
        return cls;
    }

    // Decides, for the node and its children, which component each one is,
    // and registers the names that references may use.
    void PlanChildren(Plan& plan, bool reuseExisting)
    {
        if (++depth > kMaxStreamNesting)
            Fail(QStringLiteral("Nesting too deep"), plan.node->line);
        for (const TStreamObject& child : plan.node->children) {
            Plan childPlan;
            childPlan.node = &child;
            // A node named like one of the root's components reuses that component when
            // reuseExisting is set; otherwise the name is already taken and the read fails.
            TComponent* named = child.name.isEmpty() ? nullptr : existingByName.value(child.name.toLower());
            TComponent* existing = reuseExisting ? named : nullptr;
            if (!reuseExisting && named)
                Fail(QStringLiteral("A component named %1 already exists").arg(child.name), child.line);
            if (existing) {
                // The existing component may have the node's class name or descend from the node's
                // class, so a node of class TBase matches a component of a class derived from
                // TBase.
                const TClass named = GetClass(child.className);
                if (existing->ClassName().compare(child.className, Qt::CaseInsensitive) != 0 &&
                    !(named && existing->InheritsFrom(named)))
                    Fail(QStringLiteral("Component %1 is a %2, not a %3")
                             .arg(child.name, existing->ClassName(), child.className),
                         child.line);
                childPlan.existing = existing;
                childPlan.cls = existing->ClassType();
            } else {
                childPlan.cls = FindComponentClass(child);
            }
            // Recorded for CheckObjectValue, which runs only after the whole tree is planned, so a
            // reference may name a component declared later in the tree.
            if (!child.name.isEmpty())
                knownNames.insert(child.name.toLower(), childPlan.cls);
            PlanChildren(childPlan, reuseExisting);
            plan.children.push_back(std::move(childPlan));
        }
        --depth;
    }

    void CheckPlan(const Plan& plan, TObject* instance)
    {
        CheckProperties(plan.cls, instance, plan.node->properties,
                        plan.node->name.isEmpty() ? plan.node->className : plan.node->name);
        // New components are checked with no instance, because child.existing is nullptr, so their
        // defined properties go through probes.
        for (const Plan& child : plan.children)
            CheckPlan(child, child.existing);
    }

    void Prepare(Plan& plan, bool reuseExisting)
    {
        for (TComponent* component : root->ComponentList()) {
            // ignoreExisting leaves the root's components out of both maps, so CheckRootComponent
            // checks a tree as if the root owned nothing.
            if (component->Name().isEmpty() || ignoreExisting)
                continue;
            knownNames.insert(component->Name().toLower(), component->ClassType());
            existingByName.insert(component->Name().toLower(), component);
        }
        if (!root->Name().isEmpty())
            knownNames.insert(root->Name().toLower(), root->ClassType());
        // Names are gathered and planned before any property is checked, so every reference target
        // is already in knownNames.
        CollectNames(*plan.node, plan.existing == root);
        PlanChildren(plan, reuseExisting);
        CheckPlan(plan, plan.existing);
    }

    // ---- applying ----

    void Apply(const Plan& plan, TComponent* instance)
    {
        // A node's own properties are applied before its children, and each child is created,
        // named, parented and ordered before its own properties.
        for (const TStreamProperty& property : plan.node->properties)
            if (!dropped.contains(&property))
                ApplyProperty(instance, property, plan.node->name);
        for (const Plan& childPlan : plan.children) {
            const TStreamObject& node = *childPlan.node;
            TComponent* child = childPlan.existing;
            if (!child) {
                // GetChildOwner may hand ownership to a component other than the root; nullptr
                // means the root.
                TComponent* owner = instance->GetChildOwner();
                child = CreateComponent(childPlan.cls, owner ? owner : root);
                // Recorded before anything else can throw, so Abandon deletes the component even
                // if SetName fails.
                created.push_back(child);
                // The loading flags are set before the name and the properties, so code run by
                // SetName and by property setters sees csLoading and csReading.
                child->IncludeState(csLoading);
                child->IncludeState(csReading);
                if (!node.name.isEmpty())
                    child->SetName(node.name);
            } else {
                child->IncludeState(csLoading);
                child->IncludeState(csReading);
            }
            loaded.push_back(child);
            // Only components that report HasParent receive the parent from GetChildParent.
            if (child->HasParent())
                child->SetParentComponent(instance->GetChildParent());
            if (node.hasPosition)
                instance->SetChildOrder(child, int(std::clamp<int64_t>(node.position, 0, INT32_MAX)));
            Apply(childPlan, child);
        }
    }

    void ApplyProperties(TObject* instance, const std::vector<TStreamProperty>& properties, const QString& owner)
    {
        for (const TStreamProperty& property : properties)
            if (!dropped.contains(&property))
                ApplyProperty(instance, property, owner);
    }

    void ApplyProperty(TObject* instance, const TStreamProperty& property, const QString& owner)
    {
        const TReadWhere where{owner, property.name};
        // Resolved again on the live object; dropped properties never reach this point.
        const Resolved target = Resolve(instance->ClassType(), instance, property, where);
        if (!target.property) {
            // A defined property now runs its reader on the live object; the checking pass already
            // tried it on a scratch object when one could be made.
            if (!ReadDefined(target.instance, target.lastName, property.value, property.line))
                Fail(QStringLiteral("Error reading %1: Property %2 does not exist").arg(where.Text(), target.lastName),
                     property.line);
            return;
        }
        const TPropInfo* info = target.property;
        const TStreamValue& value = property.value;
        TObject* object = target.instance;
        QString problem;
        switch (info->ValueKind()) {
        case TPropValueKind::Ordinal: {
            int64_t ordinal = 0;
            if (!ToOrdinal(info, value, ordinal, problem))
                Fail(QStringLiteral("Error reading %1: %2").arg(where.Text(), problem), property.line);
            info->SetOrdinal(object, ordinal);
            break;
        }
        case TPropValueKind::Int64: {
            int64_t number = value.integer;
            // Checking has already ensured an integer or a registered identifier, so
            // IdentToInteger's result is not tested again.
            if (!value.IsInteger())
                IdentToInteger(info->PropType(), value.text, number);
            info->SetInt64(object, number);
            break;
        }
        case TPropValueKind::Float: info->SetFloat(object, double(value.AsFloat())); break;
        case TPropValueKind::String: info->SetString(object, value.text); break;
        case TPropValueKind::Variant: {
            Variant v;
            // The checking pass has already ensured a Variant form, so the result is not tested.
            ToVariant(value, v);
            info->SetVariant(object, v);
            break;
        }
        case TPropValueKind::Method: {
            if (value.kind == TStreamValueKind::Nil) {
                info->SetMethod(object, TMethod());
                break;
            }
            // Without OnFindMethod an event named in the stream is left as it is.
            if (!reader.OnFindMethod)
                break;
            TMethod method;
            if (!FindMethod(info, value.text, method))
                Fail(QStringLiteral("Error reading %1: Method '%2' not found").arg(where.Text(), value.text), property.line);
            info->SetMethod(object, method);
            break;
        }
        case TPropValueKind::Object:
            if (value.kind == TStreamValueKind::Collection) {
                auto* collection = dynamic_cast<TCollection*>(info->GetObject(object));
                if (!collection)
                    Fail(QStringLiteral("Error reading %1: the collection is nil").arg(where.Text()), property.line);
                ApplyCollection(collection, value, where.Text());
            } else if (value.kind == TStreamValueKind::Nil) {
                info->SetObject(object, nullptr);
            } else {
                // A component reference is only queued here; ResolveFixups sets it once the whole
                // tree exists.
                fixups.push_back(Fixup{object, info, value.text, property.line});
            }
            break;
        }
    }

    void ApplyCollection(TCollection* collection, const TStreamValue& value, const QString& owner)
    {
        // Clear, then one Add per stream item, leaves exactly the stream's items. The batch runs
        // Update once at EndUpdate, and the catch keeps BeginUpdate and EndUpdate balanced on
        // failure.
        collection->BeginUpdate();
        try {
            collection->Clear();
            for (const TStreamCollectionItem& item : value.items)
                ApplyProperties(collection->Add(), item.properties, owner);
        } catch (...) {
            collection->EndUpdate();
            throw;
        }
        collection->EndUpdate();
    }

    void ResolveFixups()
    {
        for (const Fixup& fixup : fixups) {
            // A name that names the root resolves to the root itself, others to the root's owned
            // components; a reference to another root, an unknown name or a component of the wrong
            // class is skipped and leaves the property unchanged.
            const QString key = ReferenceKey(fixup.name);
            TComponent* target = nullptr;
            if (!key.isEmpty())
                target = root->Name().compare(key, Qt::CaseInsensitive) == 0 ? root : root->FindComponent(key);
            if (target && target->InheritsFrom(PropertyClass(fixup.property)))
                fixup.property->SetObject(fixup.instance, target);
        }
    }

    void Finish()
    {
        // References are set before any Loaded call, so Loaded sees them.
        ResolveFixups();
        // Loaded runs on every component before any flag is cleared; the second loop also clears
        // csLoading for Loaded overrides that do not call the base version.
        for (TComponent* component : loaded)
            component->Loaded();
        for (TComponent* component : loaded) {
            component->ExcludeState(csReading);
            component->ExcludeState(csLoading);
        }
    }

    // Undoes what the applying pass did to the component tree after a failure.
    void Abandon() noexcept
    {
        // Created components are deleted newest first; reused components only lose their flags,
        // and property values already set on them are not restored.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            delete *it;
        for (TComponent* component : loaded) {
            if (std::find(created.begin(), created.end(), component) != created.end())
                continue;
            component->ExcludeState(csReading);
            component->ExcludeState(csLoading);
        }
    }
};

TReader::TReader(TComponent* root) : TFiler(root) {}
TReader::~TReader() = default;

void TReader::Fail(const QString& problem, int line) const
{
    // " on line N" is added only for a positive line, so 0 means no position is known.
    if (line > 0)
        throw EReadError(QStringLiteral("%1 on line %2").arg(problem).arg(line));
    throw EReadError(problem);
}

namespace {

QString UniqueRootName(TComponent* root, const QString& name)
{
    // If the owner already has 'Form1' and 'Form1_1', the root becomes 'Form1_2'; without an owner
    // the name is kept.
    TComponent* owner = root->Owner();
    if (!owner || !owner->FindComponent(name))
        return name;
    for (int i = 1;; ++i) {
        const QString candidate = QStringLiteral("%1_%2").arg(name).arg(i);
        if (!owner->FindComponent(candidate))
            return candidate;
    }
}

} // namespace

void TReader::ReadRootComponent(const TStreamObject& tree)
{
    if (!m_root)
        throw EReadError(QStringLiteral("No root component to read into"));
    // All checks in Prepare run before the root is touched, so a refused stream changes nothing.
    Session session(*this, m_root);
    m_session = &session;
    // m_session lets ReadCollection, called from DefineProperties readers, reach this session; the
    // guard clears it on every exit.
    const auto endSession = qScopeGuard([this] { m_session = nullptr; });
    Plan plan;
    plan.node = &tree;
    plan.cls = m_root->ClassType();
    plan.existing = m_root;
    if (!tree.name.isEmpty() && !IsValidIdent(tree.name))
        Fail(QStringLiteral("'%1' is not a valid component name").arg(tree.name), tree.line);
    session.Prepare(plan, true);
    m_root->IncludeState(csLoading);
    m_root->IncludeState(csReading);
    session.loaded.push_back(m_root);
    try {
        // The root takes the stream's name only when it has none; a root that already has a name
        // keeps it.
        if (m_root->Name().isEmpty() && !tree.name.isEmpty())
            m_root->SetName(UniqueRootName(m_root, tree.name));
        session.Apply(plan, m_root);
        session.Finish();
    } catch (...) {
        session.Abandon();
        throw;
    }
}

TComponent* TReader::ReadComponent(const TStreamObject& tree, TComponent* parent)
{
    return ReadComponents({tree}, parent).front();
}

std::vector<TComponent*> TReader::ReadComponents(const std::vector<TStreamObject>& trees, TComponent* parent)
{
    // Only new components are read: reuseExisting is false, so a tree name the root's components
    // already use fails in planning. Each top-level tree is owned through
    // container->GetChildOwner() or by the root.
    if (!m_root)
        throw EReadError(QStringLiteral("No root component to read into"));
    Session session(*this, m_root);
    m_session = &session;
    const auto endSession = qScopeGuard([this] { m_session = nullptr; });
    // A pseudo parent node holding the trees lets the planning treat them as children.
    TStreamObject holder;
    holder.children = trees;
    holder.className = m_root->ClassName();
    Plan plan;
    plan.node = &holder;
    plan.cls = m_root->ClassType();
    session.Prepare(plan, false);
    TComponent* container = parent ? parent : m_root;
    std::vector<TComponent*> result;
    try {
        for (const Plan& childPlan : plan.children) {
            const TStreamObject& node = *childPlan.node;
            TComponent* owner = container->GetChildOwner();
            TComponent* component = CreateComponent(childPlan.cls, owner ? owner : m_root);
            session.created.push_back(component);
            component->IncludeState(csLoading);
            component->IncludeState(csReading);
            if (!node.name.isEmpty())
                component->SetName(node.name);
            session.loaded.push_back(component);
            if (component->HasParent())
                component->SetParentComponent(container->GetChildParent());
            session.Apply(childPlan, component);
            result.push_back(component);
        }
        session.Finish();
    } catch (...) {
        session.Abandon();
        throw;
    }
    return result;
}

void TReader::CheckRootComponent(const TStreamObject& tree)
{
    if (!m_root)
        throw EReadError(QStringLiteral("No root component to read into"));
    Session session(*this, m_root);
    // Only the checking pass runs, as if the root owned nothing; apart from scratch probes no
    // component is created or changed.
    session.ignoreExisting = true;
    m_session = &session;
    const auto endSession = qScopeGuard([this] { m_session = nullptr; });
    if (!tree.name.isEmpty() && !IsValidIdent(tree.name))
        Fail(QStringLiteral("'%1' is not a valid component name").arg(tree.name), tree.line);
    Plan plan;
    plan.node = &tree;
    plan.cls = m_root->ClassType();
    session.Prepare(plan, false);
}

// ---- value calls ----

const TStreamValue& TReader::ReadValue()
{
    // Inside a list the cursor takes the next element; outside one, the defined property's single
    // value can be read only once, so a reader proc that reads two values fails.
    if (!m_lists.empty()) {
        auto& [list, index] = m_lists.back();
        if (index >= list->size())
            Fail(QStringLiteral("Unexpected end of list"), m_line);
        return (*list)[index++];
    }
    if (!m_single || m_singleUsed)
        Fail(QStringLiteral("Stream read error"), m_line);
    m_singleUsed = true;
    return *m_single;
}

TStreamValueKind TReader::NextValue()
{
    // Peeks at the next value's kind without moving the cursor.
    if (!m_lists.empty()) {
        const auto& [list, index] = m_lists.back();
        if (index >= list->size())
            Fail(QStringLiteral("Unexpected end of list"), m_line);
        return (*list)[index].kind;
    }
    if (!m_single || m_singleUsed)
        Fail(QStringLiteral("Stream read error"), m_line);
    return m_single->kind;
}

int64_t TReader::ReadInteger()
{
    const TStreamValue& value = ReadValue();
    if (!value.IsInteger())
        Fail(QStringLiteral("Invalid property value: integer expected, %1 found").arg(KindName(value)), m_line);
    return value.integer;
}

bool TReader::ReadBoolean()
{
    const TStreamValue& value = ReadValue();
    if (value.kind != TStreamValueKind::True && value.kind != TStreamValueKind::False)
        Fail(QStringLiteral("Invalid property value: boolean expected, %1 found").arg(KindName(value)), m_line);
    return value.kind == TStreamValueKind::True;
}

QString TReader::ReadString()
{
    const TStreamValue& value = ReadValue();
    if (value.kind != TStreamValueKind::String)
        Fail(QStringLiteral("Invalid property value: string expected, %1 found").arg(KindName(value)), m_line);
    return value.text;
}

long double TReader::ReadFloat()
{
    // Integers are accepted as well and converted by AsFloat.
    const TStreamValue& value = ReadValue();
    if (!value.IsInteger() && !value.IsFloat())
        Fail(QStringLiteral("Invalid property value: number expected, %1 found").arg(KindName(value)), m_line);
    return value.AsFloat();
}

QString TReader::ReadIdent()
{
    // Keyword values come back as their spelling, so a boolean, nil or Null can be read as an
    // identifier.
    const TStreamValue& value = ReadValue();
    switch (value.kind) {
    case TStreamValueKind::Ident: return value.text;
    case TStreamValueKind::False: return QStringLiteral("False");
    case TStreamValueKind::True: return QStringLiteral("True");
    case TStreamValueKind::Nil: return QStringLiteral("nil");
    case TStreamValueKind::Null: return QStringLiteral("Null");
    default: Fail(QStringLiteral("Invalid property value: identifier expected, %1 found").arg(KindName(value)), m_line);
    }
    // Fail never returns; this line only ends the function.
    return QString();
}

QByteArray TReader::ReadBinary()
{
    const TStreamValue& value = ReadValue();
    if (value.kind != TStreamValueKind::Binary)
        Fail(QStringLiteral("Invalid property value: binary data expected, %1 found").arg(KindName(value)), m_line);
    return value.binary;
}

void TReader::ReadListBegin()
{
    const TStreamValue& value = ReadValue();
    if (value.kind != TStreamValueKind::List)
        Fail(QStringLiteral("Invalid property value: list expected, %1 found").arg(KindName(value)), m_line);
    // The cursor keeps a pointer to the list inside the tree, which outlives the read, and starts
    // at element 0.
    m_lists.emplace_back(&value.list, 0);
}

bool TReader::EndOfList()
{
    // Outside a list this is false.
    return !m_lists.empty() && m_lists.back().second >= m_lists.back().first->size();
}

void TReader::ReadListEnd()
{
    if (m_lists.empty() || !EndOfList())
        Fail(QStringLiteral("End of list expected"), m_line);
    m_lists.pop_back();
}

void TReader::ReadCollection(TCollection* collection)
{
    const TStreamValue& value = ReadValue();
    if (value.kind != TStreamValueKind::Collection)
        Fail(QStringLiteral("Invalid property value: collection expected, %1 found").arg(KindName(value)), m_line);
    // Filling a collection needs the session's ApplyCollection, with its dropped properties and
    // fixups, so it works only while components are being read.
    if (!m_session)
        Fail(QStringLiteral("Collections can be read only while reading components"), m_line);
    m_session->ApplyCollection(collection, value, collection->GetNamePath());
}

bool TReader::ClaimDefined(const QString& name)
{
    // Three modes: collecting names, where every claim is refused; matching one name, where only
    // the first case-insensitive match is claimed, so a second definition of that name is ignored;
    // and otherwise refusing, as when DefineProperties runs outside a read.
    if (m_definedNames) {
        m_definedNames->append(name);
        return false;
    }
    if (!m_definedValue || m_definedFound || name.compare(m_definedName, Qt::CaseInsensitive) != 0)
        return false;
    m_definedFound = true;
    return true;
}

void TReader::DefineProperty(const QString& name, const TReaderProc& readData, const TWriterProc&, bool)
{
    if (!ClaimDefined(name) || !readData)
        return;
    // The reader may be reached again from inside readData (nested objects): keep the cursor.
    const TStreamValue* savedSingle = m_single;
    const bool savedUsed = m_singleUsed;
    auto savedLists = std::move(m_lists);
    const auto restoreCursor = qScopeGuard([&] {
        m_single = savedSingle;
        m_singleUsed = savedUsed;
        m_lists = std::move(savedLists);
    });
    // The reader proc sees only this property's value, as its single value.
    m_lists.clear();
    m_single = m_definedValue;
    m_singleUsed = false;
    readData(*this);
}

void TReader::DefineBinaryProperty(const QString& name, const TStreamProc& readData, const TStreamProc&, bool)
{
    if (!ClaimDefined(name))
        return;
    // Binary data is required before readData runs; the bytes are copied into a memory stream
    // positioned at 0.
    if (m_definedValue->kind != TStreamValueKind::Binary)
        Fail(QStringLiteral("Invalid property value: binary data expected, %1 found").arg(KindName(*m_definedValue)),
             m_line);
    if (!readData)
        return;
    TMemoryStream stream;
    stream.WriteBytes(m_definedValue->binary);
    stream.SetPosition(0);
    readData(stream);
}

void ReadComponentText(const QByteArray& text, TComponent* root)
{
    // The whole text is parsed first, so a syntax error raises before any component is touched.
    const TStreamObject tree = ParseObjectText(text);
    TReader(root).ReadRootComponent(tree);
}

void ReadComponentBinary(TStream& stream, TComponent* root)
{
    // The whole binary stream is decoded into a tree before reading, as for text.
    const TStreamObject tree = ReadObjectBinary(stream);
    TReader(root).ReadRootComponent(tree);
}

} // namespace velmora
