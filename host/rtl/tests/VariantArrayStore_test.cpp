// The machine's fast element store: only into a one-dimensional array the
// value holds alone, and never leaving a text or array behind unreleased
// when a plain value replaces it.
#include "host/rtl/Variant.h"

#include "QStringPrint.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

Variant Numbers(int count)
{
    return Variant::CreateArray({VarArrayBound{1, count}});
}

TEST(VariantArrayStore, StoresOnlyIntoAnUnsharedOneDimensionalArray)
{
    Variant array = Numbers(3);
    EXPECT_TRUE(array.StoreArrayElement1(2, Variant(7)));
    EXPECT_EQ(array.ArrayGet({2}).ToInt(), 7);

    EXPECT_FALSE(array.StoreArrayElement1(0, Variant(1)));  // below the low bound
    EXPECT_FALSE(array.StoreArrayElement1(4, Variant(1)));  // above the high bound
    EXPECT_FALSE(Variant(5).StoreArrayElement1(1, Variant(1)));

    const Variant shared = array;
    EXPECT_FALSE(array.StoreArrayElement1(1, Variant(1))); // the general path copies first
    EXPECT_TRUE(array.ArrayGet({1}).IsEmpty());

    Variant grid = Variant::CreateArray({VarArrayBound{0, 2}, VarArrayBound{0, 2}});
    EXPECT_FALSE(grid.StoreArrayElement1(0, Variant(1)));

    Variant reference = Variant::ByRef(&array);
    EXPECT_FALSE(reference.StoreArrayElement1(1, Variant(1)));
}

TEST(VariantArrayStore, PlainValuesReplaceTextsAndArraysCorrectly)
{
    // Each row stores the values in order into element 1 and expects the last.
    struct Case {
        const char* name;
        std::vector<Variant> stores;
        QString expected;
    };
    const Case cases[] = {
        {"numbers only", {Variant(1), Variant(2.5), Variant(true)}, QStringLiteral("True")},
        {"text then number", {Variant(QString::number(123456)), Variant(4)}, QStringLiteral("4")},
        {"number then text", {Variant(4), Variant(QString::number(99))}, QStringLiteral("99")},
        {"array then number", {Variant::ArrayOf({Variant(1)}), Variant(8)}, QStringLiteral("8")},
        {"null and empty", {Variant::Null(), Variant()}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant array = Numbers(2);
        for (const Variant& value : c.stores)
            ASSERT_TRUE(array.StoreArrayElement1(1, value));
        EXPECT_EQ(array.ArrayGet({1}).ToString(), c.expected);
        EXPECT_TRUE(array.ArrayGet({2}).IsEmpty());
    }
}

TEST(VariantArrayStore, ATextStoredThroughTheGeneralPathIsReleasedByAPlainStore)
{
    const QString text = QString::number(424242);
    Variant array = Numbers(1);
    array.ArrayPut({1}, Variant(text));
    EXPECT_FALSE(text.isDetached()); // shared with the element
    ASSERT_TRUE(array.StoreArrayElement1(1, Variant(3)));
    EXPECT_TRUE(text.isDetached()); // the element let go of its share
    EXPECT_EQ(array.ArrayGet({1}).ToInt(), 3);
}

} // namespace
} // namespace velmora
