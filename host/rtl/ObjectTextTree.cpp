/*
 * Builds and compares the values and objects of the intermediate stream tree. Each builder starts
 * from a default value, sets the kind and fills only the one field that kind reads, so every other
 * field keeps its default. Integer also narrows the kind to the smallest signed width that holds
 * the number. Equality checks the kind first and then compares only the field that kind uses.
 * Objects compare positions only when both have one, and source line numbers never take part in
 * equality.
 */
#include "host/rtl/ObjectTextTree.h"

#include <utility>

namespace velmora {

long double TStreamValue::AsFloat() const
{
    // Currency stores the amount times 10 000, so a scaled 12345 gives 1.2345. Any non-numeric
    // kind falls through to real, which only Extended, Single and Date set.
    if (IsInteger())
        return static_cast<long double>(integer);
    if (kind == TStreamValueKind::Currency)
        return static_cast<long double>(integer) / 10000.0L;
    return real;
}

namespace {

TStreamValue OfKind(TStreamValueKind kind)
{
    TStreamValue v;
    v.kind = kind;
    return v;
}

// A value of the kind with the one field that kind uses set.
template <typename Field, typename Value>
TStreamValue OfKind(TStreamValueKind kind, Field TStreamValue::*field, Value&& value)
{
    // The member pointer picks the field. For example, Integer passes &TStreamValue::integer, so
    // text, list and the other fields stay empty and default-equal.
    TStreamValue v = OfKind(kind);
    v.*field = std::forward<Value>(value);
    return v;
}

// Ranges are tried from narrowest to widest: 100 gives Int8, 200 gives Int16, 40000 gives Int32
// and 3000000000 gives Int64.
TStreamValueKind SmallestIntegerKind(int64_t value)
{
    if (value >= INT8_MIN && value <= INT8_MAX)
        return TStreamValueKind::Int8;
    if (value >= INT16_MIN && value <= INT16_MAX)
        return TStreamValueKind::Int16;
    if (value >= INT32_MIN && value <= INT32_MAX)
        return TStreamValueKind::Int32;
    return TStreamValueKind::Int64;
}

} // namespace

TStreamValue TStreamValue::Integer(int64_t value)
{
    return OfKind(SmallestIntegerKind(value), &TStreamValue::integer, value);
}

TStreamValue TStreamValue::Float(long double value, TStreamValueKind kind)
{
    return OfKind(kind, &TStreamValue::real, value);
}

TStreamValue TStreamValue::CurrencyScaled(int64_t scaled)
{
    return OfKind(TStreamValueKind::Currency, &TStreamValue::integer, scaled);
}

TStreamValue TStreamValue::String(const QString& text)
{
    return OfKind(TStreamValueKind::String, &TStreamValue::text, text);
}

TStreamValue TStreamValue::Ident(const QString& name)
{
    return OfKind(TStreamValueKind::Ident, &TStreamValue::text, name);
}

TStreamValue TStreamValue::Boolean(bool value)
{
    // Booleans carry no payload; the kind alone is the value.
    return OfKind(value ? TStreamValueKind::True : TStreamValueKind::False);
}

TStreamValue TStreamValue::Bytes(const QByteArray& data)
{
    return OfKind(TStreamValueKind::Binary, &TStreamValue::binary, data);
}

TStreamValue TStreamValue::SetOf(const QStringList& names)
{
    return OfKind(TStreamValueKind::Set, &TStreamValue::elements, names);
}

TStreamValue TStreamValue::MakeList()
{
    return OfKind(TStreamValueKind::List);
}

TStreamValue TStreamValue::MakeCollection()
{
    return OfKind(TStreamValueKind::Collection);
}

TStreamValue TStreamValue::MakeList(std::vector<TStreamValue> items)
{
    return OfKind(TStreamValueKind::List, &TStreamValue::list, std::move(items));
}

TStreamValue TStreamValue::MakeCollection(std::vector<TStreamCollectionItem> items)
{
    return OfKind(TStreamValueKind::Collection, &TStreamValue::items, std::move(items));
}

bool operator==(const TStreamValue& a, const TStreamValue& b)
{
    // Different kinds never compare equal, so Integer(5) and Float(5) differ even though their
    // AsFloat results agree.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case TStreamValueKind::List: return a.list == b.list;
    case TStreamValueKind::Int8:
    case TStreamValueKind::Int16:
    case TStreamValueKind::Int32:
    case TStreamValueKind::Int64:
    case TStreamValueKind::Currency: return a.integer == b.integer;
    case TStreamValueKind::Extended:
    case TStreamValueKind::Single:
    case TStreamValueKind::Date:
        // Bitwise-equal NaNs count as equal so that a tree equals its copy.
        return a.real == b.real || (a.real != a.real && b.real != b.real);
    case TStreamValueKind::String:
    case TStreamValueKind::Ident: return a.text == b.text;
    case TStreamValueKind::False:
    case TStreamValueKind::True:
    case TStreamValueKind::Nil:
    // These kinds have no payload, so matching kinds are enough.
    case TStreamValueKind::Null: return true;
    case TStreamValueKind::Binary: return a.binary == b.binary;
    case TStreamValueKind::Set: return a.elements == b.elements;
    case TStreamValueKind::Collection: return a.items == b.items;
    }
    return false;
}

bool IsStreamIdent(QStringView text, bool dotted)
{
    // atStart marks the first character of a segment, and with dotted each '.' opens a new
    // segment. Ending while atStart is still true rejects the empty text and a trailing dot. A
    // doubled or leading dot fails the start check: "a..b" and ".a" both give false.
    bool atStart = true;
    for (const QChar c : text) {
        if (atStart) {
            // An ASCII character may start a segment only if it is a letter or '_'. A non-ASCII
            // letter or number may also start one.
            if (!(c == u'_' || (c.unicode() < 128 ? c.isLetter() : c.isLetterOrNumber())))
                return false;
            atStart = false;
        } else if (c == u'.' && dotted) {
            atStart = true;
        } else if (!(c == u'_' || c.isLetterOrNumber())) {
            return false;
        }
    }
    return !atStart;
}

const TStreamProperty* TStreamObject::FindProperty(const QString& name) const
{
    // Names match without regard to case, and the first match in stream order wins. The returned
    // pointer points into properties and stays valid only while that vector is unchanged.
    for (const TStreamProperty& property : properties)
        if (property.name.compare(name, Qt::CaseInsensitive) == 0)
            return &property;
    return nullptr;
}

bool operator==(const TStreamObject& a, const TStreamObject& b)
{
    // Position takes part only when hasPosition is set. Line is ignored, so a reparsed tree equals
    // the tree it was written from.
    return a.kind == b.kind && a.name == b.name && a.className == b.className && a.hasPosition == b.hasPosition &&
           (!a.hasPosition || a.position == b.position) && a.properties == b.properties && a.children == b.children;
}

} // namespace velmora
