#pragma once
// Breakpoints.
//
// A TluScriptBreak is a source line the user marked in a script (or the
// temporary line of RunToLine, a one-shot break). Installing it patches the
// linked code of the script's machine: the first record of the line becomes an
// inBreakPoint whose TluScriptBreakPoint keeps a complete, runnable copy of the
// record. Hitting the patch pauses the machine and continues with the copy, so
// the patched instruction still runs once, after the pause.
//
// One patch per line and machine: a one-shot break on a line that already has
// a break shares its patch and leaves it at the hit. A removed patch puts the
// record back; its copy is kept until the machine's top-level execution ends,
// because a nested run may still hold it as the place to return to.

#include "engine/SimplifiedCode.h"

#include <memory>
#include <vector>

namespace velmora {

class TluScript;
class TluScriptBreak;
class TluVirtualMachine;

// What TSimplifiedCode::BreakPoint points at.
struct TluBreakPointLink {};

// One patched record of a machine.
class TluScriptBreakPoint : public TluBreakPointLink {
public:
    // The patched record's fields before the patch, runnable in its place.
    TSimplifiedCode Saved;
    TSimplifiedCode* Target = nullptr; // the patched record; none once removed
    int PassCount = 0;
    // Kept for hosts; the hit does not consult them.
    bool Enabled = true;
    bool Conditional = false;
    // The breaks sharing the patch (a user break and a one-shot).
    std::vector<TluScriptBreak*> Breaks;
};

// The patches of one machine.
class TluScriptBreakPoints {
public:
    explicit TluScriptBreakPoints(TluVirtualMachine& machine) : m_machine(machine) {}
    ~TluScriptBreakPoints();
    TluScriptBreakPoints(const TluScriptBreakPoints&) = delete;
    TluScriptBreakPoints& operator=(const TluScriptBreakPoints&) = delete;

    int Count() const noexcept { return int(m_points.size()); }
    TluScriptBreakPoint& At(int index) const { return *m_points[size_t(index)]; }
    TluScriptBreakPoint* FindTarget(const TSimplifiedCode* target) const;

    // Patches the record for the break, or adds the break to the record's patch.
    TluScriptBreakPoint& Patch(TSimplifiedCode& target, TluScriptBreak& owner);
    // Takes the break off the patch; the last one puts the record back.
    void Release(TluScriptBreakPoint& point, TluScriptBreak& owner);
    // Puts every record back and detaches the breaks (the machine resets).
    void DropAll();
    // Frees the copies of removed patches (no run can hold them any more).
    void FreeRetired() { m_retired.clear(); }

private:
    void Restore(TluScriptBreakPoint& point);

    TluVirtualMachine& m_machine;
    std::vector<std::unique_ptr<TluScriptBreakPoint>> m_points;
    std::vector<std::unique_ptr<TluScriptBreakPoint>> m_retired;
};

// A marked line of a script.
class TluScriptBreak {
public:
    int Line() const noexcept { return m_line; }
    // Moves the break to another line and installs it there.
    void SetLine(int line);
    bool OneShot() const noexcept { return m_oneShot; }
    void SetOneShot(bool oneShot) noexcept { m_oneShot = oneShot; }
    // The patches installed for the line (none when it has no breakable record).
    const std::vector<TluScriptBreakPoint*>& Patches() const noexcept { return m_patches; }
    TluScript& Script() const noexcept { return m_script; }

private:
    friend class TluScriptBreaks;
    friend class TluScriptBreakPoints;
    friend class TluVirtualMachine; // its internal break at a step's return point
    explicit TluScriptBreak(TluScript& script) : m_script(script) {}

    TluScript& m_script;
    int m_line = -1;
    bool m_oneShot = false;
    std::vector<TluScriptBreakPoint*> m_patches;
};

// The breaks of a script. They survive recompiling: resolving the script's
// source positions installs them again.
class TluScriptBreaks {
public:
    explicit TluScriptBreaks(TluScript& script) : m_script(script) {}
    ~TluScriptBreaks();
    TluScriptBreaks(const TluScriptBreaks&) = delete;
    TluScriptBreaks& operator=(const TluScriptBreaks&) = delete;

    int Count() const noexcept { return int(m_breaks.size()); }
    TluScriptBreak& At(int index) const { return *m_breaks[size_t(index)]; }
    // The user break (not one-shot) of a line, or null.
    TluScriptBreak* Find(int line) const;
    // A new break of the line, installed.
    TluScriptBreak& Add(int line, bool oneShot = false);
    // Removes the break's patches and frees it.
    void Remove(TluScriptBreak* brk);
    // Removes the line's break when it has one, otherwise adds one. Returns the
    // new break, or null when one was removed.
    TluScriptBreak* ToggleBreak(int line);
    void Clear();
    // Frees every one-shot break (a run ended before reaching its line).
    void RemoveOneShots();
    // Installs every break again.
    void RefreshBreaks();
    // Installs one break: removes its patches, then patches the breakable
    // record of its line in the script's machine (once the code is linked
    // and its positions resolved).
    void Install(TluScriptBreak& brk);
    void Uninstall(TluScriptBreak& brk);

private:
    TluScript& m_script;
    std::vector<std::unique_ptr<TluScriptBreak>> m_breaks;
};

} // namespace velmora
