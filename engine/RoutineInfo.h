#pragma once
// TluRoutineInfo: a routine of a script with its arguments and locals, and
// the collection of them. The machine uses the name, the entry instruction,
// the argument count and the local count.

#include "engine/VariableInfo.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velmora {

struct TSimplifiedCode;

enum TluRoutineVisibility : uint8_t { rvPublic, rvPrivate };

class TluRoutineInfo {
public:
    explicit TluRoutineInfo(const QString& name = QString()) : Name(name), Variables(this) {}
    TluRoutineInfo(const TluRoutineInfo&) = delete;
    TluRoutineInfo& operator=(const TluRoutineInfo&) = delete;

    QString Name;
    TluVariablesInfo Variables; // arguments first, in declaration order, then the other variables
    bool IsFunction = false;
    int ArgCount = 0;
    int ByRefArgMask = 0; // bit i: argument i is passed by reference
    int ResultIndex = 0;  // variable index of the result variable
    TluRoutineVisibility Visibility = rvPublic;
    TSimplifiedCode* EntryInstruction = nullptr; // the routine's inPrepare; not stored

    // Variables that are not arguments: the cells the routine's frame reserves.
    int LocalCount() const noexcept { return Variables.Count() - ArgCount; }
};

class TluRoutinesInfo {
public:
    TluRoutineInfo& Add(const QString& name);
    // Case-insensitive; the first routine of the name.
    TluRoutineInfo* Find(const QString& name) const;
    int Count() const noexcept { return int(m_items.size()); }
    TluRoutineInfo& At(int i) const { return *m_items[size_t(i)]; }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TluRoutineInfo>> m_items;
};

} // namespace velmora
