/*
 * Turns live components into the intermediate stream tree. WriteComponentInto records a
 * component's name and class, then its properties, then the children that GetChildren yields,
 * recursing into each child. WriteProperties walks the streamed published properties in order and
 * then lets a TPersistent add its own through DefineProperties. Those value calls land wherever
 * the writer's cursor (m_target, m_prefix, m_slot, m_slotFilled, m_lists) points. TWriterState
 * saves and restores that cursor around every nested write, so a collection or defined property
 * inside another hands the cursor back as it found it. m_depth bounds the nesting, and the free
 * functions at the end build the tree from a root and pass it to the text or binary writer.
 */
#include "host/rtl/ComponentWriter.h"

#include "host/rtl/Collection.h"
#include "host/rtl/Component.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/ObjectBinary.h"
#include "host/rtl/ObjectTextWriter.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/Stream.h"

#include <cmath>

namespace velmora {

namespace {

// The three date-like float types; their values are written with the Date value kind rather than
// as plain floats.
bool IsDateType(const TTypeInfo* type)
{
    return type == TypeInfoTDateTime() || type == TypeInfoTDate() || type == TypeInfoTTime();
}

// Lists the set bits 0 to 31 from the lowest up. Each bit is named by its enumeration name when
// the element type is an enumeration that has a name for it, else by its number: bits 0b101 of a
// type without names give "0" and "2".
QStringList SetElementNames(const TTypeInfo* type, uint32_t bits)
{
    QStringList names;
    const TSetTypeInfo* set = type->AsSet();
    const TOrdinalTypeInfo* element = set ? set->CompType() : nullptr;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(bits & (uint32_t(1) << bit)))
            continue;
        const QString name = element && element->AsEnum() ? element->AsEnum()->GetEnumName(bit) : QString();
        names.append(name.isEmpty() ? QString::number(bit) : name);
    }
    return names;
}

} // namespace

// Saves where values go, so that nested objects and collections can write
// their own properties and come back.
struct TWriterState {
    // Binds to the writer's cursor fields and copies their values. The open lists are moved out
    // and cleared, so the nested write starts outside any list and cannot append to an outer one.
    explicit TWriterState(std::vector<TStreamProperty>*& target, QString& prefix, TStreamValue*& slot, bool& filled,
                          std::vector<std::vector<TStreamValue>*>& lists)
        : m_target(target), m_prefix(prefix), m_slot(slot), m_filled(filled), m_lists(lists),
          m_savedTarget(target), m_savedPrefix(prefix), m_savedSlot(slot), m_savedFilled(filled),
          m_savedLists(std::move(lists))
    {
        lists.clear();
    }
    // Runs on normal exit and on exceptions alike, so a failing nested write still leaves the
    // cursor as the outer write had it.
    ~TWriterState()
    {
        m_target = m_savedTarget;
        m_prefix = m_savedPrefix;
        m_slot = m_savedSlot;
        m_filled = m_savedFilled;
        m_lists = std::move(m_savedLists);
    }

    // References to the writer's own fields; the saved copies below are what the destructor puts
    // back into them.
    std::vector<TStreamProperty>*& m_target;
    QString& m_prefix;
    TStreamValue*& m_slot;
    bool& m_filled;
    std::vector<std::vector<TStreamValue>*>& m_lists;
    std::vector<TStreamProperty>* m_savedTarget;
    QString m_savedPrefix;
    TStreamValue* m_savedSlot;
    bool m_savedFilled;
    std::vector<std::vector<TStreamValue>*> m_savedLists;
};

TWriter::TWriter(TComponent* root) : TFiler(root) {}
TWriter::~TWriter() = default;

// A writer without a root returns a default, empty node instead of failing.
TStreamObject TWriter::WriteRoot()
{
    TStreamObject node;
    if (m_root)
        WriteComponentInto(m_root, node);
    return node;
}

TStreamObject TWriter::WriteComponent(TComponent* component)
{
    TStreamObject node;
    WriteComponentInto(component, node);
    return node;
}

void TWriter::WriteComponentInto(TComponent* component, TStreamObject& node)
{
    // Each level adds one to m_depth; past kMaxStreamNesting the write stops with EWriteError
    // instead of recursing further.
    if (++m_depth > kMaxStreamNesting)
        throw EWriteError(QStringLiteral("Components nested too deeply to write"));
    node.kind = TStreamObjectKind::Object;
    node.name = component->Name();
    node.className = component->ClassName();
    // csWriting is set for the whole write and cleared afterwards only if this call set it. A
    // component that is already being written keeps the state from the outer write, also when an
    // exception passes through.
    const bool wasWriting = component->HasState(csWriting);
    component->IncludeState(csWriting);
    try {
        WriteProperties(component, QString(), node.properties);
        // Children are asked for with the root as the owner argument, or with the component itself
        // when there is no root. Each child is written into a fresh node that is appended before
        // the recursion.
        component->GetChildren([&](TComponent* child) {
            node.children.emplace_back();
            WriteComponentInto(child, node.children.back());
        }, m_root ? m_root : component);
    } catch (...) {
        if (!wasWriting)
            component->ExcludeState(csWriting);
        throw;
    }
    if (!wasWriting)
        component->ExcludeState(csWriting);
    --m_depth;
}

void TWriter::WriteProperties(TObject* instance, const QString& prefix, std::vector<TStreamProperty>& target)
{
    if (++m_depth > kMaxStreamNesting)
        throw EWriteError(QStringLiteral("Objects nested too deeply to write"));
    // Published properties come first, in StreamPropertyOrder. Defined properties follow, with the
    // cursor pointed at this object's list and prefix and with no single-value slot, so a value
    // call made outside DefineProperty raises.
    for (const TPropInfo* property : StreamPropertyOrder(instance->ClassType()))
        WriteProperty(instance, property, prefix, target);
    if (auto* persistent = dynamic_cast<TPersistent*>(instance)) {
        TWriterState state(m_target, m_prefix, m_slot, m_slotFilled, m_lists);
        m_target = &target;
        m_prefix = prefix;
        m_slot = nullptr;
        persistent->DefineProperties(this);
    }
    --m_depth;
}

void TWriter::WriteProperty(TObject* instance, const TPropInfo* property, const QString& prefix,
                            std::vector<TStreamProperty>& target)
{
    const TPropValueKind kind = property->ValueKind();
    // Unreadable and unstored properties are skipped. Read-only ones are skipped too, unless they
    // hold an object, because a read-only object property can still have its own properties
    // written under a dotted prefix.
    if (!property->IsReadable() || (!property->IsWritable() && kind != TPropValueKind::Object) ||
        !property->IsStored(instance))
        return;
    const TTypeInfo* type = property->PropType();
    // The prefix carries the path through nested objects, as in "Font." in front of "Name".
    const QString name = prefix + property->Name();
    TStreamValue value;
    switch (kind) {
    case TPropValueKind::Ordinal: {
        const int64_t ordinal = property->GetOrdinal(instance);
        // An ordinal is left out only when the property declares a default and matches it; without
        // a default, 0 is written too.
        if (property->HasDefault() && ordinal == property->Default())
            return;
        switch (type->Kind()) {
        case tkEnumeration:
            // Booleans become Boolean values. Other enumerations become their name, or the number
            // when the ordinal has no name.
            if (type == TypeInfoBoolean())
                value = TStreamValue::Boolean(ordinal != 0);
            else if (const QString ident = GetEnumName(type, ordinal); !ident.isEmpty())
                value = TStreamValue::Ident(ident);
            else
                value = TStreamValue::Integer(ordinal);
            break;
        case tkSet: value = TStreamValue::SetOf(SetElementNames(type, uint32_t(ordinal))); break;
        case tkChar:
        // A character becomes a one-character string built from its UTF-16 code.
        case tkWChar: value = TStreamValue::String(QString(QChar(char16_t(ordinal)))); break;
        default:
            // Other ordinals become an identifier when IntegerToIdent has one for this type and
            // value, else a plain integer.
            if (const QString ident = IntegerToIdent(type, ordinal); !ident.isEmpty())
                value = TStreamValue::Ident(ident);
            else
                value = TStreamValue::Integer(ordinal);
            break;
        }
        break;
    }
    case TPropValueKind::Int64: {
        const int64_t number = property->GetInt64(instance);
        // Int64 values are compared with the declared default when there is one, else with 0.
        if (property->HasDefault() ? number == property->Default() : number == 0)
            return;
        value = TStreamValue::Integer(number);
        break;
    }
    case TPropValueKind::Float: {
        const double number = property->GetFloat(instance);
        // Positive zero is left out, while negative zero is kept because signbit tells the two
        // apart; floats consult no declared default.
        if (number == 0 && !std::signbit(number))
            return;
        // Dates, singles and currency keep their own value kinds, and anything else is written as
        // a double. Currency is scaled by 10000 and rounded, so 1.23456 becomes 12345.6 and is
        // stored as 12346.
        const TFloatTypeInfo* floatType = type->AsFloat();
        if (IsDateType(type))
            value = TStreamValue::Float(number, TStreamValueKind::Date);
        else if (floatType && floatType->FloatType() == ftSingle)
            value = TStreamValue::Float(number, TStreamValueKind::Single);
        else if (floatType && floatType->FloatType() == ftCurr)
            value = TStreamValue::CurrencyScaled(int64_t(std::llround(number * 10000.0)));
        else
            value = TStreamValue::Float(number);
        break;
    }
    case TPropValueKind::String: {
        const QString text = property->GetString(instance);
        if (text.isEmpty())
            return;
        value = TStreamValue::String(text);
        break;
    }
    case TPropValueKind::Variant: {
        // References are followed to the final value first. An empty variant is left out, while
        // Null is written as the Null kind.
        const Variant v = property->GetVariant(instance).DerefAll();
        if (v.IsEmpty())
            return;
        // Each base type maps to the matching stream kind, and text and ordinal variants are
        // converted. Any other type raises EWriteError naming the property and its type code.
        if (v.IsNull())
            value.kind = TStreamValueKind::Null;
        else if (v.BaseType() == varBoolean)
            value = TStreamValue::Boolean(v.RawBool());
        else if (v.BaseType() == varCurrency)
            value = TStreamValue::CurrencyScaled(v.RawCurrency().scaled);
        else if (v.BaseType() == varDate)
            value = TStreamValue::Float(v.RawDouble(), TStreamValueKind::Date);
        else if (v.BaseType() == varSingle)
            value = TStreamValue::Float(v.RawSingle(), TStreamValueKind::Single);
        else if (v.BaseType() == varDouble)
            value = TStreamValue::Float(v.RawDouble());
        else if (v.IsText())
            value = TStreamValue::String(v.ToString());
        else if (v.IsOrdinal())
            value = TStreamValue::Integer(v.ToInt64());
        else
            throw EWriteError(QStringLiteral("Cannot write property %1: unsupported variant type %2")
                                  .arg(name).arg(v.Type()));
        break;
    }
    case TPropValueKind::Object:
        // A false return covers two cases: nothing is written, or the object's properties were
        // already added to target directly.
        if (!ObjectValue(instance, property, prefix, target, value))
            return;
        break;
    case TPropValueKind::Method: {
        const TMethod method = property->GetMethod(instance);
        // Event properties are written only when the method is assigned and OnFindMethodName is
        // set and returns a non-empty handler name.
        if (!method.IsAssigned() || !OnFindMethodName)
            return;
        const QString handler = OnFindMethodName(instance, property, method);
        if (handler.isEmpty())
            return;
        value = TStreamValue::Ident(handler);
        break;
    }
    }
    target.push_back(TStreamProperty{name, std::move(value), 0});
}

// Components become references by name, only through writable properties and only when a name is
// found. Collections are written into value through a temporarily redirected slot. Other
// persistent objects have their properties appended straight to target under a "Prop." prefix, so
// the result is false and the property itself gets no entry.
bool TWriter::ObjectValue(TObject* instance, const TPropInfo* property, const QString& prefix,
                          std::vector<TStreamProperty>& target, TStreamValue& value)
{
    TObject* object = property->GetObject(instance);
    if (!object)
        return false;
    if (auto* component = dynamic_cast<TComponent*>(object)) {
        if (!property->IsWritable())
            return false;
        const QString reference = ComponentReference(component);
        if (reference.isEmpty())
            return false;
        value = TStreamValue::Ident(reference);
        return true;
    }
    if (auto* collection = dynamic_cast<TCollection*>(object)) {
        TWriterState state(m_target, m_prefix, m_slot, m_slotFilled, m_lists);
        m_slot = &value;
        m_slotFilled = false;
        WriteCollection(collection);
        return true;
    }
    if (dynamic_cast<TPersistent*>(object))
        WriteProperties(object, prefix + property->Name() + u'.', target);
    return false;
}

// An empty result means the component has no name and cannot be referred to. Components of the
// root, unowned ones and those whose owner has no name are named bare; others are qualified as
// OwnerName.Name.
QString TWriter::ComponentReference(TComponent* component) const
{
    if (component->Name().isEmpty())
        return QString();
    if (component == m_root || component->Owner() == m_root || !component->Owner() ||
        component->Owner()->Name().isEmpty())
        return component->Name();
    return component->Owner()->Name() + u'.' + component->Name();
}

void TWriter::WriteValue(const TStreamValue& value)
{
    // The innermost open list takes the value. Otherwise the single slot must exist and still be
    // empty, so a defined property gets exactly one value outside lists.
    if (!m_lists.empty()) {
        m_lists.back()->push_back(value);
        return;
    }
    if (!m_slot || m_slotFilled)
        throw EWriteError(QStringLiteral("A property can hold only one value outside a list"));
    *m_slot = value;
    m_slotFilled = true;
}

void TWriter::WriteInteger(int64_t value) { WriteValue(TStreamValue::Integer(value)); }
void TWriter::WriteBoolean(bool value) { WriteValue(TStreamValue::Boolean(value)); }
void TWriter::WriteString(const QString& value) { WriteValue(TStreamValue::String(value)); }
void TWriter::WriteFloat(long double value) { WriteValue(TStreamValue::Float(value)); }
void TWriter::WriteSingle(float value) { WriteValue(TStreamValue::Float(value, TStreamValueKind::Single)); }
void TWriter::WriteCurrency(int64_t scaled) { WriteValue(TStreamValue::CurrencyScaled(scaled)); }
void TWriter::WriteDate(double value) { WriteValue(TStreamValue::Float(value, TStreamValueKind::Date)); }
void TWriter::WriteBinary(const QByteArray& data) { WriteValue(TStreamValue::Bytes(data)); }

void TWriter::WriteIdent(const QString& ident)
{
    if (ident.isEmpty())
        throw EWriteError(QStringLiteral("An identifier cannot be empty"));
    WriteValue(TStreamValue::Ident(ident));
}

void TWriter::WriteListBegin()
{
    // A nested list is appended to the enclosing list and pointed into. A top-level list goes
    // through WriteValue into the slot, which raises when the slot is missing or already full.
    std::vector<TStreamValue>* list = nullptr;
    if (!m_lists.empty()) {
        m_lists.back()->push_back(TStreamValue::MakeList());
        list = &m_lists.back()->back().list;
    } else {
        WriteValue(TStreamValue::MakeList());
        list = &m_slot->list;
    }
    // Open lists beyond kMaxStreamNesting stop the write with EWriteError.
    if (m_lists.size() >= size_t(kMaxStreamNesting))
        throw EWriteError(QStringLiteral("Lists nested too deeply to write"));
    m_lists.push_back(list);
}

void TWriter::WriteListEnd()
{
    if (m_lists.empty())
        throw EWriteError(QStringLiteral("WriteListEnd without WriteListBegin"));
    m_lists.pop_back();
}

void TWriter::WriteCollection(TCollection* collection)
{
    // Each item is written as its own property list, defined properties included. The whole
    // collection then goes out as one value, into the current list or slot.
    TStreamValue value = TStreamValue::MakeCollection();
    for (int i = 0; i < collection->Count(); ++i) {
        TStreamCollectionItem item;
        WriteProperties(collection->Items(i), QString(), item.properties);
        value.items.push_back(std::move(item));
    }
    WriteValue(value);
}

void TWriter::DefineProperty(const QString& name, const TReaderProc&, const TWriterProc& writeData, bool hasData)
{
    // Nothing is written when hasData is false, when there is no writer callback, or when there is
    // no current property list.
    if (!hasData || !writeData || !m_target)
        return;
    TStreamProperty property{m_prefix + name, TStreamValue{}, 0};
    // The target is captured before writeData runs, and the entry is pushed only after the state
    // guard has restored the cursor.
    std::vector<TStreamProperty>* target = m_target;
    {
        TWriterState state(m_target, m_prefix, m_slot, m_slotFilled, m_lists);
        m_slot = &property.value;
        m_slotFilled = false;
        // writeData must write exactly one value and close every list it opened. A list left open
        // raises EWriteError, and a callback that wrote nothing drops the property.
        writeData(*this);
        if (!m_lists.empty())
            throw EWriteError(QStringLiteral("Property %1 leaves a list open").arg(property.name));
        if (!m_slotFilled)
            return;
    }
    target->push_back(std::move(property));
}

void TWriter::DefineBinaryProperty(const QString& name, const TStreamProc&, const TStreamProc& writeData,
                                   bool hasData)
{
    if (!hasData || !writeData || !m_target)
        return;
    // The callback writes into a memory stream, whose whole contents become one binary value under
    // the prefixed name.
    TMemoryStream data;
    writeData(data);
    m_target->push_back(TStreamProperty{m_prefix + name, TStreamValue::Bytes(data.Bytes()), 0});
}

TStreamObject ComponentToTree(TComponent* root)
{
    // The writer built here has no OnFindMethodName, so event properties are left out of this
    // tree.
    return TWriter(root).WriteRoot();
}

QByteArray ComponentToText(TComponent* root)
{
    return WriteObjectText(ComponentToTree(root));
}

void WriteComponentBinary(TComponent* root, TStream& stream)
{
    WriteObjectBinary(ComponentToTree(root), stream);
}

} // namespace velmora
