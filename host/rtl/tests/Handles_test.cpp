// Script handles: positive 32-bit values, invalid once the object dies,
// never confused with a later object or with class handles.
#include "host/rtl/Component.h"
#include "host/rtl/Handles.h"
#include "host/rtl/List.h"

#include <gtest/gtest.h>

#include <set>

using namespace velmora;

namespace {

// A repeated ObjectToHandle call on the same object gives back the same value, and two live
// objects never share one. The null pointer and the handle 0 map to each other.
TEST(Handles, ObjectHandlesArePositiveStableAndResolve)
{
    TList a, b;
    int32_t ha = ObjectToHandle(&a);
    int32_t hb = ObjectToHandle(&b);
    EXPECT_TRUE(IsObjectHandle(ha));
    EXPECT_TRUE(IsObjectHandle(hb));
    EXPECT_NE(ha, hb);
    EXPECT_EQ(ObjectToHandle(&a), ha);
    EXPECT_EQ(HandleToObject(ha), &a);
    EXPECT_EQ(HandleToObjectAs<TList>(hb), &b);
    // A typed lookup of a live TList as TComponent gives null instead of a pointer of the wrong
    // class.
    EXPECT_EQ(HandleToObjectAs<TComponent>(hb), nullptr);
    EXPECT_EQ(ObjectToHandle(nullptr), 0);
    EXPECT_EQ(HandleToObject(0), nullptr);
}

TEST(Handles, StaleHandlesResolveToNilEvenAfterTheSlotIsReused)
{
    // The count is taken as a baseline, so only the difference made by this test's own object is
    // checked.
    int before = LiveObjectHandleCount();
    auto* first = new TList;
    int32_t stale = ObjectToHandle(first);
    EXPECT_EQ(LiveObjectHandleCount(), before + 1);
    // Free must give up the handle: the live count drops back to the baseline and the old value
    // resolves to nil.
    first->Free();
    EXPECT_EQ(LiveObjectHandleCount(), before);
    EXPECT_EQ(HandleToObject(stale), nullptr);

    // The next objects reuse the slot with a new generation; past the last
    // generation the slot is retired, so no handle ever comes back.
    std::set<int32_t> seen{stale};
    // Each of the 2100 rounds creates, resolves and frees one list, so the slot is reused again
    // and again. The set fails the test if any handle value is issued twice, and the stale handle
    // must stay nil in every round.
    for (int i = 0; i < 2100; ++i) {
        auto* next = new TList;
        int32_t handle = ObjectToHandle(next);
        EXPECT_TRUE(seen.insert(handle).second) << "handle issued twice: " << handle;
        EXPECT_EQ(HandleToObject(stale), nullptr);
        EXPECT_EQ(HandleToObject(handle), next);
        next->Free();
    }
}

TEST(Handles, ForeignValuesResolveToNil)
{
    TList list;
    int32_t handle = ObjectToHandle(&list);
    // Each value sits near a real handle or a range bound: its negation, the handle shifted by 1
    // << 20, bit 29 toggled, kObjectHandleMax and the first class handles. None of them may
    // resolve to the live list.
    const int32_t foreign[] = {-1, -handle, INT32_MIN, INT32_MAX, kObjectHandleMax, handle + (1 << 20),
                               kClassHandleBase, kClassHandleBase + 1, handle ^ (1 << 29)};
    for (int32_t value : foreign) {
        SCOPED_TRACE(value);
        EXPECT_EQ(HandleToObject(value), nullptr);
    }
}

TEST(Handles, ClassHandlesComeFromTheirOwnRange)
{
    int32_t listClass = ClassToHandle(TList::StaticClass());
    int32_t componentClass = ClassToHandle(TComponent::StaticClass());
    EXPECT_TRUE(IsClassHandle(listClass));
    EXPECT_FALSE(IsObjectHandle(listClass));
    EXPECT_GT(listClass, 0);
    EXPECT_NE(listClass, componentClass);
    EXPECT_EQ(ClassToHandle(TList::StaticClass()), listClass);
    EXPECT_EQ(HandleToClass(listClass), TList::StaticClass());
    EXPECT_EQ(HandleToClass(componentClass), TComponent::StaticClass());
    EXPECT_EQ(HandleToObject(listClass), nullptr);
    TList list;
    // An object handle passed to HandleToClass yields null, just as a class handle passed to
    // HandleToObject does above, so the two ranges never overlap.
    EXPECT_EQ(HandleToClass(ObjectToHandle(&list)), nullptr);
    EXPECT_EQ(HandleToClass(INT32_MAX), nullptr);
    EXPECT_EQ(HandleToClass(-listClass), nullptr);
    EXPECT_EQ(ClassToHandle(nullptr), 0);
}

TEST(Handles, ComponentHandleIsGoneBeforeItsNotificationsRun)
{
    // A component being destroyed must not be reachable from scripts while it
    // tells others about it.
    struct Watcher : TComponent {
        using TComponent::TComponent;
        int32_t watchedHandle = 0;
        // Starts as a non-null pointer so the check can tell that the notification really ran and
        // stored null.
        TObject* seenDuringRemoval = reinterpret_cast<TObject*>(1);
        // Starts at -1 because the expected result is 0, which proves the assignment happened.
        int32_t newHandleDuringRemoval = -1;
        bool weakRefBornExpired = false;
        void Notification(TComponent* c, TOperation op) override
        {
            // The base Notification runs first, so the component's usual handling still takes
            // place before the checks.
            TComponent::Notification(c, op);
            if (op == opRemove && watchedHandle) {
                seenDuringRemoval = HandleToObject(watchedHandle);
                // Nor can a fresh handle or weak reference reach the dying component.
                newHandleDuringRemoval = ObjectToHandle(c);
                weakRefBornExpired = TWeakRef<TComponent>(c).IsExpired();
            }
        }
    };
    Watcher watcher(nullptr);
    auto* target = new TComponent(nullptr);
    watcher.watchedHandle = ObjectToHandle(target);
    // Without this registration, Free sends the watcher no opRemove and every field keeps its
    // starting value.
    target->FreeNotification(&watcher);
    target->Free();
    EXPECT_EQ(watcher.seenDuringRemoval, nullptr);
    EXPECT_EQ(watcher.newHandleDuringRemoval, 0);
    EXPECT_TRUE(watcher.weakRefBornExpired);
    EXPECT_EQ(HandleToObject(watcher.watchedHandle), nullptr);
}

} // namespace
