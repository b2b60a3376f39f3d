// Indexed read and store on texts and on (nested) multi-dimensional arrays.
#include "EngineTestSupport.h"

#include "engine/EngineErrors.h"
#include "engine/IndexedAccess.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Wraps each int in an integer Variant, the index form that IndexedRead and IndexedStore take as a
// pointer plus a count.
std::vector<Variant> Indexes(std::initializer_list<int> values)
{
    std::vector<Variant> result;
    for (int v : values)
        result.emplace_back(v);
    return result;
}

// Builds an array with dims dimensions, each given VarArrayBound{0, count}, and sets every element
// to fill by turning each flat position into one index per dimension.
Variant Cube(int dims, int count, const Variant& fill)
{
    Variant array = Variant::CreateArray(std::vector<VarArrayBound>(size_t(dims), VarArrayBound{0, count}));
    const VariantArray* data = array.ArrayData();
    const int total = int(data->Count());
    // Count() is the element total over all dimensions, so each flat position is visited once.
    for (int flat = 0; flat < total; ++flat) {
        std::vector<int> at(static_cast<size_t>(dims));
        int rest = flat;
        // Splits flat with the last dimension varying fastest. For dims 2, count 3 and flat 5,
        // at[1] = 5 % 3 = 2, rest becomes 1, and at[0] = 1, giving element (1,2).
        for (int d = dims - 1; d >= 0; --d) {
            at[size_t(d)] = rest % count;
            rest /= count;
        }
        array.ArrayAt(at.data(), dims) = fill;
    }
    return array;
}

// Positions count from 1, so 1 to 3 name the three characters, and a store replaces that one
// character with the whole stored text: "xy" at 2 turns "abc" into "axyc". Position 0 and position
// 4, one past the end, read as empty text; storing there puts "xy" before or after the text.
TEST(IndexedText, ReadAndStoreUseOneBasedCharacterPositions)
{
    struct Case {
        int index;
        const char* read;
        const char* afterStoringXy;
    };
    const std::vector<Case> cases = {
        {1, "a", "xybc"}, {2, "b", "axyc"}, {3, "c", "abxy"}, {0, "", "xyabc"}, {4, "", "abcxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Variant text(QStringLiteral("abc"));
        const std::vector<Variant> at = Indexes({c.index});
        EXPECT_EQ(IndexedRead(text, at.data(), 1).ToString(), QString::fromLatin1(c.read));
        // The store goes to a copy, so text must still read "abc" afterwards.
        Variant target = text;
        IndexedStore(target, at.data(), 1, Variant(QStringLiteral("xy")));
        EXPECT_EQ(target.ToString(), QString::fromLatin1(c.afterStoringXy));
        EXPECT_EQ(text.ToString(), QStringLiteral("abc")) << "the copy it came from is unchanged";
    }
    // A text made with FromString keeps the varString type after an integer store, and the number
    // 7 goes in as its text, giving "a7c".
    Variant eightBit = Variant::FromString(QStringLiteral("abc"));
    const std::vector<Variant> two = Indexes({2});
    IndexedStore(eightBit, two.data(), 1, Variant(7));
    EXPECT_EQ(eightBit.Type(), varString);
    EXPECT_EQ(eightBit.ToString(), QStringLiteral("a7c"));
}

// Each bad shape is tried with both read and store, and both must give the same message. The last
// case reaches a text through a one-element array with index 0, then gives it two more indexes.
TEST(IndexedErrors, BadShapesAreReportedWithTheirTexts)
{
    struct Case {
        const char* name;
        Variant value;
        std::vector<Variant> indexes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"text indexed twice", Variant(QStringLiteral("abc")), Indexes({1, 1}), "String variable has only one dimension"},
        {"number", Variant(5), Indexes({1}), "Variable is not an array"},
        {"null", Variant::Null(), Indexes({1}), "Variable is not an array"},
        {"fewer indexes than dimensions", Cube(2, 2, Variant(0)), Indexes({1}),
         "Not enough indexes for an array of 2 dimensions"},
        {"text inside an array indexed twice", Variant::ArrayOf({Variant(QStringLiteral("ab"))}), Indexes({0, 1, 1}),
         "String variable has only one dimension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            IndexedRead(c.value, c.indexes.data(), int(c.indexes.size()));
            ADD_FAILURE() << "read gave no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
        }
        // IndexedStore needs a non-const target, so each case stores into its own copy.
        Variant target = c.value;
        try {
            IndexedStore(target, c.indexes.data(), int(c.indexes.size()), Variant(1));
            ADD_FAILURE() << "store gave no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(c.message));
        }
    }
}

// The two-element array has high bound 1, so index 2 lies beyond it. Read and store both throw,
// and the high bound still being 1 afterwards shows the store did not grow the array.
TEST(IndexedArrays, OutOfBoundsIndexesAreErrorsNotWrites)
{
    Variant array = Variant::ArrayOf({Variant(1), Variant(2)});
    const std::vector<Variant> beyond = Indexes({2});
    EXPECT_THROW(IndexedRead(array, beyond.data(), 1), Exception);
    EXPECT_THROW(IndexedStore(array, beyond.data(), 1, Variant(3)), Exception);
    EXPECT_EQ(array.ArrayHighBound(1), 1);
}

// A 4-dimensional array whose element (1,0,1,0) is itself a 4-dimensional array.
Variant NestedCube()
{
    Variant outer = Cube(4, 2, Variant(0));
    const int at[] = {1, 0, 1, 0};
    // Replacing one element with a whole array makes that element the start of a second level,
    // reached by four further indexes.
    outer.ArrayAt(at, 4) = Cube(4, 3, Variant(0));
    return outer;
}

TEST(IndexedArrays, NestedArraysTakeTheOuterIndexesFirstThenTheInner)
{
    Variant outer = NestedCube();
    // Taken before the store, so the check at the end can show the store did not reach into this
    // earlier copy.
    const Variant before = outer;
    // The first four indexes (1,0,1,0) select the inner array inside the outer one, and the last
    // four (2,1,0,2) select the element inside that inner array.
    const std::vector<Variant> path = Indexes({1, 0, 1, 0, 2, 1, 0, 2});
    IndexedStore(outer, path.data(), 8, Variant(42));

    EXPECT_EQ(IndexedRead(outer, path.data(), 8).ToInt(), 42);
    // Reading with only the outer four indexes returns the inner array itself, not an element.
    const Variant inner = IndexedRead(outer, path.data(), 4);
    ASSERT_TRUE(inner.IsArray());
    EXPECT_EQ(inner.ArrayDimCount(), 4);
    EXPECT_EQ(inner.ArrayGet({2, 1, 0, 2}).ToInt(), 42);
    // The neighbouring element is still 0, so the store changed exactly one cell.
    EXPECT_EQ(inner.ArrayGet({2, 1, 0, 1}).ToInt(), 0);
    EXPECT_EQ(IndexedRead(before, path.data(), 8).ToInt(), 0) << "a copy taken before the store keeps its value";
}

TEST(IndexedArrays, MachineInstructionsStoreAndReadThroughLocalsGlobalsAndReferences)
{
    // Store(var a; g global): a[i] := 'v'; g[1, 0, 1, 0, 2, 1, 0, 2] := 7;
    // result: a[i], g[...], and the second character of a text local after storing "xy" at 2.
    ScriptFixture f([](Emitter& e) {
        // Globals declares g as global 0, and the jump skips over the routine so that global code
        // goes straight to the main block.
        e.Globals({QStringLiteral("g")});
        e.Jump(inJump, QStringLiteral("___MAIN___"));
        // The {0} marks argument 0 as a var argument (moVar), so a refers to the caller's
        // variable, while i is passed by value and t is a local.
        e.Begin(QStringLiteral("Store"), {QStringLiteral("a"), QStringLiteral("i")}, {QStringLiteral("t")}, {0});
        const int a = e.s.FindVariable(QStringLiteral("a"))->VariableIndex();
        const int t = e.s.FindVariable(QStringLiteral("t"))->VariableIndex();
        e.PushString(QStringLiteral("v"));
        e.PushVar(QStringLiteral("i"));
        // The value is pushed first, then the index, and the instruction takes a's variable index
        // with ByteArg as the index count. The Ref form stores through the reference held in a.
        e.Op(inStoreIdxVarRef, a).ByteArg = 1;
        e.PushInt(7);
        for (int index : {1, 0, 1, 0, 2, 1, 0, 2})
            e.PushInt(index);
        // Value 7 and eight indexes into global 0, the same path that IndexedStore used on
        // NestedCube above.
        e.Op(inStoreGlobalIdxVar, 0).ByteArg = 8;
        e.PushString(QStringLiteral("abc"));
        e.Store(QStringLiteral("t"));
        e.PushString(QStringLiteral("xy"));
        e.PushInt(2);
        // t holds "abc", so storing "xy" at position 2 leaves "axyc".
        e.Op(inStoreIdxVar, t).ByteArg = 1;

        // The three values pushed from here to End are what the test reads back as the three
        // elements of the result array, in push order.
        e.PushVar(QStringLiteral("i"));
        e.Op(inPushIdxVar, a).ByteArg = 1;
        for (int index : {1, 0, 1, 0, 2, 1, 0, 2})
            e.PushInt(index);
        e.Op(inPushGlobalIdxVar, 0).ByteArg = 8;
        e.PushVar(QStringLiteral("t"));
        e.End();
        e.BeginMain();
        e.End();
    });
    f.script.Compile();
    // Globals must be initialized before Cell(1) is assigned. Cell(1) is where this test and the
    // other tests read global 0.
    f.vm().InitializeGlobals();
    ASSERT_TRUE(f.vm().GlobalsInitialized());
    // g is given the nested shape before the run, so the eight-index store has an element to land
    // in.
    f.vm().Cell(1) = NestedCube();
    Variant caller = Variant::ArrayOf({Variant(0), Variant(0), Variant(0)});
    // VariantRef passes caller's address, so the store through a reaches caller's element 2.
    // Integer(2) becomes i.
    const Variant result = f.vm().ExecuteSubroutineArgs(
        QStringLiteral("Store"), {THostArg::VariantRef(&caller), THostArg::Integer(2)});
    ASSERT_TRUE(result.IsArray());
    EXPECT_EQ(result.ArrayGet({0}).ToString(), QStringLiteral("v"));
    EXPECT_EQ(result.ArrayGet({1}).ToInt(), 7);
    EXPECT_EQ(result.ArrayGet({2}).ToString(), QStringLiteral("axyc"));
    EXPECT_EQ(caller.ArrayGet({2}).ToString(), QStringLiteral("v")) << "stored through the var argument";
    const int at[] = {1, 0, 1, 0, 2, 1, 0, 2};
    const std::vector<Variant> path(std::begin(at), std::end(at));
    EXPECT_EQ(IndexedRead(f.vm().Cell(1), path.data(), 8).ToInt(), 7) << "the global keeps the store";
}

TEST(IndexedArrays, IndexingATextTwiceOnTheMachineIsARuntimeError)
{
    ScriptFixture f([](Emitter& e) {
        e.Begin(QStringLiteral("Twice"), {QStringLiteral("s")});
        e.PushInt(1);
        e.PushInt(1);
        // ByteArg 2 makes the instruction take both pushed 1s as indexes into the text argument,
        // which the text cannot accept.
        e.Op(inPushIdxVar, -1).ByteArg = 2;
        e.End();
    });
    try {
        f.vm().ExecuteSubroutine(QStringLiteral("Twice"), Variant(QStringLiteral("abc")));
        FAIL();
    } catch (const EluScripterRuntime& error) {
        // On the machine, the IndexedRead message arrives wrapped in EluScripterRuntime, with the
        // instruction name appended.
        EXPECT_TRUE(error.Message().contains(
            QStringLiteral("String variable has only one dimension when evaluating instruction PushIdxVar")))
            << qPrintable(error.Message());
    }
}

} // namespace
} // namespace velmora::test
