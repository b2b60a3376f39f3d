#pragma once
// Code labels of a script under compilation. A label designates the instruction
// appended right after its definition; jumps appended before the definition
// wait in its fixup list and receive the target when the label is defined.

#include "engine/SimplifiedCode.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

struct TLabelFixup {
    int Index = 0;                     // position of the waiting instruction
    TSimplifiedCode* Record = nullptr; // the instruction whose IntArg awaits the label
};

struct TLabelSpec {
    QString Name;
    int Index = -1; // -1 while undefined; else the index of the instruction before the target
    // A label defined before the first instruction also has index -1, so definition is kept apart.
    bool Defined = false;
    std::vector<TLabelFixup> Fixups;
};

// Labels in insertion order with a case-insensitive index by name.
class TLabelList {
public:
    TLabelSpec* Find(const QString& name) const;
    TLabelSpec& FindOrAdd(const QString& name);
    void Clear();
    int Count() const noexcept { return int(m_labels.size()); }
    TLabelSpec& At(int i) const { return *m_labels[size_t(i)]; }

private:
    // The index is an open-addressed table of the labels by the hash of their
    // upper-case names. A compile makes thousands of labels: looking one up
    // builds no key text unless the name has non-ASCII characters.
    struct Slot {
        TLabelSpec* Label = nullptr;
        uint64_t Hash = 0;
        int ForeignKey = -1; // the upper-case name in m_foreignKeys, or -1 for an ASCII name
    };
    struct Key {
        QStringView Name;
        QString Foreign; // the upper-case name when the name has non-ASCII characters
        uint64_t Hash = 0;
        bool Ascii = true;
    };
    static Key MakeKey(QStringView name);
    bool Matches(const Slot& slot, const Key& key) const;
    // The slot holding the label of the key, or the empty slot where it belongs.
    size_t Probe(const Key& key) const;
    void Grow();

    static constexpr size_t LabelsPerChunk = 64;
    std::vector<TLabelSpec*> m_labels;                    // in insertion order
    std::vector<std::unique_ptr<TLabelSpec[]>> m_storage; // the labels, a chunk at a time
    std::vector<Slot> m_slots; // a power of two in size, at most half full
    std::vector<QString> m_foreignKeys;
};

} // namespace velmora
