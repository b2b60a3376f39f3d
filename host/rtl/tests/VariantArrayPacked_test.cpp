// Packed variant arrays: an array of plain values keeps a kind byte and a
// payload word per element. Every operation must give the same results on it
// as on an array of Variants, and the array unpacks exactly when a value that
// is not plain goes in or an element's cell is handed out.
#include "host/rtl/Exceptions.h"
#include "host/rtl/MemoryGuard.h"
#include "host/rtl/Variant.h"

#include "QStringPrint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace velmora {
namespace {

// The same array twice: packed as created, and unpacked by handing out a cell.
struct Twins {
    // Left packed, as CreateArray made it.
    Variant packed;
    // Unpacked by MakeTwins before any store.
    Variant full;
};

// Creates the same array twice and hands out the first element's cell of the second one, which
// unpacks it. The expectations check both forms before any test relies on them.
Twins MakeTwins(const std::vector<VarArrayBound>& bounds, VarType elementType = varVariant)
{
    Twins twins{Variant::CreateArray(bounds, elementType), Variant::CreateArray(bounds, elementType)};
    // The low bound of each dimension, which together are the indexes of the first element.
    std::vector<int> first;
    for (const VarArrayBound& bound : bounds)
        first.push_back(bound.lowBound);
    twins.full.ArrayAt(first.data(), int(first.size()));
    EXPECT_TRUE(twins.packed.ArrayData()->IsPacked());
    EXPECT_FALSE(twins.full.ArrayData()->IsPacked());
    return twins;
}

// The same kind and the same value: plain kinds bit for bit (so a NaN equals
// itself and -0 differs from 0), texts by their characters, arrays,
// references and interfaces by what they point at.
void ExpectSameValue(const Variant& actual, const Variant& expected)
{
    // ASSERT stops here on a kind mismatch, so the branches below only compare fields of one kind.
    ASSERT_EQ(actual.Type(), expected.Type());
    if (Variant::IsPlainKind(actual.Type()))
        EXPECT_EQ(actual.RawUInt64(), expected.RawUInt64());
    else if (actual.IsText())
        EXPECT_EQ(actual.RawText(), expected.RawText());
    else if (actual.IsArray())
        EXPECT_EQ(actual.ArrayData(), expected.ArrayData());
    else if (actual.IsByRef())
        EXPECT_EQ(actual.RefTarget(), expected.RefTarget());
    else
        EXPECT_EQ(actual.RawInterface(), expected.RawInterface());
}

void ExpectSameElements(const Variant& actual, const Variant& expected)
{
    // Bounds are compared dimension by dimension first, then every element by its flat index.
    const VariantArray* a = actual.ArrayData();
    const VariantArray* b = expected.ArrayData();
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->bounds.size(), b->bounds.size());
    for (size_t d = 0; d < a->bounds.size(); ++d) {
        EXPECT_EQ(a->bounds[d].lowBound, b->bounds[d].lowBound);
        EXPECT_EQ(a->bounds[d].elementCount, b->bounds[d].elementCount);
    }
    ASSERT_EQ(a->Count(), b->Count());
    for (size_t i = 0; i < a->Count(); ++i) {
        // Adds the element's flat index to any failure reported inside this loop.
        SCOPED_TRACE(testing::Message() << "element " << i);
        ExpectSameValue(a->Get(i), b->Get(i));
    }
}

// An Empty value left behind by a moved text: its text fields still hold the
// text's offset and length, which a packed element does not keep.
Variant EmptyLeftByAMovedText()
{
    Variant text(QStringLiteral("left behind"));
    Variant taken(std::move(text));
    return text;
}

struct Value {
    const char* name;
    Variant value;
};

// Each plain kind at an edge value: extremes of each integer width, NaN, -0 and infinity, Null,
// and two Empty values. Each must come back from the payload word bit for bit.
std::vector<Value> PlainValues()
{
    return {
        {"Integer", Variant(-123456)},
        {"Integer max", Variant(std::numeric_limits<int32_t>::max())},
        {"Double", Variant(2.5)},
        {"Double NaN", Variant(std::numeric_limits<double>::quiet_NaN())},
        {"Double -0", Variant(-0.0)},
        {"Double infinity", Variant(-std::numeric_limits<double>::infinity())},
        {"Boolean True", Variant(true)},
        {"Boolean False", Variant(false)},
        {"Date", Variant::FromDate(45000.75)},
        {"Currency", Variant(Currency{std::numeric_limits<int64_t>::min() + 1})},
        {"Int64 min", Variant(std::numeric_limits<int64_t>::min())},
        {"Int64 max", Variant(std::numeric_limits<int64_t>::max())},
        {"UInt64 max", Variant::FromUInt64(std::numeric_limits<uint64_t>::max())},
        {"Byte", Variant::FromByte(255)},
        {"Smallint", Variant::FromSmallint(-32768)},
        {"ShortInt", Variant::FromShortInt(-128)},
        {"Word", Variant::FromWord(65535)},
        {"LongWord", Variant::FromLongWord(std::numeric_limits<uint32_t>::max())},
        {"Single", Variant::FromSingle(-1.5f)},
        {"Error", Variant::FromError(-2147352572)},
        {"Null", Variant::Null()},
        {"Empty", Variant()},
        {"Empty left by a moved text", EmptyLeftByAMovedText()},
    };
}

// A minimal interface object, used only to build Dispatch and Unknown values.
class TestObject : public IInterface {};

// The ways a value reaches an element of a one-dimensional array.
struct Route {
    const char* name;
    std::function<void(Variant& array, int index, const Variant& value)> store;
};

// Three routes to the same store: ArrayStore with an index pointer and count, ArrayPut with an
// index list, and the one-dimensional fast path. The fast path is asserted to succeed, since the
// arrays here are unshared and have one dimension.
std::vector<Route> StoreRoutes()
{
    return {
        {"ArrayStore", [](Variant& array, int index, const Variant& value) { array.ArrayStore(&index, 1, value); }},
        {"ArrayPut", [](Variant& array, int index, const Variant& value) { array.ArrayPut({index}, value); }},
        {"StoreArrayElement1",
         [](Variant& array, int index, const Variant& value) { ASSERT_TRUE(array.StoreArrayElement1(index, value)); }},
    };
}

TEST(VariantArrayPacked, EveryPlainKindReadsBackAsStoredAndKeepsTheArrayPacked)
{
    for (const Route& route : StoreRoutes()) {
        for (const Value& c : PlainValues()) {
            SCOPED_TRACE(testing::Message() << route.name << ": " << c.name);
            // Low bound -1 with 4 elements gives indexes -1 to 2. Index 1 is never stored to, so
            // it must stay Empty.
            Twins twins = MakeTwins({VarArrayBound{-1, 4}});
            for (Variant* array : {&twins.packed, &twins.full}) {
                route.store(*array, 0, c.value);
                route.store(*array, 2, Variant(7));
                // Stores go to both forms in the same order, so any difference in the results
                // comes from the form.
                route.store(*array, 2, c.value); // replaces a value of another kind
            }
            EXPECT_TRUE(twins.packed.ArrayData()->IsPacked());
            ExpectSameElements(twins.packed, twins.full);
            ExpectSameValue(twins.packed.ArrayGet({0}), c.value);
            ExpectSameValue(twins.packed.ArrayGet({2}), c.value);
            EXPECT_TRUE(twins.packed.ArrayGet({1}).IsEmpty());
            EXPECT_EQ(twins.packed.ArrayGet({2}).DumpText(), c.value.DumpText());

            // The destination starts out holding text; after the load its text view must be empty,
            // which shows the load cleared the text fields, also for the Empty left by a moved
            // text.
            Variant loaded(QStringLiteral("replaced by the load"));
            ASSERT_TRUE(twins.packed.LoadArrayElement1(0, loaded));
            ExpectSameValue(loaded, c.value);
            EXPECT_EQ(loaded.TextView().size(), 0);
        }
    }
}

TEST(VariantArrayPacked, AnotherKindUnpacksTheArrayAndKeepsTheEarlierElements)
{
    Variant target(5);
    const Variant nested = Variant::ArrayOf({Variant(1), Variant(QStringLiteral("two"))});
    // None of these kinds is plain: texts, an array, a reference and interfaces.
    const std::vector<Value> others = {
        {"UnicodeString", Variant(QString::number(123456))},
        {"String", Variant::FromString(QStringLiteral("eight-bit"))},
        {"OleStr", Variant::FromOleStr(QStringLiteral("ole"))},
        {"one character", Variant::FromChar(u'x')},
        {"empty text", Variant(QString())},
        {"array", nested},
        {"by reference", Variant::ByRef(&target)},
        {"Dispatch", Variant::FromDispatch(new TestObject)},
        {"Unknown", Variant::FromUnknown(new TestObject)},
    };
    const std::vector<Value> plain = PlainValues();
    for (const Route& route : StoreRoutes()) {
        for (const Value& c : others) {
            SCOPED_TRACE(testing::Message() << route.name << ": " << c.name);
            const int count = int(plain.size());
            // Indexes 1 to count + 1: the first count slots take the plain values and the last
            // takes the other kind.
            Twins twins = MakeTwins({VarArrayBound{1, count + 1}});
            for (Variant* array : {&twins.packed, &twins.full}) {
                for (int i = 0; i < count; ++i)
                    route.store(*array, i + 1, plain[size_t(i)].value);
            }
            ASSERT_TRUE(twins.packed.ArrayData()->IsPacked());
            // Kept so the test can check that unpacking reuses the same array body.
            const VariantArray* body = twins.packed.ArrayData();

            for (Variant* array : {&twins.packed, &twins.full})
                route.store(*array, count + 1, c.value);
            EXPECT_FALSE(twins.packed.ArrayData()->IsPacked());
            EXPECT_EQ(twins.packed.ArrayData(), body) << "an unshared array unpacks in place";
            ExpectSameElements(twins.packed, twins.full);
            for (int i = 0; i < count; ++i)
                ExpectSameValue(twins.packed.ArrayGet({i + 1}), plain[size_t(i)].value);
            ExpectSameValue(twins.packed.ArrayGet({count + 1}), c.value);

            // It stays unpacked for good, also when a plain value replaces the other kind.
            route.store(twins.packed, count + 1, Variant(3));
            EXPECT_FALSE(twins.packed.ArrayData()->IsPacked());
            EXPECT_EQ(twins.packed.ArrayGet({count + 1}).ToInt(), 3);
        }
    }
    // Held by nested and by the table row: the stored copies let go of it.
    EXPECT_EQ(nested.ArrayData()->refCount, 2);
}

TEST(VariantArrayPacked, TypedArraysOfPlainKindsStartPacked)
{
    struct Case {
        VarType type;
        bool packed;
        const char* firstElement;
    };
    // Each typed array starts with the zero or empty value of its element type, so element 2 shows
    // what every element holds. Text types start unpacked.
    const Case cases[] = {
        {varVariant, true, "Empty"},
        {varInteger, true, "Integer:0"},
        {varDouble, true, "Double:0"},
        {varBoolean, true, "Boolean:False"},
        {varByte, true, "Byte:0"},
        {varCurrency, true, "Currency:0"},
        {varUString, false, "UnicodeString:"},
        {varOleStr, false, "OleStr:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VarTypeName(c.type).toStdString());
        Variant array = Variant::CreateArray({VarArrayBound{0, 3}}, c.type);
        EXPECT_EQ(array.ArrayData()->IsPacked(), c.packed);
        // A packed element is 1 kind byte plus an 8-byte payload word, 9 bytes; an unpacked one
        // takes a whole Variant.
        EXPECT_EQ(array.ArrayData()->ElementBytes(), c.packed ? 9 : int64_t(sizeof(Variant)));
        EXPECT_EQ(array.ArrayGet({2}).DumpText(), QString::fromLatin1(c.firstElement));
    }

    // A converting store keeps an Integer array packed.
    Variant numbers = Variant::CreateArray({VarArrayBound{0, 3}}, varInteger);
    // The text "42" is converted to an Integer on the way in, so no text enters and the array
    // stays packed.
    numbers.ArrayPut({1}, "42");
    EXPECT_TRUE(numbers.ArrayData()->IsPacked());
    EXPECT_EQ(numbers.ArrayGet({1}).DumpText(), QStringLiteral("Integer:42"));
}

TEST(VariantArrayPacked, ArraysOfValuesArePackedOnlyWhenAllArePlain)
{
    // Null counts as plain, so this whole array packs.
    const Variant plain = Variant::ArrayOf({Variant(1), Variant(2.5), Variant::Null(), Variant(true)});
    EXPECT_TRUE(plain.ArrayData()->IsPacked());
    EXPECT_EQ(plain.ArrayGet({1}).DumpText(), QStringLiteral("Double:2.5"));
    EXPECT_TRUE(plain.ArrayGet({2}).IsNull());

    // One text among the values makes ArrayOf build the array unpacked from the start.
    const Variant mixed = Variant::ArrayOf({Variant(1), Variant(QStringLiteral("two")), Variant(true)});
    EXPECT_FALSE(mixed.ArrayData()->IsPacked());
    EXPECT_EQ(mixed.ArrayGet({0}).DumpText(), QStringLiteral("Integer:1"));
    EXPECT_EQ(mixed.ArrayGet({1}).ToString(), QStringLiteral("two"));
    EXPECT_EQ(mixed.ArrayGet({2}).DumpText(), QStringLiteral("Boolean:True"));
}

TEST(VariantArrayPacked, ACopySeesNoLaterStore)
{
    Variant original = Variant::ArrayOf({Variant(1), Variant(2), Variant(3)});
    ASSERT_TRUE(original.ArrayData()->IsPacked());

    // A plain store detaches and both stay packed.
    Variant copy = original;
    EXPECT_FALSE(original.StoreArrayElement1(0, Variant(9))) << "the fast store leaves a shared array alone";
    EXPECT_EQ(copy.ArrayGet({0}).ToInt(), 1);
    const int at = 1;
    // ArrayStore copies the shared body before writing, so afterwards each Variant owns its own
    // body with a count of 1.
    original.ArrayStore(&at, 1, Variant(20));
    EXPECT_NE(original.ArrayData(), copy.ArrayData());
    EXPECT_TRUE(original.ArrayData()->IsPacked());
    EXPECT_TRUE(copy.ArrayData()->IsPacked());
    EXPECT_EQ(original.ArrayData()->refCount, 1);
    EXPECT_EQ(copy.ArrayData()->refCount, 1);
    EXPECT_EQ(original.ArrayGet({1}).ToInt(), 20);
    EXPECT_EQ(copy.ArrayGet({1}).ToInt(), 2);
    // The detached array stores in place from now on.
    EXPECT_TRUE(original.StoreArrayElement1(0, Variant(9)));
    EXPECT_EQ(original.ArrayGet({0}).ToInt(), 9);
    EXPECT_EQ(copy.ArrayGet({0}).ToInt(), 1);

    // A text stored into one copy unpacks that copy only.
    Variant third = copy;
    // third shares copy's body, so the text first detaches it and then unpacks only third's new
    // body.
    third.ArrayPut({2}, "text");
    EXPECT_FALSE(third.ArrayData()->IsPacked());
    EXPECT_TRUE(copy.ArrayData()->IsPacked());
    EXPECT_EQ(third.ArrayGet({2}).ToString(), QStringLiteral("text"));
    EXPECT_EQ(copy.ArrayGet({2}).DumpText(), QStringLiteral("Integer:3"));
    EXPECT_EQ(third.ArrayGet({0}).ToInt(), 1);

    // So does handing out a cell.
    Variant fourth = copy;
    // The write goes through the reference that ArrayAt hands out, after the shared body has been
    // detached and unpacked.
    fourth.ArrayAt(&at, 1) = Variant(-1);
    EXPECT_FALSE(fourth.ArrayData()->IsPacked());
    EXPECT_TRUE(copy.ArrayData()->IsPacked());
    EXPECT_EQ(copy.ArrayGet({1}).ToInt(), 2);
    EXPECT_EQ(fourth.ArrayGet({1}).ToInt(), -1);
}

TEST(VariantArrayPacked, ArrayAtUnpacksInPlaceKeepingEveryElement)
{
    // Rows 1 to 2 and columns 0 to 2, with the default Variant element type.
    Variant grid = Variant::CreateArray({VarArrayBound{1, 2}, VarArrayBound{0, 3}});
    for (int i = 1; i <= 2; ++i)
        for (int j = 0; j < 3; ++j)
            grid.ArrayPut({i, j}, i == 1 ? Variant(10 * i + j) : Variant(0.5 * j));
    const VariantArray* body = grid.ArrayData();
    ASSERT_TRUE(body->IsPacked());

    const int at[] = {2, 1};
    // Handing out the cell unpacks the body in place, so the reference stays tied to the array and
    // a write through it shows in ArrayGet.
    Variant& cell = grid.ArrayAt(at, 2);
    EXPECT_FALSE(grid.ArrayData()->IsPacked());
    EXPECT_EQ(grid.ArrayData(), body);
    EXPECT_EQ(cell.DumpText(), QStringLiteral("Double:0.5"));
    cell = Variant(QStringLiteral("through the cell"));
    EXPECT_EQ(grid.ArrayGet({2, 1}).ToString(), QStringLiteral("through the cell"));
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(grid.ArrayGet({1, j}).DumpText(), QStringLiteral("Integer:%1").arg(10 + j));
    // 0.5 × 2 gives 1, which is dumped as "Double:1".
    EXPECT_EQ(grid.ArrayGet({2, 2}).DumpText(), QStringLiteral("Double:1"));
}

TEST(VariantArrayPacked, MultiDimensionalArraysMatchTheFullForm)
{
    const std::vector<Value> plain = PlainValues();
    // The dimensions are -1 to 0, 0 to 2 and 5 to 8, so 2 × 3 × 4 = 24 elements. PlainValues has
    // 23 entries, so the modulo wraps once and the last element gets the first value again.
    Twins twins = MakeTwins({VarArrayBound{-1, 2}, VarArrayBound{0, 3}, VarArrayBound{5, 4}});
    size_t next = 0;
    for (int i = -1; i <= 0; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 5; k < 9; ++k) {
                const int at[] = {i, j, k};
                const Variant& value = plain[next++ % plain.size()].value;
                twins.packed.ArrayStore(at, 3, value);
                twins.full.ArrayStore(at, 3, value);
            }
        }
    }
    EXPECT_TRUE(twins.packed.ArrayData()->IsPacked());
    ExpectSameElements(twins.packed, twins.full);
    EXPECT_EQ(twins.packed.ArrayGet({0, 2, 8}).DumpText(), twins.full.ArrayGet({0, 2, 8}).DumpText());

    // The first three are each out of range in one dimension; the last two give two and four
    // indexes to a three-dimensional array.
    const std::vector<std::vector<int>> badIndexes = {{-2, 0, 5}, {0, 3, 5}, {0, 0, 9}, {0, 0}, {0, 0, 5, 0}};
    for (const std::vector<int>& indexes : badIndexes) {
        EXPECT_THROW(twins.packed.ArrayGet(indexes.data(), int(indexes.size())), EVariantBadIndexError);
        EXPECT_THROW(twins.packed.ArrayStore(indexes.data(), int(indexes.size()), Variant(1)), EVariantBadIndexError);
    }
    EXPECT_TRUE(twins.packed.ArrayData()->IsPacked()) << "a failed store changes nothing";

    Variant out(1);
    EXPECT_FALSE(twins.packed.LoadArrayElement1(0, out)) << "the fast paths take one dimension only";
    EXPECT_FALSE(twins.packed.StoreArrayElement1(0, Variant(2)));
    // The failed fast load leaves the destination's 1 in place.
    EXPECT_EQ(out.ToInt(), 1);
}

TEST(VariantArrayPacked, RedimKeepsTheFormAndEachRow)
{
    // Rows 1 to 3 and columns -2 to 2. ArrayRedim changes the high bound of the last dimension.
    Twins twins = MakeTwins({VarArrayBound{1, 3}, VarArrayBound{-2, 5}});
    for (int i = 1; i <= 3; ++i) {
        for (int j = -2; j <= 2; ++j) {
            // Negative columns get the Integer 10 × row + column; the rest get Dates.
            const Variant value = j < 0 ? Variant(10 * i + j) : Variant::FromDate(i + 0.25 * j);
            twins.packed.ArrayPut({i, j}, value);
            twins.full.ArrayPut({i, j}, value);
        }
    }
    int previousHigh = 2;
    // From high bound 2: grow to 4, shrink to -1 so only columns -2 and -1 stay, then grow to 0
    // and to 6.
    for (int high : {4, -1, 0, 6}) {
        SCOPED_TRACE(high);
        // Copies held across the redim keep their shape and elements.
        const Variant before = twins.packed;
        const Variant beforeFull = twins.full;
        twins.packed.ArrayRedim(high);
        twins.full.ArrayRedim(high);
        EXPECT_TRUE(twins.packed.ArrayData()->IsPacked());
        EXPECT_FALSE(twins.full.ArrayData()->IsPacked());
        EXPECT_EQ(twins.packed.ArrayHighBound(2), high);
        ExpectSameElements(twins.packed, twins.full);
        EXPECT_EQ(before.ArrayHighBound(2), previousHigh);
        EXPECT_TRUE(before.ArrayData()->IsPacked());
        ExpectSameElements(before, beforeFull);
        previousHigh = high;
    }
    // Rows kept what fitted; the elements that came back are Empty.
    EXPECT_EQ(twins.packed.ArrayGet({2, -2}).ToInt(), 18);
    EXPECT_EQ(twins.packed.ArrayGet({3, -1}).ToInt(), 29);
    EXPECT_TRUE(twins.packed.ArrayGet({3, 0}).IsEmpty());
    EXPECT_TRUE(twins.packed.ArrayGet({1, 6}).IsEmpty());
}

TEST(VariantArrayPacked, RedimOfASharedPackedArrayLeavesTheOtherCopyAlone)
{
    Variant array = Variant::ArrayOf({Variant(1), Variant(2), Variant(3)});
    Variant copy = array;
    // copy shares the body with array, so the redim must detach before it resizes.
    copy.ArrayRedim(0);
    copy.ArrayPut({0}, Variant(7.5));
    EXPECT_EQ(array.ArrayHighBound(1), 2);
    EXPECT_EQ(array.ArrayGet({0}).ToInt(), 1);
    EXPECT_EQ(array.ArrayGet({2}).ToInt(), 3);
    EXPECT_EQ(copy.ArrayHighBound(1), 0);
    EXPECT_EQ(copy.ArrayGet({0}).DumpText(), QStringLiteral("Double:7.5"));
    EXPECT_TRUE(array.ArrayData()->IsPacked());
    EXPECT_TRUE(copy.ArrayData()->IsPacked());
}

TEST(VariantArrayPacked, LoadingAnElementReleasesWhatTheDestinationHeld)
{
    // A text built at run time, so that isDetached shows whether out still holds a second
    // reference to it.
    const QString text = QString::number(987654);
    for (bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "full");
        Twins twins = MakeTwins({VarArrayBound{1, 2}});
        Variant& array = packed ? twins.packed : twins.full;
        // Indexes 1 and 2; element 1 is left Empty.
        array.ArrayPut({2}, Variant::FromByte(200));

        Variant out(text);
        EXPECT_FALSE(text.isDetached());
        EXPECT_FALSE(array.LoadArrayElement1(0, out)); // below the low bound
        EXPECT_FALSE(array.LoadArrayElement1(3, out)); // above the high bound
        // Loading through a by-reference Variant is not taken by the fast path.
        EXPECT_FALSE(Variant::ByRef(&array).LoadArrayElement1(1, out));
        EXPECT_EQ(out.ToString(), text) << "a failed load leaves the destination alone";

        ASSERT_TRUE(array.LoadArrayElement1(2, out));
        EXPECT_TRUE(text.isDetached()) << "the destination let go of its text";
        EXPECT_EQ(out.DumpText(), QStringLiteral("Byte:200"));
        ASSERT_TRUE(array.LoadArrayElement1(1, out));
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(array.ArrayData()->IsPacked(), packed) << "reading never changes the form";
    }
}

TEST(VariantArrayPacked, MemoryIsChargedForTheFormInUse)
{
    // 12 MiB is 12,582,912 bytes. That fits 9 bytes × 1,000,000 packed elements but not the
    // 16,000,000 bytes of the full form.
    constexpr int64_t MiB = 1024 * 1024;
    constexpr int count = 1000000;
    TMemoryGuard guard(12 * MiB);
    ASSERT_TRUE(guard.IsActive());
    // A million packed elements take 9 MB; as Variants they would take 16 MB.
    Variant array = Variant::CreateArray({VarArrayBound{0, count}});
    EXPECT_EQ(array.ArrayData()->ElementBytes() * count, 9000000);
    // A plain store fits within the packed form and needs no more memory.
    ASSERT_TRUE(array.StoreArrayElement1(count - 1, Variant(true)));

    // Unpacking needs the room of the full form: beyond the limit, the store
    // fails and leaves the array as it was.
    EXPECT_THROW(array.StoreArrayElement1(0, Variant(QStringLiteral("text"))), EOutOfMemory);
    // Both the fast path and ArrayPut raise, and neither half-unpacks the array.
    EXPECT_THROW(array.ArrayPut({1}, QStringLiteral("text")), EOutOfMemory);
    EXPECT_TRUE(array.ArrayData()->IsPacked());
    EXPECT_TRUE(array.ArrayGet({0}).IsEmpty());
    EXPECT_EQ(array.ArrayGet({count - 1}).DumpText(), QStringLiteral("Boolean:True"));
    // A text array needs the full form from creation, so even creating it goes over the limit.
    EXPECT_THROW(Variant::CreateArray({VarArrayBound{0, count}}, varUString), EOutOfMemory);
}

} // namespace
} // namespace velmora
