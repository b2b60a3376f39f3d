#include "engine/Labels.h"

#include <algorithm>

namespace velmora {

namespace {

constexpr uint64_t HashSeed = 14695981039346656037ull; // FNV-1a
constexpr uint64_t HashPrime = 1099511628211ull;
constexpr size_t InitialSlots = 64;

uint64_t HashStep(uint64_t hash, char16_t c)
{
    return (hash ^ c) * HashPrime;
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

} // namespace

// Labels compare without regard to case. Nearly all names are ASCII, whose
// upper case needs no Unicode tables; the others compare by their full upper case.
TLabelList::Key TLabelList::MakeKey(QStringView name)
{
    Key key;
    key.Name = name;
    uint64_t hash = HashSeed;
    for (const QChar c : name) {
        if (c.unicode() >= 128) {
            key.Ascii = false;
            break;
        }
        hash = HashStep(hash, AsciiUpper(c.unicode()));
    }
    if (!key.Ascii) {
        key.Foreign = name.toString().toUpper();
        hash = HashSeed;
        for (const QChar c : key.Foreign)
            hash = HashStep(hash, c.unicode());
    }
    key.Hash = hash;
    return key;
}

bool TLabelList::Matches(const Slot& slot, const Key& key) const
{
    if (slot.Hash != key.Hash)
        return false;
    if (slot.ForeignKey < 0 && key.Ascii) {
        const QString& name = slot.Label->Name;
        if (name.size() != key.Name.size())
            return false;
        const char16_t* a = reinterpret_cast<const char16_t*>(name.constData());
        const char16_t* b = reinterpret_cast<const char16_t*>(key.Name.data());
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
                return false;
        }
        return true;
    }
    // An upper case of non-ASCII text may well be ASCII: compare the keys themselves.
    const QString stored =
        slot.ForeignKey >= 0 ? m_foreignKeys[size_t(slot.ForeignKey)] : slot.Label->Name.toUpper();
    const QString probe = key.Ascii ? key.Name.toString().toUpper() : key.Foreign;
    return stored == probe;
}

size_t TLabelList::Probe(const Key& key) const
{
    const size_t mask = m_slots.size() - 1;
    size_t at = size_t(key.Hash ^ (key.Hash >> 29)) & mask;
    while (m_slots[at].Label && !Matches(m_slots[at], key))
        at = (at + 1) & mask;
    return at;
}

void TLabelList::Grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? InitialSlots : old.size() * 2, Slot{});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (!slot.Label)
            continue;
        size_t at = size_t(slot.Hash ^ (slot.Hash >> 29)) & mask;
        while (m_slots[at].Label)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

TLabelSpec* TLabelList::Find(const QString& name) const
{
    if (m_slots.empty())
        return nullptr;
    return m_slots[Probe(MakeKey(name))].Label;
}

TLabelSpec& TLabelList::FindOrAdd(const QString& name)
{
    if ((m_labels.size() + 1) * 2 > m_slots.size())
        Grow();
    Key key = MakeKey(name);
    Slot& slot = m_slots[Probe(key)];
    if (slot.Label)
        return *slot.Label;
    const size_t index = m_labels.size();
    if (index % LabelsPerChunk == 0)
        m_storage.push_back(std::make_unique<TLabelSpec[]>(LabelsPerChunk));
    TLabelSpec* label = &m_storage.back()[index % LabelsPerChunk];
    // A copy of its own: a caller may build names in one buffer, which must
    // not end up shared with the label.
    label->Name = QString(name.constData(), name.size());
    m_labels.push_back(label);
    slot.Label = label;
    slot.Hash = key.Hash;
    if (!key.Ascii) {
        slot.ForeignKey = int(m_foreignKeys.size());
        m_foreignKeys.push_back(std::move(key.Foreign));
    }
    return *label;
}

void TLabelList::Clear()
{
    // The next compile of the script makes about as many labels: keep the table's size.
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_labels.clear();
    m_storage.clear();
    m_foreignKeys.clear();
}

} // namespace velmora
