#include "host/rtl/ObjectTextTree.h"

namespace velmora {

long double TStreamValue::AsFloat() const
{
    if (IsInteger())
        return static_cast<long double>(integer);
    if (kind == TStreamValueKind::Currency)
        return static_cast<long double>(integer) / 10000.0L;
    return real;
}

TStreamValue TStreamValue::Integer(int64_t value)
{
    TStreamValue v;
    if (value >= INT8_MIN && value <= INT8_MAX)
        v.kind = TStreamValueKind::Int8;
    else if (value >= INT16_MIN && value <= INT16_MAX)
        v.kind = TStreamValueKind::Int16;
    else if (value >= INT32_MIN && value <= INT32_MAX)
        v.kind = TStreamValueKind::Int32;
    else
        v.kind = TStreamValueKind::Int64;
    v.integer = value;
    return v;
}

TStreamValue TStreamValue::Float(long double value, TStreamValueKind kind)
{
    TStreamValue v;
    v.kind = kind;
    v.real = value;
    return v;
}

TStreamValue TStreamValue::CurrencyScaled(int64_t scaled)
{
    TStreamValue v;
    v.kind = TStreamValueKind::Currency;
    v.integer = scaled;
    return v;
}

TStreamValue TStreamValue::String(const QString& text)
{
    TStreamValue v;
    v.kind = TStreamValueKind::String;
    v.text = text;
    return v;
}

TStreamValue TStreamValue::Ident(const QString& name)
{
    TStreamValue v;
    v.kind = TStreamValueKind::Ident;
    v.text = name;
    return v;
}

TStreamValue TStreamValue::Boolean(bool value)
{
    TStreamValue v;
    v.kind = value ? TStreamValueKind::True : TStreamValueKind::False;
    return v;
}

TStreamValue TStreamValue::Bytes(const QByteArray& data)
{
    TStreamValue v;
    v.kind = TStreamValueKind::Binary;
    v.binary = data;
    return v;
}

TStreamValue TStreamValue::SetOf(const QStringList& names)
{
    TStreamValue v;
    v.kind = TStreamValueKind::Set;
    v.elements = names;
    return v;
}

TStreamValue TStreamValue::MakeList()
{
    TStreamValue v;
    v.kind = TStreamValueKind::List;
    return v;
}

TStreamValue TStreamValue::MakeCollection()
{
    TStreamValue v;
    v.kind = TStreamValueKind::Collection;
    return v;
}

TStreamValue TStreamValue::MakeList(std::vector<TStreamValue> items)
{
    TStreamValue v;
    v.kind = TStreamValueKind::List;
    v.list = std::move(items);
    return v;
}

TStreamValue TStreamValue::MakeCollection(std::vector<TStreamCollectionItem> items)
{
    TStreamValue v;
    v.kind = TStreamValueKind::Collection;
    v.items = std::move(items);
    return v;
}

bool operator==(const TStreamValue& a, const TStreamValue& b)
{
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
    case TStreamValueKind::Null: return true;
    case TStreamValueKind::Binary: return a.binary == b.binary;
    case TStreamValueKind::Set: return a.elements == b.elements;
    case TStreamValueKind::Collection: return a.items == b.items;
    }
    return false;
}

bool IsStreamIdent(QStringView text, bool dotted)
{
    bool atStart = true;
    for (const QChar c : text) {
        if (atStart) {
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
    for (const TStreamProperty& property : properties)
        if (property.name.compare(name, Qt::CaseInsensitive) == 0)
            return &property;
    return nullptr;
}

bool operator==(const TStreamObject& a, const TStreamObject& b)
{
    return a.kind == b.kind && a.name == b.name && a.className == b.className && a.hasPosition == b.hasPosition &&
           (!a.hasPosition || a.position == b.position) && a.properties == b.properties && a.children == b.children;
}

} // namespace velmora
