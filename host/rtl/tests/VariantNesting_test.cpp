// Arrays nested in arrays: a chain as deep as a script can build is freed
// without nesting a native call per level, and arrays still held elsewhere
// survive the array that held them.
#include "host/rtl/Variant.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// [[[...[0]...]]]: depth arrays, each holding the next in element 0 (and,
// with twice, in element 1 as well).
Variant Chain(int depth, bool twice)
{
    Variant inner(0);
    for (int i = 0; i < depth; ++i) {
        Variant outer = Variant::CreateArray({VarArrayBound{0, twice ? 2 : 1}});
        outer.ArrayPut({0}, inner);
        if (twice)
            outer.ArrayPut({1}, inner);
        inner = std::move(outer);
    }
    return inner;
}

int Depth(const Variant& chain)
{
    int depth = 0;
    Variant at = chain;
    while (at.IsArray()) {
        at = at.ArrayGet({0});
        ++depth;
    }
    return depth;
}

} // namespace

TEST(VariantNesting, DeepChainsAreFreedWithoutRecursion)
{
    // A million levels would need far more native stack than a thread has if
    // each level were freed from inside its parent's destructor.
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "each level held twice" : "each level held once");
        Variant chain = Chain(1000000, twice);
        EXPECT_EQ(Depth(chain), 1000000);
        chain = Variant(1); // frees the whole chain
        EXPECT_EQ(chain.ToInt(), 1);
    }
}

TEST(VariantNesting, ArraysHeldElsewhereOutliveTheirHolder)
{
    Variant kept = Chain(3, false);
    Variant holder = Variant::CreateArray({VarArrayBound{0, 3}});
    holder.ArrayPut({0}, kept);
    holder.ArrayPut({1}, kept);
    holder.ArrayPut({2}, Chain(5, true)); // dies with the holder
    Variant nestedCopy = kept.ArrayGet({0});
    holder = Variant();
    EXPECT_EQ(Depth(kept), 3);
    EXPECT_EQ(kept.ArrayData()->refCount, 1);
    EXPECT_EQ(Depth(nestedCopy), 2);
    EXPECT_EQ(nestedCopy.ArrayData()->refCount, 2); // held by kept and by nestedCopy
    kept = Variant();
    EXPECT_EQ(nestedCopy.ArrayData()->refCount, 1);
    EXPECT_EQ(Depth(nestedCopy), 2);
}
