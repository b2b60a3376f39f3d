/*
 * Implements the streaming helpers that the reader and the writer share: the cached order in which
 * published properties are streamed, the list property "Strings" for string lists, and a registry
 * that maps integer values of a type to identifiers and back. StreamPropertyOrder keeps one cache
 * entry per class and rebuilds it whenever the class's property count changes. The identifier
 * registry is a function-local static map keyed by type info; RegisterIntegerConsts fills it, and
 * IntegerToIdent and IdentToInteger read it.
 */
#include "host/rtl/ComponentFiler.h"

#include "host/rtl/ComponentReader.h"
#include "host/rtl/ComponentWriter.h"
#include "host/rtl/RttiProperty.h"
#include "host/rtl/StringList.h"

#include <QHash>
#include <unordered_map>

namespace velmora {

TFiler::~TFiler() = default;

const std::vector<const TPropInfo*>& StreamPropertyOrder(const TMetaClass* cls)
{
    struct Entry {
        // size_t(-1) never equals a real property count, so a new entry is always built the first
        // time it is used.
        size_t propCount = size_t(-1);
        std::vector<const TPropInfo*> order;
    };
    static std::unordered_map<const TMetaClass*, Entry> cache;
    Entry& entry = cache[cls];
    // Properties can still be published after the first use; the count tells.
    const size_t count = cls->PropList().size();
    if (entry.propCount == count)
        return entry.order;
    std::vector<const TMetaClass*> chain;
    for (const TMetaClass* c = cls; c; c = c->ClassParent())
        chain.push_back(c);
    entry.order.clear();
    QHash<QString, size_t> positions;
    // Walks from the base class down. A name already placed, compared in lower case, is
    // overwritten in its old slot: if A publishes X and Y and B publishes x again and adds Z, the
    // order for B is B's x, A's Y, Z.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const TPropInfo* property : (*it)->OwnProps()) {
            const QString key = property->Name().toLower();
            if (auto found = positions.constFind(key); found != positions.constEnd()) {
                entry.order[*found] = property;
            } else {
                positions.insert(key, entry.order.size());
                entry.order.push_back(property);
            }
        }
    }
    entry.propCount = count;
    return entry.order;
}

void DefineStringsProperty(TStrings& strings, TFiler* filer)
{
    // The property is written only when there are lines; reading it replaces every line.
    filer->DefineProperty(
        QStringLiteral("Strings"),
        [&strings](TReader& reader) {
            // The batch brackets the reload, and the catch ends it on failure as well, so an error
            // half-way through leaves the lines read so far with the update count balanced.
            strings.BeginUpdate();
            try {
                strings.Clear();
                reader.ReadListBegin();
                while (!reader.EndOfList())
                    strings.Add(reader.ReadString());
                reader.ReadListEnd();
            } catch (...) {
                strings.EndUpdate();
                throw;
            }
            strings.EndUpdate();
        },
        [&strings](TWriter& writer) {
            writer.WriteListBegin();
            for (int i = 0; i < strings.Count(); ++i)
                writer.WriteString(strings.Get(i));
            writer.WriteListEnd();
        },
        strings.Count() > 0);
}

namespace {

struct IntegerConsts {
    QHash<int64_t, QString> toIdent;
    QHash<QString, int64_t> fromIdent; // lower-case keys
};

std::unordered_map<const TTypeInfo*, IntegerConsts>& IntegerConstRegistry()
{
    static std::unordered_map<const TTypeInfo*, IntegerConsts> registry;
    return registry;
}

} // namespace

void RegisterIntegerConsts(const TTypeInfo* type, std::vector<std::pair<int64_t, QString>> constants)
{
    // operator[] creates an empty entry the first time a type is registered.
    IntegerConsts& consts = IntegerConstRegistry()[type];
    for (const auto& [value, ident] : constants) {
        // When a value has several identifiers, the first one registered is written; every
        // identifier is accepted when read, and a later registration of the same identifier in
        // another case maps it to the later value.
        if (!consts.toIdent.contains(value))
            consts.toIdent.insert(value, ident);
        consts.fromIdent.insert(ident.toLower(), value);
    }
}

QString IntegerToIdent(const TTypeInfo* type, int64_t value)
{
    const auto& registry = IntegerConstRegistry();
    const auto found = registry.find(type);
    // An unknown type and an unknown value both give an empty string.
    return found == registry.end() ? QString() : found->second.toIdent.value(value);
}

bool IdentToInteger(const TTypeInfo* type, const QString& ident, int64_t& value)
{
    const auto& registry = IntegerConstRegistry();
    const auto found = registry.find(type);
    if (found == registry.end())
        return false;
    const auto it = found->second.fromIdent.constFind(ident.toLower());
    if (it == found->second.fromIdent.constEnd())
        return false;
    value = *it;
    return true;
}

} // namespace velmora
