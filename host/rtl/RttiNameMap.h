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
            char16_t u = c.unicode();
            // Names are nearly always ASCII: fold those without the Unicode tables.
            if (u < 128)
                u = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
            else
                u = c.toCaseFolded().unicode();
            hash ^= u;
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
