// TList: the operations as one table of steps, the error texts, and the
// notifications descendants receive.
#include "host/rtl/Exceptions.h"
#include "host/rtl/List.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

using namespace velmora;

namespace {

// The items are small integers cast to pointers so a list state prints as text.
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

// Items are joined as decimal numbers separated by commas; an empty list gives "", which the Clear
// step relies on.
QString Dump(const TList& list)
{
    QStringList parts;
    for (void* p : list.Data())
        parts << QString::number(reinterpret_cast<intptr_t>(p));
    return parts.join(u',');
}

struct Step {
    const char* what;
    std::function<void(TList&)> action;
    const char* expected; // list contents afterwards
};

TEST(List, OperationsInSequence)
{
    // The steps share one list and run in order, so each expected text is the state left by all
    // earlier steps. For example, Move(0, 2) on 8,2,3,9 takes the 8 out and puts it back at index
    // 2, giving 2,3,8,9. Insert at index 4 equals the count and appends. SetCount up adds nil
    // entries, which Pack then removes. The Sort comparator subtracts pointer values, which works
    // only because the items are small integers.
    const std::vector<Step> steps = {
        {"Add", [](TList& l) { EXPECT_EQ(l.Add(P(1)), 0); l.Add(P(2)); l.Add(P(3)); }, "1,2,3"},
        {"Insert at front", [](TList& l) { l.Insert(0, P(9)); }, "9,1,2,3"},
        {"Insert at end", [](TList& l) { l.Insert(4, P(8)); }, "9,1,2,3,8"},
        {"Delete", [](TList& l) { l.Delete(1); }, "9,2,3,8"},
        {"Exchange", [](TList& l) { l.Exchange(0, 3); }, "8,2,3,9"},
        {"Move forward", [](TList& l) { l.Move(0, 2); }, "2,3,8,9"},
        {"Move back", [](TList& l) { l.Move(3, 0); }, "9,2,3,8"},
        {"Remove", [](TList& l) { EXPECT_EQ(l.Remove(P(3)), 2); EXPECT_EQ(l.Remove(P(77)), -1); }, "9,2,8"},
        {"Extract", [](TList& l) { EXPECT_EQ(l.Extract(P(2)), P(2)); EXPECT_EQ(l.Extract(P(2)), nullptr); }, "9,8"},
        {"SetCount up", [](TList& l) { l.SetCount(4); }, "9,8,0,0"},
        {"Pack", [](TList& l) { l.Pack(); }, "9,8"},
        {"SetItems", [](TList& l) { l.SetItems(1, P(5)); }, "9,5"},
        {"Sort", [](TList& l) { l.Add(P(7)); l.Sort([](const void* a, const void* b) { return int(intptr_t(a) - intptr_t(b)); }); }, "5,7,9"},
        {"IndexOf", [](TList& l) { EXPECT_EQ(l.IndexOf(P(9)), 2); EXPECT_EQ(l.IndexOf(P(1)), -1); }, "5,7,9"},
        {"First and Last", [](TList& l) { EXPECT_EQ(l.First(), P(5)); EXPECT_EQ(l.Last(), P(9)); }, "5,7,9"},
        {"SetCount down", [](TList& l) { l.SetCount(1); }, "5"},
        {"Clear", [](TList& l) { l.Clear(); }, ""},
    };
    TList list;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action(list);
        EXPECT_EQ(Dump(list), QLatin1String(step.expected));
    }
}

struct BadCall {
    const char* what;
    std::function<void(TList&)> action;
    const char* message;
};

// Each case starts from a fresh two-item list and must leave it as 1,2, so a bad call has to raise
// before changing anything. Insert at 3 fails because only indexes 0..Count are valid. On an empty
// list, First reports index 0 and Last reports -1.
TEST(List, BadIndexesRaiseListErrors)
{
    const std::vector<BadCall> cases = {
        {"Items past the end", [](TList& l) { l.Items(2); }, "List index out of bounds (2)"},
        {"negative index", [](TList& l) { l.Delete(-1); }, "List index out of bounds (-1)"},
        {"Insert past the end", [](TList& l) { l.Insert(3, nullptr); }, "List index out of bounds (3)"},
        {"Exchange", [](TList& l) { l.Exchange(0, 5); }, "List index out of bounds (5)"},
        {"Move", [](TList& l) { l.Move(7, 0); }, "List index out of bounds (7)"},
        {"First of an empty list", [](TList&) { TList e; e.First(); }, "List index out of bounds (0)"},
        {"Last of an empty list", [](TList&) { TList e; e.Last(); }, "List index out of bounds (-1)"},
        {"negative count", [](TList& l) { l.SetCount(-1); }, "List count out of bounds (-1)"},
        {"capacity below count", [](TList& l) { l.SetCapacity(1); }, "List capacity out of bounds (1)"},
        {"huge capacity", [](TList& l) { l.SetCapacity(INT32_MAX); }, "List capacity out of bounds (2147483647)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TList list;
        list.Add(P(1));
        list.Add(P(2));
        try {
            c.action(list);
            ADD_FAILURE() << "no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QLatin1String(c.message));
        }
        EXPECT_EQ(Dump(list), u"1,2");
    }
}

TEST(List, DescendantsHearAddsAndRemovals)
{
    struct Logged : TList {
        QStringList log;
        // The destructor calls Clear while Logged is still being destroyed, so the Notify override
        // still receives the deletions; the log has already been checked by then.
        ~Logged() override { Clear(); }
        void Notify(void* item, TListNotification action) override
        {
            // The table is indexed by the TListNotification value, so it depends on the added,
            // extracted, deleted order of that enum.
            static const char* names[] = {"added", "extracted", "deleted"};
            log << QStringLiteral("%1 %2").arg(QLatin1String(names[action])).arg(reinterpret_cast<intptr_t>(item));
        }
    } list;
    list.Add(P(1));
    list.Add(nullptr); // nil entries are not announced
    list.Insert(0, P(2));
    list.Extract(P(1));
    list.SetItems(0, P(3));
    list.Delete(0);
    // Trace: Add(1) logs "added 1" and the nil Add logs nothing. Insert(0, 2) logs "added 2".
    // Extract(1) logs "extracted 1". SetItems(0, 3) announces the old item first, as deleted, then
    // the new one as added. Delete(0) logs "deleted 3".
    EXPECT_EQ(list.log, (QStringList{"added 1", "added 2", "extracted 1", "deleted 2", "added 3", "deleted 3"}));
}

TEST(List, AssignAndCapacity)
{
    TList a, b;
    a.Add(P(4));
    a.Add(P(5));
    b.Add(P(1));
    // Assign replaces the earlier contents of b instead of appending to them.
    b.Assign(a);
    EXPECT_EQ(Dump(b), u"4,5");
    b.SetCapacity(100);
    // Capacity may come out larger than requested, only never smaller, and the items stay as they
    // were.
    EXPECT_GE(b.Capacity(), 100);
    EXPECT_EQ(Dump(b), u"4,5");
}

} // namespace
