#pragma once
// Code labels of a script under compilation. A label designates the instruction
// appended right after its definition; jumps appended before the definition
// wait in its fixup list and receive the target when the label is defined.

#include "engine/SimplifiedCode.h"

#include <QHash>
#include <QString>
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
    std::vector<std::unique_ptr<TLabelSpec>> m_labels;
    QHash<QString, TLabelSpec*> m_byName; // upper-cased name
};

} // namespace velmora
