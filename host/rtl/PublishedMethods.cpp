/*
 * Keeps a process-wide table from each class to the methods it publishes, and answers lookups by
 * name or by code. Each lookup walks from the given class up through ClassParent. It asks every
 * class for its property list first, so that Publish has registered that class's entries. The
 * first match in the most derived class wins.
 */
#include "host/rtl/PublishedMethods.h"

#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

struct PublishedMethod {
    QString name;
    const TMethodCode* code;
};

// The methods each class publishes itself, in registration order.
std::unordered_map<TClass, std::vector<PublishedMethod>>& MethodTable()
{
    static std::unordered_map<TClass, std::vector<PublishedMethod>> table;
    return table;
}

// Registration happens in Publish(), which runs lazily: asking for the
// property list publishes the class and its ancestors first.
const std::vector<PublishedMethod>* OwnMethods(TClass cls)
{
    (void)cls->PropList();
    // The table lookup must come after PropList, because publishing can add this class's entries.
    const auto& table = MethodTable();
    const auto found = table.find(cls);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

void detail::AddPublishedMethod(TClass cls, const QString& name, const TMethodCode* code)
{
    // operator[] creates an empty list the first time a class registers. A name already present,
    // compared without case, is overwritten in place: it keeps its position and takes the new
    // spelling and code.
    std::vector<PublishedMethod>& methods = MethodTable()[cls];
    for (PublishedMethod& method : methods) {
        if (method.name.compare(name, Qt::CaseInsensitive) == 0) {
            method = {name, code};
            return;
        }
    }
    methods.push_back({name, code});
}

const TMethodCode* MethodAddress(TClass cls, QStringView name)
{
    // An empty name returns nullptr before any class is asked to publish.
    if (name.isEmpty())
        return nullptr;
    for (; cls; cls = cls->ClassParent()) {
        if (const auto* methods = OwnMethods(cls)) {
            for (const PublishedMethod& method : *methods) {
                if (QStringView(method.name).compare(name, Qt::CaseInsensitive) == 0)
                    return method.code;
            }
        }
    }
    return nullptr;
}

QString MethodName(TClass cls, const TMethodCode* code)
{
    if (!code)
        return {};
    for (; cls; cls = cls->ClassParent()) {
        if (const auto* methods = OwnMethods(cls)) {
            for (const PublishedMethod& method : *methods) {
                // Codes compare by pointer. When one code is published under several names, the
                // name registered first in the most derived class is returned.
                if (method.code == code)
                    return method.name;
            }
        }
    }
    return {};
}

} // namespace velmora
