#pragma once
// The intermediate tree of a component stream: what the text form and our
// binary form both hold, parsed completely before anything is applied to live
// components. An object has a kind (object, inherited, inline), an optional
// name, a class name, an optional child position, its properties in stream
// order and its child objects.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace velmora {

enum class TStreamValueKind : uint8_t {
    List,       // ( item item … )
    Int8,
    Int16,
    Int32,
    Int64,
    Extended,   // fixed notation in text
    Single,     // suffix "s"
    Currency,   // suffix "c", 64-bit integer scaled by 10 000
    Date,       // suffix "d"
    String,
    Ident,      // enumeration names and component references
    False,
    True,
    Nil,
    Null,
    Binary,     // { hex }
    Set,        // [ a, b ]
    Collection, // < item … end >
};

struct TStreamProperty;
struct TStreamCollectionItem;

struct TStreamValue {
    TStreamValueKind kind = TStreamValueKind::Nil;
    int64_t integer = 0;         // integers; Currency holds the scaled value
    long double real = 0;        // Extended, Single, Date
    QString text;                // String and Ident
    QByteArray binary;           // Binary
    QStringList elements;        // Set
    std::vector<TStreamValue> list;             // List
    std::vector<TStreamCollectionItem> items;   // Collection

    bool IsInteger() const
    {
        return kind == TStreamValueKind::Int8 || kind == TStreamValueKind::Int16 ||
               kind == TStreamValueKind::Int32 || kind == TStreamValueKind::Int64;
    }
    bool IsFloat() const
    {
        return kind == TStreamValueKind::Extended || kind == TStreamValueKind::Single ||
               kind == TStreamValueKind::Currency || kind == TStreamValueKind::Date;
    }
    // The float value of any numeric kind (Currency unscaled).
    long double AsFloat() const;

    // Builders that pick the kind: Integer takes the smallest integer kind.
    static TStreamValue Integer(int64_t value);
    static TStreamValue Float(long double value, TStreamValueKind kind = TStreamValueKind::Extended);
    static TStreamValue CurrencyScaled(int64_t scaled);
    static TStreamValue String(const QString& text);
    static TStreamValue Ident(const QString& name);
    static TStreamValue Boolean(bool value);
    static TStreamValue Bytes(const QByteArray& data);
    static TStreamValue SetOf(const QStringList& names);
    static TStreamValue MakeList();
    static TStreamValue MakeList(std::vector<TStreamValue> items);
    static TStreamValue MakeCollection();
    static TStreamValue MakeCollection(std::vector<TStreamCollectionItem> items);

    friend bool operator==(const TStreamValue& a, const TStreamValue& b);
};

// Name is dotted for sub-properties (Font.Name). Line is the text line the
// property started on, 0 when the tree came from somewhere without lines.
struct TStreamProperty {
    QString name;
    TStreamValue value;
    int line = 0;
    friend bool operator==(const TStreamProperty& a, const TStreamProperty& b)
    {
        return a.name == b.name && a.value == b.value;
    }
};

struct TStreamCollectionItem {
    bool hasOrder = false;
    int64_t order = 0;
    std::vector<TStreamProperty> properties;
    int line = 0;
    friend bool operator==(const TStreamCollectionItem& a, const TStreamCollectionItem& b)
    {
        return a.hasOrder == b.hasOrder && (!a.hasOrder || a.order == b.order) && a.properties == b.properties;
    }
};

enum class TStreamObjectKind : uint8_t { Object, Inherited, Inline };

struct TStreamObject {
    TStreamObjectKind kind = TStreamObjectKind::Object;
    QString name;       // empty for a component without name
    QString className;
    bool hasPosition = false;
    int64_t position = 0;
    std::vector<TStreamProperty> properties;
    std::vector<TStreamObject> children;
    int line = 0;

    const TStreamProperty* FindProperty(const QString& name) const; // without regard to case
    friend bool operator==(const TStreamObject& a, const TStreamObject& b);
};

// True when text is an identifier as the text form spells them (a letter or
// '_', then letters, digits or '_'); with dotted, several joined by dots.
bool IsStreamIdent(QStringView text, bool dotted);

// Nesting of objects, lists and collections is bounded so that hostile input
// cannot exhaust the native stack.
constexpr int kMaxStreamNesting = 256;

} // namespace velmora
