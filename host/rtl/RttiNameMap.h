#pragma once
// Hashing and comparison of names without regard to case, for the lookup
// tables of classes, properties and enumeration values. Lookups take a
// QStringView and allocate nothing.

#include <QChar>
#include <QStringView>
#include <cstddef>

namespace velmora::detail {

struct CaseInsensitiveHash {
    size_t operator()(QStringView text) const noexcept
    {
        size_t hash = 1469598103934665603ull;
        for (QChar c : text) {
            hash ^= c.toCaseFolded().unicode();
            hash *= 1099511628211ull;
        }
        return hash;
    }
};

struct CaseInsensitiveEqual {
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
    }
};

} // namespace velmora::detail
