// The built-in functions of the system library, each row a real script
// compiled and run by a Pascal scripter: the lines it shows, then the error
// that ended the run (class: message). Errors a script catches are shown as
// LastExceptionClassName: LastExceptionMessage.
#include "LibrariesTestSupport.h"

#include <QTemporaryDir>

namespace velmora::test {
namespace {

// One row per built-in check; the fields are pasted around "begin" and "end." to form a whole
// program.
struct BuiltInCase {
    const char* name;
    const char* declarations; // before "begin"
    const char* body;         // between "begin" and "end."
    const char* expected;
};

// Reports the exception of the statement in the except part.
#define CATCH(statement)                                                                                     \
    "try\n  " statement ";\nexcept\n  ShowMessage(LastExceptionClassName + ': ' + LastExceptionMessage);\nend;"

// Worked numbers from the rows: Round ties to even (2.5 to 2, 3.5 to 4, -2.5 to -2); SetOf([0, 2])
// is 1 + 4 = 5, [1, 33] gives 2 so 33 adds nothing, and [31] sets the sign bit, -2147483648; Inc
// past 2147483647 shows 2147483648 without wrapping; Sqr(100000) likewise shows 10000000000.
const BuiltInCase kBuiltIns[] = {
    // --- Texts ---
    {"OrdAndChr", "", "ShowMessage(Ord('')); ShowMessage(Ord('A')); ShowMessage(Chr(65)); ShowMessage(Ord(Chr(8364)));",
     "0\n65\nA\n8364\n"},
    {"OrdOfOrdinals", "", "ShowMessage(Ord(True)); ShowMessage(Ord(7));", "1\n7\n"},
    {"CaseMapping", "",
     "ShowMessage(UpperCase('abc\xC3\xA4')); ShowMessage(LowerCase('ABC\xC3\x84')); "
     "ShowMessage(AnsiUpperCase('abc\xC3\xA4')); ShowMessage(AnsiLowerCase('ABC\xC3\x84'));",
     "ABC\xC3\xA4\nabc\xC3\x84\nABC\xC3\x84\nabc\xC3\xA4\n"},
    {"Comparisons", "",
     "ShowMessage(CompareStr('a', 'b')); ShowMessage(CompareStr('abc', 'ab')); ShowMessage(CompareText('ABC', 'abd')); "
     "ShowMessage(CompareText('Abc', 'aBC')); ShowMessage(AnsiCompareText('abc', 'ABC')); "
     "ShowMessage(AnsiCompareStr('abc', 'abd'));",
     "-1\n1\n-1\n0\n0\n-1\n"},
    {"Trimming", "", "ShowMessage('[' + Trim('  x y  ') + ']' + TrimLeft('  x ') + '|' + TrimRight(' x  ') + '|');",
     "[x y]x | x|\n"},
    {"IsValidIdent", "", "ShowMessage(IsValidIdent('_a1')); ShowMessage(IsValidIdent('1a')); ShowMessage(IsValidIdent(''));",
     "True\nFalse\nFalse\n"},
    {"CopyClampsItsRange", "",
     "ShowMessage(Copy('abc', 2, 5)); ShowMessage(Copy('abc', 0, 2)); ShowMessage('[' + Copy('abc', 4, 1) + ']');",
     "bc\nab\n[]\n"},
    {"DeleteAndInsertChangeTheVariable", "var s: String;",
     "s := 'abcdef'; Delete(s, 2, 3); ShowMessage(s); Insert('XY', s, 2); ShowMessage(s); Insert('!', s, 99); "
     "ShowMessage(s);",
     "aef\naXYef\naXYef!\n"},
    {"PosAndLength", "",
     "ShowMessage(Pos('b', 'abcb')); ShowMessage(Pos('z', 'abc')); ShowMessage(Length('h\xC3\xA9llo')); "
     "ShowMessage(Length(''));",
     "2\n0\n5\n0\n"},
    {"VarToStr", "", "ShowMessage('[' + VarToStr(Null) + ']' + VarToStr(12));", "[]12\n"},

    // --- Conversions ---
    {"IntegerTexts", "",
     "ShowMessage(IntToStr(-42)); ShowMessage(IntToHex(255, 4)); ShowMessage(StrToInt(' 12')); "
     "ShowMessage(StrToInt('$1F')); ShowMessage(StrToIntDef('x', 7));",
     "-42\n00FF\n12\n31\n7\n"},
    {"StrToIntOfNoNumber", "", CATCH("StrToInt('x')"), "EConvertError: 'x' is not a valid integer value\n"},
    {"FloatTexts", "",
     "ShowMessage(FloatToStr(0.5)); ShowMessage(StrToFloat('2.25') * 2); ShowMessage(FormatFloat('0.00', 3.14159)); "
     "ShowMessage(FormatFloat('#,##0', 1234567));",
     "0.5\n4.5\n3.14\n1,234,567\n"},
    {"StrToFloatOfNoNumber", "", CATCH("StrToFloat('1.2.3')"),
     "EConvertError: '1.2.3' is not a valid floating point value\n"},
    {"Format", "",
     "ShowMessage(Format('%d-%s', [1, 'a'])); ShowMessage(Format('%5.2f|%x|%s|%3d', [3.14159, 255, 'z', 7]));",
     "1-a\n 3.14|FF|z|  7\n"},
    {"FormatWithoutVector", "", CATCH("Format('%d', 1)"),
     "EluRuntimeError: Format function expects second argument as a variant vector\n"},
    {"FormatOfWrongKind", "", CATCH("Format('%d', ['x'])"),
     "EConvertError: Format '%d' invalid or incompatible with argument\n"},
    {"FormatMissingArgument", "", CATCH("Format('%d %d', [1])"), "EConvertError: No argument for format '%d %d'\n"},

    // --- Dates ---
    {"EncodeAndDecodeDate", "var d, y, m, dd: Variant;",
     "d := EncodeDate(2024, 2, 29); ShowMessage(d); DecodeDate(d, y, m, dd); "
     "ShowMessage(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(dd));",
     "45351\n2024-2-29\n"},
    {"EncodeAndDecodeTime", "var h, n, s, ms: Variant;",
     "DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms); "
     "ShowMessage(IntToStr(h) + ':' + IntToStr(n) + ':' + IntToStr(s) + '.' + IntToStr(ms));",
     "13:45:30.250\n"},
    {"InvalidDate", "", CATCH("EncodeDate(2023, 2, 29)"), "EConvertError: Invalid argument to date encode\n"},
    {"DateArithmetic", "",
     "ShowMessage(DayOfWeek(EncodeDate(2024, 1, 1))); "
     "ShowMessage(FormatDateTime('yyyy-mm-dd', IncMonth(EncodeDate(2024, 1, 31), 1))); "
     "ShowMessage(IsLeapYear(1900)); ShowMessage(IsLeapYear(2000));",
     "2\n2024-02-29\nFalse\nTrue\n"},
    {"DateTexts", "var d: Variant;",
     "d := EncodeDate(2024, 3, 5) + EncodeTime(14, 5, 0, 0); ShowMessage(DateToStr(d)); ShowMessage(TimeToStr(d)); "
     "ShowMessage(DateTimeToStr(d)); ShowMessage(StrToDate(DateToStr(d)) = EncodeDate(2024, 3, 5)); "
     "ShowMessage(FormatDateTime('hh:nn', StrToTime('14:05'))); "
     "ShowMessage(StrToDateTime(DateTimeToStr(d)) = d);",
     "3/5/2024\n2:05:00 PM\n3/5/2024 2:05:00 PM\nTrue\n14:05\nTrue\n"},
    {"Clock", "",
     "ShowMessage(Now >= Date); ShowMessage(Now < Date + 1); ShowMessage(Time >= 0); ShowMessage(Time < 1);",
     "True\nTrue\nTrue\nTrue\n"},

    // --- Numbers ---
    {"RoundTiesToEven", "",
     "ShowMessage(Round(2.5)); ShowMessage(Round(3.5)); ShowMessage(Round(-2.5)); ShowMessage(Round(2.6)); "
     "ShowMessage(Round(1e10));",
     "2\n4\n-2\n3\n10000000000\n"},
    {"TruncIntFrac", "",
     "ShowMessage(Trunc(-2.7)); ShowMessage(Int(2.7)); ShowMessage(Frac(2.75)); ShowMessage(Trunc(7));",
     "-2\n2\n0.75\n7\n"},
    {"AbsAndSqr", "",
     "ShowMessage(Abs(-3)); ShowMessage(Abs(-2.5)); ShowMessage(Sqr(3)); ShowMessage(Sqr(1.5)); "
     "ShowMessage(Sqr(100000));",
     "3\n2.5\n9\n2.25\n10000000000\n"},
    {"Transcendentals", "",
     "ShowMessage(Sqrt(16)); ShowMessage(Exp(0)); ShowMessage(Ln(Exp(2))); ShowMessage(Sin(0)); ShowMessage(Cos(0)); "
     "ShowMessage(Round(ArcTan(1) * 4 * 1000));",
     "4\n1\n2\n0\n1\n3142\n"},
    {"SqrtOfNegative", "", CATCH("Sqrt(-1)"), "EInvalidOp: Invalid floating point operation\n"},
    {"LnOfZero", "", CATCH("Ln(0)"), "EZeroDivide: Floating point division by zero\n"},
    {"ExpOverflow", "", CATCH("Exp(1000)"), "EOverflow: Floating point overflow\n"},
    {"OddAndRandom", "var r: Variant;",
     "ShowMessage(Odd(3)); ShowMessage(Odd(-4)); r := Random; ShowMessage(r >= 0); ShowMessage(r < 1);",
     "True\nFalse\nTrue\nTrue\n"},
    {"IncAndDec", "var x: Integer;",
     "x := 5; Inc(x); ShowMessage(x); Dec(x); Dec(x); ShowMessage(x); x := 2147483647; Inc(x); ShowMessage(x);",
     "6\n4\n2147483648\n"},
    {"IncOnAConstant", "", "Inc(5);", "EluCompileError: Method 'Inc' expects variable reference.\nSource position: 3,4"},

    // --- Variants ---
    {"VarIsNullAndAssigned", "var v: Variant;",
     "ShowMessage(VarIsNull(v)); v := 0; ShowMessage(VarIsNull(v)); ShowMessage(Assigned(v)); "
     "ShowMessage(Assigned(5)); ShowMessage(Assigned(nil));",
     "True\nFalse\nFalse\nTrue\nFalse\n"},
    {"ArrayBounds", "var a: Variant;",
     "a := VarArrayCreate([2, 5], 12); ShowMessage(Low(a)); ShowMessage(High(a)); "
     "a := VarArrayCreate([0, 1, 10, 12], 12); ShowMessage(VarArrayLowBound(a, 2)); "
     "ShowMessage(VarArrayHighBound(a, 2)); ShowMessage(VarArrayHighBound(a, 1));",
     "2\n5\n10\n12\n1\n"},
    {"VarArrayCreateTypes", "var a: Variant;",
     "a := VarArrayCreate([0, 2], 3); a[1] := 7; ShowMessage(a[0] + a[1]);", "7\n"},
    {"VarArrayCreateOddBounds", "", CATCH("VarArrayCreate([1], 12)"), "EluRuntimeError: Invalid array dimension\n"},
    {"VarArrayCreateNoArray", "", CATCH("VarArrayCreate(5, 12)"), "EluRuntimeError: Invalid array dimension\n"},
    {"VarArrayCreateReversed", "", CATCH("VarArrayCreate([5, 1], 12)"), "EluRuntimeError: Invalid array dimension\n"},
    {"HighOfNoArray", "", CATCH("High(5)"), "EluRuntimeError: High expects an array\n"},
    {"SetOf", "", "ShowMessage(SetOf([0, 2])); ShowMessage(SetOf([])); ShowMessage(SetOf([1, 33])); ShowMessage(SetOf([31]));",
     "5\n0\n2\n-2147483648\n"},

    // --- Engine ---
    {"RaiseInsideTry", "",
     "try\n  Raise('Boom');\nexcept\n  ShowMessage(LastExceptionMessage); ShowMessage(LastExceptionClassName); "
     "ShowMessage(LastExceptionHelpContext);\nend;",
     "Boom\nEluRuntimeError\n0\n"},
    {"InterpretTextThatDoesNotCompileIsACatchableError", "", CATCH("Interpret('1')"),
     "EluCompileError: Syntax error.\r\nSource position: 2,1\n"},
    {"AutomationIsNotAvailable", "", CATCH("CreateOleObject('Word.Application')"),
     "EluRuntimeError: CreateOleObject is not available yet: automation objects are not supported\n"},
    {"MachineAndScripter", "",
     "ShowMessage(Assigned(Machine)); ShowMessage(Machine = Machine); ShowMessage(Assigned(Scripter)); "
     "ShowMessage(Internal <> nil);",
     "True\nTrue\nTrue\nTrue\n"},
};

// Joins the scripter fixture, which supplies Run and the recording interface, with the case table
// as parameter.
class BuiltInTest : public ScripterTest, public ::testing::WithParamInterface<BuiltInCase> {};

TEST_P(BuiltInTest, ScriptShowsExpectedOutput)
{
    const BuiltInCase& c = GetParam();
    // With empty declarations the program has an empty row 1, "begin" on row 2 and the body on row
    // 3, which is why Inc(5) is reported at 3,4, the parenthesis after "Inc".
    const QString source = QString::fromUtf8(c.declarations) + QStringLiteral("\nbegin\n") +
                           QString::fromUtf8(c.body) + QStringLiteral("\nend.\n");
    // The built source is printed on failure, so a wrong row can be read as the program that ran.
    EXPECT_EQ(Run(source), QString::fromUtf8(c.expected)) << source.toStdString();
}

// Test names come from the case names, which must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(SystemLibrary, BuiltInTest, ::testing::ValuesIn(kBuiltIns),
                         [](const ::testing::TestParamInfo<BuiltInCase>& info) { return std::string(info.param.name); });

// --- Raise outside a protected block ---

TEST_F(ScripterTest, RaiseOutsideTryIsARuntimeErrorWithTheTextAndTheDump)
{
    // Raise outside a try ends the run: earlier output stays, then the runtime error text follows.
    const QString result = Run(QStringLiteral("begin\n  ShowMessage('before');\n  Raise('Out of cheese');\nend.\n"));
    EXPECT_TRUE(result.startsWith(QStringLiteral("before\nEluScripterRuntime: RUNTIME ERROR\nOut of cheese when evaluating instruction CallProc")))
        << result.toStdString();
    // Only the row is checked; Raise is on row 3 of this program.
    EXPECT_TRUE(result.contains(QStringLiteral("Source position: 3,"))) << result.toStdString();
}

// --- Dialogs ---

TEST_F(ScripterTest, InputQueryWritesTheAnswerBackOnlyWhenAccepted)
{
    // One answer is queued: the first InputQuery takes "Ada" and returns True, the second finds
    // none, returns False and leaves the variable as it was.
    ui->answers = QStringList{QStringLiteral("Ada")};
    const QString result = Run(QStringLiteral(
        "var Name: String;\nbegin\n  Name := 'nobody';\n"
        "  ShowMessage(InputQuery('Login', 'Your name?', Name)); ShowMessage(Name);\n"
        "  ShowMessage(InputQuery('Again', 'Once more?', Name)); ShowMessage(Name);\n  Beep;\nend.\n"));
    EXPECT_EQ(result, QStringLiteral("True\nAda\nFalse\nAda\n"));
    ASSERT_EQ(ui->queries.size(), 2u);
    EXPECT_EQ(ui->queries[0].caption, QStringLiteral("Login"));
    EXPECT_EQ(ui->queries[0].prompt, QStringLiteral("Your name?"));
    // Each query records the variable's value at the time of the call: "nobody", then the accepted
    // "Ada".
    EXPECT_EQ(ui->queries[0].value, QStringLiteral("nobody"));
    EXPECT_EQ(ui->queries[1].value, QStringLiteral("Ada"));
    // Beep is counted by the recording interface rather than sounding.
    EXPECT_EQ(ui->beeps, 1);
}

TEST_F(ScripterTest, ShowMessageWithoutAUserInterfaceFailsClearly)
{
    // Removing the interface returns the recording one, which is put back before the checks so a
    // failed expectation cannot leave later tests without it.
    std::unique_ptr<TScriptUiService> recording = SetScriptUiService(nullptr);
    const QString result = Run(QStringLiteral("begin\n  ShowMessage('hi');\nend.\n"));
    SetScriptUiService(std::move(recording));
    EXPECT_TRUE(result.startsWith(QStringLiteral("EluScripterRuntime: RUNTIME ERROR\nShowMessage needs a user "
                                                 "interface, and none is available when evaluating")))
        << result.toStdString();
}

// --- Files ---

TEST_F(ScripterTest, TextFileRoundTripThroughAScript)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    // Appending two empty WriteLn calls first ends the unterminated "42" line, then writes an
    // empty one; lines end in CR LF, so positions run first 7, second 15, 42 19, empty 21,
    // appended 31, which is also the size.
    const QString result = Run(QStringLiteral(
        "var F: Variant; Line: String;\nbegin\n"
        "  AssignFile(F, '%1');\n"
        "  Rewrite(F); WriteLn(F, 'first'); Write(F, 'sec'); WriteLn(F, 'ond'); Write(F, 42); CloseFile(F);\n"
        "  Append(F); WriteLn(F, ''); WriteLn(F, ''); WriteLn(F, 'appended'); ShowMessage(FilePos(F)); CloseFile(F);\n"
        "  Reset(F); ShowMessage(FileSize(F));\n"
        "  while not EOF(F) do\n  begin\n    Line := ReadLn(F); ShowMessage('<' + Line + '> ' + IntToStr(FilePos(F)));\n  end;\n"
        "  ShowMessage('[' + ReadLn(F) + ']');\n  CloseFile(F);\nend.\n")
                                 .arg(path));
    // After the last line EOF is reached and a further ReadLn returns an empty string rather than
    // failing.
    EXPECT_EQ(result, QStringLiteral("31\n31\n<first> 7\n<second> 15\n<42> 19\n<> 21\n<appended> 31\n[]\n"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes on disk confirm the CR LF line ends that the position arithmetic relies on.
    EXPECT_EQ(file.readAll(), QByteArray("first\r\nsecond\r\n42\r\n\r\nappended\r\n"));
}

TEST_F(ScripterTest, FileErrorsAreInputOutputErrors)
{
    // Reset of a missing file, reads of an unopened or unassigned variable, reading a file open
    // for writing, writing after CloseFile and writing a file open for reading each raise
    // EInOutError, and the script catches them all.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    const QString result = Run(QStringLiteral(
        "var F, G: Variant;\nbegin\n"
        "  AssignFile(F, '%1');\n" CATCH("Reset(F)") "\n" CATCH("ReadLn(F)") "\n" CATCH("ReadLn(G)") "\n"
        "  Rewrite(F);\n" CATCH("ReadLn(F)") "\n  CloseFile(F);\n" CATCH("Write(F, 1)") "\n"
        "  Reset(F); ShowMessage(EOF(F));\n" CATCH("WriteLn(F, 1)") "\nend.\n")
                                 .arg(missing));
    // Rewrite created the file empty, so the later Reset succeeds and EOF is True at once.
    EXPECT_EQ(result, QStringLiteral("EInOutError: Cannot open file \"%1\". No such file or directory\n"
                                     "EInOutError: File \"%1\" is not open\n"
                                     "EInOutError: File variable is not assigned; call AssignFile first\n"
                                     "EInOutError: File \"%1\" is not open for reading\n"
                                     "EInOutError: File \"%1\" is not open\n"
                                     "True\n"
                                     "EInOutError: File \"%1\" is not open for writing\n")
                          .arg(missing));
}

TEST_F(ScripterTest, ChdirChangesTheDirectoryFilesAreFoundIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath(QStringLiteral("here.txt")), QStringLiteral("found\n"));
    // Chdir changes the process's current directory, so the old one is kept and restored after the
    // run.
    const QString previous = QDir::currentPath();
    const QString result = Run(QStringLiteral("var F: Variant;\nbegin\n  Chdir('%1');\n"
                                              "  AssignFile(F, 'here.txt'); Reset(F); ShowMessage(ReadLn(F));\n" CATCH(
                                                  "Chdir('%1/none')") "\nend.\n")
                                   .arg(dir.path()));
    QDir::setCurrent(previous);
    // A relative name opened after Chdir is found in the new directory; a missing directory gives
    // an EInOutError.
    EXPECT_EQ(result, QStringLiteral("found\nEInOutError: Cannot change to directory \"%1/none\"\n").arg(dir.path()));
}

// --- TObject members ---

TEST_F(ScripterTest, ObjectsMadeByCreateAreFreedByFree)
{
    // TStringList must be defined before a script can create it; TComponent needs no definition
    // here.
    scripter->DefineClass(TStringList::StaticClass());
    const QString result = Run(QStringLiteral(
        "var L, C: Variant;\nbegin\n  L := TStringList.Create; ShowMessage(L is TStringList);\n"
        "  L.Free; ShowMessage(L is TStringList);\n"
        "  C := TComponent.Create(nil); ShowMessage(C is TComponent); ShowMessage(C is TStringList); C.Free;\nend.\n"));
    // After Free, "is" no longer matches the variable's class, and Create accepts nil as owner.
    EXPECT_EQ(result, QStringLiteral("True\nFalse\nTrue\nFalse\n"));
}

TEST_F(ScripterTest, FreeRefusesObjectsOfTheScripter)
{
    // The system library and the scripter refuse Free with a catchable error; an uncaught Free
    // ends the run, so "STILL HERE" is never shown and only the prefix of the last message is
    // checked.
    const QString result = Run(QStringLiteral("begin\n" CATCH("Internal.Free") "\n" CATCH("Scripter.Free") "\n"
                                              "  Free;\n  ShowMessage(UpperCase('still here'));\nend.\n"));
    EXPECT_TRUE(result.startsWith(QStringLiteral(
        "EluRuntimeError: An object of class 'TluSystemLibrary' belongs to the scripter and cannot be freed by a script\n"
        "EluRuntimeError: An object of class 'TluScripter' belongs to the scripter and cannot be freed by a script\n"
        "EluScripterRuntime: RUNTIME ERROR\nAn object of class")))
        << result.toStdString();
}

} // namespace
} // namespace velmora::test
