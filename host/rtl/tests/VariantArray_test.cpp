// Variant arrays: bounds, several dimensions, copy-on-write sharing, redim and
// the errors of bad indexes and bad shapes.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// A 3 × 5 array with bounds 1..3 and -2..2, each element holding 10 * i + j.
class VariantGrid : public ::testing::Test {
protected:
    // Fills only columns -2..2 of every row with 10 * i + j, so element (2, 0) holds 20 and (3, 2)
    // holds 32; the tests below check against these values.
    void SetUp() override
    {
        grid = Variant::CreateArray({{1, 3}, {-2, 5}});
        for (int i = 1; i <= 3; ++i)
            for (int j = -2; j <= 2; ++j)
                grid.ArrayPut({i, j}, 10 * i + j);
    }

    // Each test gets a freshly built grid from SetUp, so writes in one test never reach another.
    Variant grid;
};

} // namespace

TEST_F(VariantGrid, KeepsBoundsPerDimension)
{
    EXPECT_TRUE(grid.IsArray());
    EXPECT_EQ(grid.Type(), varArray | varVariant);
    EXPECT_EQ(grid.ArrayDimCount(), 2);
    EXPECT_EQ(grid.ArrayLowBound(1), 1);
    EXPECT_EQ(grid.ArrayHighBound(1), 3);
    EXPECT_EQ(grid.ArrayLowBound(2), -2);
    EXPECT_EQ(grid.ArrayHighBound(2), 2);
    EXPECT_EQ(grid.ArrayElementType(), varVariant);
    for (int i = 1; i <= 3; ++i)
        for (int j = -2; j <= 2; ++j)
            EXPECT_EQ(grid.ArrayGet({i, j}).ToInt(), 10 * i + j) << i << "," << j;
}

TEST_F(VariantGrid, RejectsBadIndexesAndDimensions)
{
    // Rows 0 and 4 lie outside 1..3 and columns -3 and 3 outside -2..2, while {1}, {1, 0, 0} and
    // {} pass too few, too many or no indexes for two dimensions.
    const std::vector<std::vector<int>> badIndexes = {{0, 0}, {4, 0}, {1, -3}, {1, 3}, {1}, {1, 0, 0}, {}};
    for (const std::vector<int>& indexes : badIndexes) {
        // The pointer-and-count overload lets the empty vector pass a count of zero.
        EXPECT_THROW(grid.ArrayGet(indexes.data(), int(indexes.size())), EVariantBadIndexError);
        EXPECT_THROW(grid.ArrayAt(indexes.data(), int(indexes.size())), EVariantBadIndexError);
    }
    // Dimensions are numbered from 1, so 0 and 3 are both out of range for a two-dimensional
    // array.
    EXPECT_THROW(grid.ArrayLowBound(0), EVariantBadIndexError);
    EXPECT_THROW(grid.ArrayHighBound(3), EVariantBadIndexError);
}

TEST_F(VariantGrid, CopiesShareUntilTheFirstWrite)
{
    Variant copy = grid;
    EXPECT_EQ(copy.ArrayData(), grid.ArrayData());
    // The count lives on the shared body, so the copy and the grid together make 2.
    EXPECT_EQ(grid.ArrayData()->refCount, 2);

    // The first write to the copy detaches it: it gets a body of its own, and the grid's body
    // drops back to a count of 1.
    copy.ArrayPut({2, 0}, "changed");
    EXPECT_NE(copy.ArrayData(), grid.ArrayData());
    EXPECT_EQ(copy.ArrayGet({2, 0}).ToString(), "changed");
    EXPECT_EQ(grid.ArrayGet({2, 0}).ToInt(), 20);
    EXPECT_EQ(grid.ArrayData()->refCount, 1);
    EXPECT_EQ(copy.ArrayData()->refCount, 1);

    // Reading never detaches.
    Variant reader = grid;
    EXPECT_EQ(reader.ArrayGet({3, 2}).ToInt(), 32);
    EXPECT_EQ(reader.ArrayData(), grid.ArrayData());
}

TEST_F(VariantGrid, WritingAnUnsharedArrayNeverCopiesIt)
{
    // The grid is the only owner of its body, so ArrayPut and ArrayAt must write in place and
    // leave this pointer unchanged.
    const VariantArray* body = grid.ArrayData();
    const int first[] = {1, -2};
    grid.ArrayPut({1, -2}, 99);
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // through the ArrayAt call, whose returned reference is assigned in place.
    grid.ArrayAt(std::vector<int>{3, 2}.data(), 2) = "x";
    EXPECT_EQ(grid.ArrayData(), body);
    // The element's address must survive a later write, so elements of an unshared body never
    // move.
    const Variant* firstCell = &grid.ArrayAt(first, 2);
    grid.ArrayPut({1, -2}, 98);
    EXPECT_EQ(grid.ArrayData(), body);
    EXPECT_EQ(&grid.ArrayAt(first, 2), firstCell);
    EXPECT_EQ(grid.ArrayGet({1, -2}).ToInt(), 98);
    EXPECT_EQ(grid.ArrayGet({3, 2}).ToString(), "x");
}

TEST_F(VariantGrid, RedimKeepsEachRow)
{
    // ArrayRedim changes only the high bound of the last dimension, here from 2 to 4, keeping
    // every old element and leaving the new column Empty.
    grid.ArrayRedim(4);
    EXPECT_EQ(grid.ArrayHighBound(2), 4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = -2; j <= 2; ++j)
            EXPECT_EQ(grid.ArrayGet({i, j}).ToInt(), 10 * i + j);
        EXPECT_TRUE(grid.ArrayGet({i, 4}).IsEmpty());
    }
    // Shrinking to -1 keeps columns -2 and -1 only: (3, -1) still holds 10 * 3 - 1 = 29, and
    // column 0 is gone.
    grid.ArrayRedim(-1);
    EXPECT_EQ(grid.ArrayHighBound(2), -1);
    EXPECT_EQ(grid.ArrayGet({3, -1}).ToInt(), 29);
    EXPECT_THROW(grid.ArrayGet({3, 0}), EVariantBadIndexError);
}

TEST_F(VariantGrid, RedimOfASharedArrayLeavesTheOtherCopyAlone)
{
    Variant copy = grid;
    // Redim on a shared copy detaches it first, so the grid keeps its bound of 2 and its values.
    copy.ArrayRedim(0);
    EXPECT_EQ(copy.ArrayHighBound(2), 0);
    EXPECT_EQ(grid.ArrayHighBound(2), 2);
    EXPECT_EQ(grid.ArrayGet({2, 2}).ToInt(), 22);
    EXPECT_EQ(copy.ArrayGet({2, 0}).ToInt(), 20);
}

TEST_F(VariantGrid, ReferencesReachTheArrayTheyName)
{
    // Array accessors on a reference act on the Variant it names, so the write lands in grid
    // itself.
    Variant ref = Variant::ByRef(&grid);
    EXPECT_EQ(ref.ArrayDimCount(), 2);
    EXPECT_EQ(ref.ArrayGet({1, 1}).ToInt(), 11);
    ref.ArrayPut({1, 1}, 5);
    EXPECT_EQ(grid.ArrayGet({1, 1}).ToInt(), 5);
}

TEST(VariantArray, OneDimensionalFromValues)
{
    // ArrayOf builds one dimension starting at 0, so three values give bounds 0..2.
    const Variant array = Variant::ArrayOf({1, "two", 3.0});
    EXPECT_EQ(array.ArrayDimCount(), 1);
    EXPECT_EQ(array.ArrayLowBound(1), 0);
    EXPECT_EQ(array.ArrayHighBound(1), 2);
    EXPECT_EQ(array.ArrayGet({1}).ToString(), "two");
    // No values give bounds 0..-1, one dimension with no elements, so even index 0 throws.
    const Variant empty = Variant::ArrayOf(std::vector<Variant>{});
    EXPECT_EQ(empty.ArrayHighBound(1), -1);
    EXPECT_THROW(empty.ArrayGet({0}), EVariantBadIndexError);
}

TEST(VariantArray, FiveDimensionsAreTheLimit)
{
    // Five dimensions are accepted, and elements never written read as Empty.
    Variant five = Variant::CreateArray({{0, 2}, {0, 2}, {0, 2}, {0, 2}, {1, 3}});
    five.ArrayPut({1, 0, 1, 0, 3}, 7);
    EXPECT_EQ(five.ArrayGet({1, 0, 1, 0, 3}).ToInt(), 7);
    EXPECT_TRUE(five.ArrayGet({1, 1, 1, 1, 3}).IsEmpty());

    // Refused shapes: no dimension, six dimensions, a high bound below the low bound, a low bound
    // of the int maximum above its high bound, and 100001 × 100001, about 10^10 elements, more
    // than a 32-bit int can count.
    const std::vector<std::vector<VarArrayBound>> badShapes = {
        {},
        {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
        {{0, -1}},
        {{2147483647, 2}},
        {{0, 100000}, {0, 100000}},
    };
    for (const auto& bounds : badShapes)
        EXPECT_THROW(Variant::CreateArray(bounds), EVariantArrayCreateError) << bounds.size();
    // Null is refused as an element kind, and a new high bound of -5 against a low bound of 0
    // fails with the same error as a bad shape.
    EXPECT_THROW(Variant::CreateArray({{0, 1}}, varNull), EVariantArrayCreateError);
    EXPECT_THROW(Variant::CreateArray({{0, 1}}).ArrayRedim(-5), EVariantArrayCreateError);
}

TEST(VariantArray, TypedArraysHoldTheirElementKind)
{
    // Elements of a typed array start as that kind rather than Empty, and stored values are
    // converted, so "42" becomes the Integer 42 and "nope" raises a cast error.
    Variant numbers = Variant::CreateArray({{0, 3}}, varInteger);
    EXPECT_EQ(numbers.Type(), varArray | varInteger);
    EXPECT_EQ(numbers.ArrayGet({0}).Type(), varInteger);
    numbers.ArrayPut({1}, "42");
    EXPECT_EQ(numbers.ArrayGet({1}).Type(), varInteger);
    EXPECT_EQ(numbers.ArrayGet({1}).ToInt(), 42);
    EXPECT_THROW(numbers.ArrayPut({2}, "nope"), EVariantTypeCastError);

    Variant texts = Variant::CreateArray({{1, 2}}, varUString);
    EXPECT_EQ(texts.ArrayGet({1}).Type(), varUString);
    // An Integer stored into a UnicodeString array is kept as its text.
    texts.ArrayPut({2}, 5);
    EXPECT_EQ(texts.ArrayGet({2}).RawText(), "5");
}

TEST(VariantArray, StoringAnArrayIntoItselfKeepsTheOldContents)
{
    Variant array = Variant::ArrayOf({1, 2});
    // The value being stored shares the body being written, so the write detaches first; the
    // element keeps the old contents {1, 2} in a body of its own.
    array.ArrayPut({0}, array);
    const Variant& inner = array.ArrayGet(std::vector<int>{0}.data(), 1);
    ASSERT_TRUE(inner.IsArray());
    EXPECT_EQ(inner.ArrayGet({0}).ToInt(), 1);
    EXPECT_NE(inner.ArrayData(), array.ArrayData());

    // Assigning an element of the array to the array itself must not read freed memory.
    array = array.ArrayGet(std::vector<int>{1}.data(), 1);
    EXPECT_EQ(array.ToInt(), 2);
}

TEST(VariantArray, AccessorsOnOtherValuesRaise)
{
    // Array accessors on a non-array raise EVariantInvalidArgError for reads and writes alike,
    // while ArrayData just returns null.
    const Variant scalar(1);
    EXPECT_THROW(scalar.ArrayDimCount(), EVariantInvalidArgError);
    EXPECT_THROW(scalar.ArrayGet({0}), EVariantInvalidArgError);
    Variant mutableScalar(1);
    EXPECT_THROW(mutableScalar.ArrayPut({0}, 1), EVariantInvalidArgError);
    EXPECT_THROW(mutableScalar.ArrayRedim(3), EVariantInvalidArgError);
    EXPECT_EQ(scalar.ArrayData(), nullptr);
}
