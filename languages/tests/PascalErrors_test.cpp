// Compile errors a user can cause, each with its message and the row and
// column where it is reported.

#include "languages/tests/PascalTestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::PascalFixture;

// Checks the compile errors users can cause in Pascal and Basic scripts: each ErrorCase row gives
// a source, the expected message and the row,col where the error is reported. ExpectError compiles
// a row's source in a new fixture for the given language, splits the error text at its
// source-position trailer, and compares both halves. PascalErrors and BasicErrors are two
// parameterised suites over the same row type and helper, differing only in the language they
// pass. A row may turn required declarations on; ExpectError always assigns the flag, so every
// other row compiles with it off.
struct ErrorCase {
    // Becomes the gtest case name through the instantiation lambdas, so it must be a valid
    // identifier and unique within its suite.
    const char* name;
    const char* source;
    const char* message;  // without the source position line
    const char* position; // "row,col"
    // When true, names that were never declared are refused; in these tables only the two
    // Undeclared rows of the Pascal table set it.
    bool requireDeclarations = false;
};

// gtest prints a failing parameter through this overload, showing the row's name instead of the
// struct's bytes.
void PrintTo(const ErrorCase& c, std::ostream* out)
{
    *out << c.name;
}

// Shared by both suites, so a Pascal row and a Basic row are checked the same way and differ only
// in language.
void ExpectError(const ErrorCase& c, TScriptLanguage language)
{
    // A new fixture for each row, so no declaration or setting from an earlier row carries over.
    PascalFixture fixture(language);
    fixture.owner.requireDeclarations = c.requireDeclarations;
    // CompileError gives an empty text when the source compiles, which has no marker, so the
    // ASSERT below fails and prints that text.
    const QString error = fixture.CompileError(QString::fromUtf8(c.source));
    const QString marker = QStringLiteral(".\r\nSource position: ");
    // The last marker is used, so the split falls at the trailer even if the message itself
    // contains that text. The marker's leading period stays out of the message, which is why
    // expected messages end without their final period.
    const qsizetype at = error.lastIndexOf(marker);
    ASSERT_GE(at, 0) << "no compile error: " << error.toStdString();
    EXPECT_EQ(error.left(at), QString::fromUtf8(c.message));
    // The row and column are read from the same trailer by the shared ErrorPosition helper.
    EXPECT_EQ(test::ErrorPosition(error), QString::fromUtf8(c.position));
}

// Separate fixture classes give each language its own suite name over the same row type.
class PascalErrors : public ::testing::TestWithParam<ErrorCase> {};

// Runs every Pascal row under slPascal.
TEST_P(PascalErrors, ReportMessageAndPosition)
{
    ExpectError(GetParam(), slPascal);
}

class BasicErrors : public ::testing::TestWithParam<ErrorCase> {};

// Runs every Basic row under slBasic.
TEST_P(BasicErrors, ReportMessageAndPosition)
{
    ExpectError(GetParam(), slBasic);
}

// Columns are 1-based. In 'x = 0x100000000' the literal starts at column 5, where the too-large
// error is placed. In 'Dim c = 1, d = c' the error falls at 17, just past the last c, so a name
// declared by a Dim is not yet known to the initializers of the same statement. The Exit rows
// check EXIT against its enclosing block: Exit Do inside a For that is itself inside a Do is still
// refused. The lambda names each case by its name field.
INSTANTIATE_TEST_SUITE_P(
    Basic, BasicErrors,
    ::testing::Values(
        ErrorCase{"ExitSubInMain", "Print(1)\nExit Sub", "Invalid EXIT", "2,8"},
        ErrorCase{"ExitForOutsideFor", "Sub A\n  Exit For\nEnd Sub", "Invalid EXIT", "2,10"},
        ErrorCase{"ExitDoInAFor", "Dim i\nDo While True\n  For i = 1 To 2\n    Exit Do\n  Next\nLoop",
                  "Invalid EXIT", "4,11"},
        ErrorCase{"ExitFunctionInASub", "Sub A\n  Exit Function\nEnd Sub", "Invalid EXIT", "2,15"},
        ErrorCase{"ReturnValueFromSub", "Sub A\n  Return 1\nEnd Sub",
                  "RETURN statement cannot return a value from SUB", "2,10"},
        ErrorCase{"HexTooLarge", "x = 0x100000000", "Integer constant too large: 0x100000000", "1,5"},
        ErrorCase{"InitializerUsesItsOwnDeclaration", "Dim c = 1, d = c",
                  "Unknown identifier or variable is not declared: 'c'", "1,17"},
        ErrorCase{"PrototypeVisibilityDiffers", "Private Sub A Forward\nPublic Sub A\nEnd Sub",
                  "Cannot redeclare routine \"A\" with a different visibility (public/private) than its prototype.",
                  "2,12"},
        ErrorCase{"NewOfAnUnknownClass", "x = New TNoSuchClass()",
                  "Unknown class or create method not found in class: 'TNoSuchClass'", "1,23"},
        ErrorCase{"WithWithoutObject", "With 1\nEnd With", "Syntax error", "1,6"},
        ErrorCase{"WithOfAPlainValue", "With Nothing\nEnd With", "Object or variable required in \"with\" clause", "1,12"},
        ErrorCase{"FormDirectiveWithoutFile", "#FORM TMyForm\nx = 1",
                  "Invalid FORM directive syntax. Correct syntax is: \"#FORM CLASSNAME, FILENAME\"", "1,1"},
        ErrorCase{"TooFewArguments", "Sub A(x, y)\nEnd Sub\nA(1)",
                  "Not enough actual parameters for subroutine 'A'. Expected 2 parameters", "3,5"},
        ErrorCase{"ByRefNeedsAVariable", "Sub A(ByRef x)\nEnd Sub\nA(1 + 2)",
                  "Subroutine 'A' expects variable reference", "3,2"},
        ErrorCase{"BlockIfWithoutEndIf", "Dim a, b\nIf a Then\n  b = 1\n", "Syntax error", "4,1"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Some traced positions: in '  x := 1 +;' the syntax error is at column 11, the semicolon after
// the dangling plus. Range errors sit at the literal's first character, column 6 of 'x := ...'.
// Unknown names are reported just past the name, as 13 for 'nothere', which spans 6 to 12. A
// forward routine that is never implemented is reported at its call as an unknown routine. FORM
// directive errors are placed at 1,1. Only the two Undeclared rows turn required declarations on.
INSTANTIATE_TEST_SUITE_P(
    Pascal, PascalErrors,
    ::testing::Values(
        // Syntax
        ErrorCase{"SyntaxErrorAtTheFarthestPosition", "begin\n  x := 1 +;\nend.", "Syntax error", "2,11"},
        ErrorCase{"VariableNamedEnd", "end := 1;", "Syntax error", "1,4"},
        ErrorCase{"IntegerTooLarge", "x := 2147483648;", "Integer constant too large: 2147483648", "1,6"},
        ErrorCase{"HexTooLarge", "x := $100000000;", "Integer constant too large: $100000000", "1,6"},
        ErrorCase{"RealTooLarge", "x := 1e999;", "Floating point constant out of range: 1e999", "1,6"},
        ErrorCase{"FormDirectiveWithoutFile", "{$FORM TMyForm}\nx := 1;",
                  "Invalid FORM directive syntax. Correct syntax is: \"$FORM CLASSNAME, FILENAME\"", "1,1"},
        // Routines
        ErrorCase{"RedeclaredRoutine", "procedure A; begin end;\nprocedure A; forward;\nbegin end.",
                  "Illegal redeclaration of routine 'A'", "2,11"},
        ErrorCase{"ReimplementedRoutine", "procedure A; begin end;\nprocedure A; begin end;\nbegin end.",
                  "Illegal reimplementation of routine 'A'.\r\nUse forward clause for prototyping", "2,11"},
        ErrorCase{"ImplementationDiffersInAName", "procedure A(x, y); forward;\nprocedure A(x, z); begin end;\nbegin end.",
                  "Implementation of routine 'A' differs from previous declaration", "2,16"},
        ErrorCase{"ImplementationDiffersInByReference",
                  "procedure A(x); forward;\nprocedure A(var x); begin end;\nbegin end.",
                  "Implementation of routine 'A' differs from previous declaration", "2,17"},
        ErrorCase{"ImplementationDiffersInCount", "procedure A(x); forward;\nprocedure A; begin end;\nbegin end.",
                  "Implementation of routine 'A' differs from previous declaration", "2,11"},
        ErrorCase{"ForwardNeverImplemented", "procedure A; forward;\nbegin\n  A;\nend.",
                  "Unknown method ou subroutine: 'A'", "3,4"},
        ErrorCase{"RedeclaredParameter", "procedure A(x);\nvar x;\nbegin end;\nbegin end.",
                  "Redeclaration of identifier 'x'", "2,5"},
        ErrorCase{"NotEnoughArgumentsForRoutine", "procedure A(x, y); begin end;\nbegin\n  A(1);\nend.",
                  "Not enough actual parameters for subroutine 'A'. Expected 2 parameters", "3,7"},
        ErrorCase{"TooManyArgumentsForRoutine", "procedure A(x); begin end;\nbegin\n  A(1, 2);\nend.",
                  "Too many parameters for subroutine 'A'. Expected 1 parameters", "3,10"},
        ErrorCase{"ConstantForVarParameter", "procedure A(var x); begin end;\nbegin\n  A(1);\nend.",
                  "Subroutine 'A' expects variable reference", "3,4"},
        ErrorCase{"AssignToRoutine", "procedure A(x); begin end;\nbegin\n  A(1) := 2;\nend.",
                  "Assign to routine 'A' is not allowed", "3,7"},
        ErrorCase{"IndexedRoutine", "function F; begin end;\nbegin\n  x := F[1];\nend.",
                  "Call indexation as an array is not supported", "3,12"},
        // Statements
        ErrorCase{"BreakOutsideLoops", "begin\n  Break;\nend.", "BREAK allowed only inside FOR, WHILE or REPEAT", "2,8"},
        ErrorCase{"ContinueOutsideLoops", "if True then Continue;", "CONTINUE allowed only inside FOR, WHILE or REPEAT",
                  "1,22"},
        ErrorCase{"ConstantAssigned", "const K = 1;\nbegin\n  K := 2;\nend.", "Cannot assign a value to constant 'K'", "3,4"},
        ErrorCase{"UndeclaredForVariable", "for i := 1 to 2 do Print(i);", "Undeclared variable 'i'", "1,15", true},
        ErrorCase{"UndeclaredAssignmentTarget", "x := 1;", "Unknown identifier or variable is not declared: 'x'", "1,2",
                  true},
        ErrorCase{"WithoutObject", "with Widget.Caption do Bump;", "Object required in \"with\" clause", "1,19"},
        ErrorCase{"WithOfUnknownClass", "v := Widget;\nwith v do Bump;",
                  "Undefined class in \"with\" clause. \r\nCast the expression to a known class or use a variable that "
                  "was declared with a defined class",
                  "2,6"},
        ErrorCase{"UnknownUnit", "uses Nowhere;\nbegin end.", "INTERNAL ERROR\r\nLibrary 'Nowhere' not found", "1,13"},
        // Names
        ErrorCase{"UnknownIdentifier", "x := nothere;", "Unknown identifier or variable is not declared: 'nothere'",
                  "1,13"},
        ErrorCase{"UnknownRoutine", "NotThere(1);", "Unknown method or routine: 'NotThere'", "1,12"},
        ErrorCase{"UnknownMemberIdentifier", "x := Widget.Nope;", "Unknown member identifier: 'Nope'", "1,17"},
        ErrorCase{"UnknownMemberMethod", "Widget.Nope(1);", "Unknown member method: 'Nope'", "1,15"},
        ErrorCase{"MemberOfAValueWithoutObject", "x := Widget.Caption.Size;", "Object required to access member: 'Size'",
                  "1,25"},
        ErrorCase{"MemberMethodOfAValueWithoutObject", "Widget.Caption.Trim(1);",
                  "Object required to access member method: 'Trim'", "1,23"},
        ErrorCase{"VariableCalled", "var v;\nbegin\n  v;\nend.", "Variable 'v' cannot be called as a function or routine",
                  "3,4"},
        ErrorCase{"InvalidUseOfClassReference", "TPasWidget;", "Invalid use of class reference 'TPasWidget'", "1,11"},
        // Forms that would leave values on the stack are refused.
        ErrorCase{"CastUsedAsStatement", "TPasWidget(Widget);", "Invalid use of class reference 'TPasWidget'", "1,19"},
        ErrorCase{"ClassReferenceIndexed", "x := TPasWidget[1];", "Invalid use of class reference 'TPasWidget'", "1,19"},
        ErrorCase{"BuiltInWordAfterADot", "x := Widget.True;", "Unknown member identifier: 'True'", "1,17"},
        ErrorCase{"CastOfAStoreTarget", "x := 1;\nx as TPasWidget := 2;", "Object required to cast to 'TPasWidget'", "2,15"},
        ErrorCase{"CastWithoutObject", "x := Widget.Caption as TPasWidget;", "Object required to cast to 'TPasWidget'",
                  "1,33"},
        // Properties
        ErrorCase{"PropertyIndexed", "x := Widget.Caption[1];",
                  "Invalid array indexing for property 'Caption'. Expected 0 dimensions", "1,23"},
        ErrorCase{"WriteOnlyPropertyRead", "x := Widget.Sink;", "Property 'Sink' cannot be readed", "1,17"},
        ErrorCase{"ReadOnlyPropertyWritten", "Widget.Serial := 1;", "Property 'Serial' cannot be written", "1,14"},
        ErrorCase{"PropertyCalled", "Widget.Caption;", "Property 'Caption' cannot be called as a method", "1,15"},
        // Methods
        ErrorCase{"MethodWithoutImplementation", "Widget.Hollow;", "Method 'Hollow' was not defined", "1,14"},
        ErrorCase{"MethodWithoutResultUsedAsValue", "x := Widget.Bump;", "Method 'Bump' not result any value", "1,17"},
        ErrorCase{"MethodWithoutObjectFollowedByMember", "x := Widget.Total.Caption;",
                  "Method 'Total' not result an object", "1,18"},
        ErrorCase{"AssignToMethod", "Widget.Bump := 1;", "Assign to method 'Bump' is not allowed", "1,12"},
        ErrorCase{"NotEnoughArgumentsForMethod", "Widget.Grow;",
                  "Not enough actual parameters for method 'Grow'. Expected 1 parameters", "1,12"},
        ErrorCase{"NotEnoughArgumentsForMethodWithDefaults", "x := Widget.Describe;",
                  "Not enough actual parameters for method 'Describe'. Expected 1 to 2 parameters", "1,21"},
        ErrorCase{"TooManyArgumentsForMethod", "Widget.Grow(1, 2);",
                  "Too many parameters for method 'Grow'. Expected 1 parameters", "1,18"},
        ErrorCase{"ConstantForVarArgumentOfMethod", "a := 1;\nWidget.Swap(a, 2);", "Method 'Swap' expects variable reference",
                  "2,15"},
        ErrorCase{"IndexedMethod", "x := Widget.Total[1];", "Method indexation as an array is not supported", "1,21"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velmora
