// Breakpoints: the breakable lines of a script, installing and removing the
// patches of its breaks.
#include "engine/Breaks.h"

#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/Script.h"
#include "engine/VirtualMachine.h"

#include <algorithm>

namespace velmora {

namespace {

// Removes every occurrence of the pointer (erase-remove); an absent item leaves the list as it is.
template <typename T>
void Erase(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// --- Breakable lines ---

// The record of each row a break patches: the row's first record after the
// global initialization code (which runs without debugging checks), or, when
// that is a routine's entry, the record after it on the same row.
void TluScript::BuildBreakIndex() const
{
    m_breakRecords.clear();
    m_breakableLines.clear();
    const int count = m_code.Count();
    int i = 0;
    while (i < count && m_code.At(i)->Inst != inPrepare)
        ++i;
    // One flag per row, so only a row's first qualifying record is considered.
    std::vector<bool> seen;
    for (; i < count; ++i) {
        TSimplifiedCode* ins = m_code.At(i);
        const int row = ins->Row();
        // Records at row 0 or below are ignored, so row 0 never gets a break record.
        if (row <= 0)
            continue;
        if (size_t(row) >= seen.size())
            seen.resize(size_t(row) + 1, false);
        if (seen[size_t(row)])
            continue;
        seen[size_t(row)] = true;
        TSimplifiedCode* record = ins;
        // The next record is used only if it is on the same row; otherwise the row stays marked as
        // seen but gets no record, so later records of that row are never chosen.
        if (ins->Inst == inPrepare) {
            TSimplifiedCode* next = m_code.At(i + 1);
            record = next && next->Row() == row ? next : nullptr;
        }
        if (!record)
            continue;
        if (size_t(row) >= m_breakRecords.size())
            m_breakRecords.resize(size_t(row) + 1, nullptr);
        m_breakRecords[size_t(row)] = record;
    }
    // Collects the rows that have a record, in ascending order.
    for (size_t row = 0; row < m_breakRecords.size(); ++row) {
        if (m_breakRecords[row])
            m_breakableLines.push_back(int(row));
    }
    // The index is built lazily and kept until something clears this flag.
    m_breakIndexValid = true;
}

const std::vector<int>& TluScript::BreakableLines() const
{
    // A static empty list lets a reference be returned before positions are resolved.
    static const std::vector<int> none;
    if (!m_positionsResolved)
        return none;
    if (!m_breakIndexValid)
        BuildBreakIndex();
    return m_breakableLines;
}

TSimplifiedCode* TluScript::BreakRecord(int line) const
{
    if (!m_positionsResolved || line <= 0)
        return nullptr;
    if (!m_breakIndexValid)
        BuildBreakIndex();
    // Lines past the end of the table have no break record.
    return size_t(line) < m_breakRecords.size() ? m_breakRecords[size_t(line)] : nullptr;
}

// --- Patches of a machine ---

TluScriptBreakPoints::~TluScriptBreakPoints()
{
    DropAll();
}

TluScriptBreakPoint* TluScriptBreakPoints::FindTarget(const TSimplifiedCode* target) const
{
    // Linear search by the patched record pointer.
    for (const auto& point : m_points) {
        if (point->Target == target)
            return point.get();
    }
    return nullptr;
}

TluScriptBreakPoint& TluScriptBreakPoints::Patch(TSimplifiedCode& target, TluScriptBreak& owner)
{
    // A record that is already patched keeps its one patch; the owner is added at most once.
    if (TluScriptBreakPoint* shared = FindTarget(&target)) {
        if (std::find(shared->Breaks.begin(), shared->Breaks.end(), &owner) == shared->Breaks.end())
            shared->Breaks.push_back(&owner);
        return *shared;
    }
    auto point = std::make_unique<TluScriptBreakPoint>();
    // The copy has to be taken before the record is overwritten below; it is what runs after the
    // pause.
    point->Saved = target;
    point->Target = &target;
    point->Breaks.push_back(&owner);
    target.Inst = inBreakPoint;
    target.Handler = MachineHandlerFor(inBreakPoint);
    target.BreakPoint = point.get();
    // After the inBreakPoint handler, execution continues with the saved copy.
    target.Next = &point->Saved;
    m_points.push_back(std::move(point));
    // m_points owns the patch; breaks keep raw pointers to it.
    return *m_points.back();
}

void TluScriptBreakPoints::Restore(TluScriptBreakPoint& point)
{
    TSimplifiedCode* target = point.Target;
    // A patch that was already restored has no target, so a second Restore does nothing.
    if (!target)
        return;
    *target = point.Saved;
    // The copy was taken before the patch set BreakPoint, but the field is still cleared
    // explicitly.
    target->BreakPoint = nullptr;
    point.Target = nullptr;
    // Paused on the patch: the restored record runs instead of the copy.
    if (m_machine.NextInstruction() == &point.Saved)
        m_machine.SetNextInstruction(target);
}

void TluScriptBreakPoints::Release(TluScriptBreakPoint& point, TluScriptBreak& owner)
{
    Erase(point.Breaks, &owner);
    // Only when the last sharing break is released is the record put back.
    if (!point.Breaks.empty())
        return;
    Restore(point);
    auto it = std::find_if(m_points.begin(), m_points.end(), [&](const auto& p) { return p.get() == &point; });
    if (it == m_points.end())
        return;
    // A running machine may hold the copy as the place a nested run returns to.
    if (m_machine.Running())
        m_retired.push_back(std::move(*it));
    m_points.erase(it);
}

void TluScriptBreakPoints::DropAll()
{
    for (const auto& point : m_points) {
        // Removes this patch from each break's list, so no break keeps a pointer to a freed patch.
        for (TluScriptBreak* brk : point->Breaks)
            Erase(brk->m_patches, point.get());
        point->Breaks.clear();
        Restore(*point);
    }
    m_points.clear();
    // Retired copies go too; the comment in the header calls this a machine reset.
    m_retired.clear();
}

// --- A break ---

void TluScriptBreak::SetLine(int line)
{
    // The same line is a no-op. Install removes the old patches before patching the new line.
    if (line == m_line)
        return;
    m_line = line;
    m_script.Breaks().Install(*this);
}

// --- The breaks of a script ---

TluScriptBreaks::~TluScriptBreaks()
{
    Clear();
}

TluScriptBreak* TluScriptBreaks::Find(int line) const
{
    for (const auto& brk : m_breaks) {
        // One-shot breaks are skipped, so toggling never removes a run-to-line break that shares
        // the line.
        if (brk->Line() == line && !brk->OneShot())
            return brk.get();
    }
    return nullptr;
}

TluScriptBreak& TluScriptBreaks::Add(int line, bool oneShot)
{
    // The constructor is private and this class is a friend; std::make_unique could not call it,
    // so new is used directly.
    m_breaks.push_back(std::unique_ptr<TluScriptBreak>(new TluScriptBreak(m_script)));
    TluScriptBreak& brk = *m_breaks.back();
    brk.m_oneShot = oneShot;
    // The line is set directly rather than through SetLine, so the break is installed only once,
    // below.
    brk.m_line = line;
    Install(brk);
    return brk;
}

void TluScriptBreaks::Remove(TluScriptBreak* brk)
{
    auto it = std::find_if(m_breaks.begin(), m_breaks.end(), [&](const auto& b) { return b.get() == brk; });
    if (it == m_breaks.end())
        return;
    // Uninstalls before erasing, because the erase destroys the break.
    Uninstall(*brk);
    m_breaks.erase(it);
}

TluScriptBreak* TluScriptBreaks::ToggleBreak(int line)
{
    if (TluScriptBreak* existing = Find(line)) {
        Remove(existing);
        return nullptr;
    }
    return &Add(line);
}

void TluScriptBreaks::Clear()
{
    // Removes from the back, so each erase moves no other entries.
    while (!m_breaks.empty())
        Remove(m_breaks.back().get());
}

void TluScriptBreaks::RemoveOneShots()
{
    // A downward index loop, so removing an entry does not shift the entries still to visit.
    for (size_t i = m_breaks.size(); i-- > 0;) {
        if (m_breaks[i]->OneShot())
            Remove(m_breaks[i].get());
    }
}

void TluScriptBreaks::RefreshBreaks()
{
    for (const auto& brk : m_breaks)
        Install(*brk);
}

void TluScriptBreaks::Install(TluScriptBreak& brk)
{
    // Uninstalling first keeps a reinstall from stacking patches. An unlinked or unresolved
    // script, or a line with no record, leaves the break with no patches.
    Uninstall(brk);
    if (!m_script.Linked() || !m_script.PositionsResolved())
        return;
    TSimplifiedCode* record = m_script.BreakRecord(brk.Line());
    if (!record)
        return;
    // A record already patched for another break of the machine shares that patch.
    TluScriptBreakPoint& point = m_script.CurrentMachine().BreakPoints().Patch(*record, brk);
    brk.m_patches.push_back(&point);
}

void TluScriptBreaks::Uninstall(TluScriptBreak& brk)
{
    // The break's list is emptied before the loop, so it holds no pointer to a patch that Release
    // frees.
    const std::vector<TluScriptBreakPoint*> patches = std::move(brk.m_patches);
    brk.m_patches.clear();
    for (TluScriptBreakPoint* point : patches) {
        // A patch may belong to any machine of the script, not only the current one; the search
        // stops at the table that owns it.
        for (int i = 0; i < m_script.MachineCount(); ++i) {
            TluScriptBreakPoints& points = m_script.Machine(i).BreakPoints();
            if (points.FindTarget(point->Target) == point) {
                points.Release(*point, brk);
                break;
            }
        }
    }
}

} // namespace velmora
