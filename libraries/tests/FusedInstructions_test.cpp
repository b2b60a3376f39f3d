// The link step's superinstructions (engine/VmFusion) must compute exactly
// what the single instructions compute. Each program runs twice: normally,
// and with the machine's per-instruction hook switched on, which makes every
// fused handler fall back to running one instruction at a time. Both runs
// must print the expected output, runtime errors (with their instruction
// dumps and positions) included.
#include "LibrariesTestSupport.h"

#include "engine/Breaks.h"
#include "engine/Instruction.h"
#include "engine/MachineOps.h"
#include "engine/VirtualMachine.h"

#include <ostream>

namespace velmora::test {
namespace {

struct FusionCase {
    const char* name;
    const char* source;
    const char* expected;
};

// GoogleTest prints a parameter through this overload, so a failing case shows its name instead of
// its whole source text.
void PrintTo(const FusionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FusedInstructions : public ScripterTest, public ::testing::WithParamInterface<FusionCase> {
protected:
    // The flag switches the per-instruction hook; with it on, every fused handler runs its
    // instructions one at a time, and RunDefault compiles only when the script is not compiled
    // yet.
    QString RunProgram(const QString& source, bool oneInstructionAtATime)
    {
        scripter->SetSourceText(source);
        scripter->SetCallExecHookEvent(oneInstructionAtATime);
        return RunDefault();
    }
};

TEST_P(FusedInstructions, ComputeWhatTheSingleInstructionsCompute)
{
    const QString source = QString::fromUtf8(GetParam().source);
    const QString expected = QString::fromUtf8(GetParam().expected);
    // The same expected text serves both runs, so any difference between the fused and the
    // one-at-a-time paths fails the test, down to the error dump and position.
    EXPECT_EQ(RunProgram(source, false), expected);
    EXPECT_EQ(RunProgram(source, true), expected);
}

// A break on every breakable line, each continued at once: the patched
// records run as their saved copies, so output and errors stay the same, and
// the pauses fall on the same rows whether the fused handlers run or not.
TEST_P(FusedInstructions, BreaksOnEveryLineChangeNothing)
{
    const QString source = QString::fromUtf8(GetParam().source);
    const QString expected = QString::fromUtf8(GetParam().expected);
    scripter->SetSourceText(source);
    TluScript& script = *scripter->DefaultScript();
    // Source positions are resolved before the breakable lines are read, and a break is then set
    // on each of those lines.
    script.ResolveSourcePositions(true);
    for (int line : script.BreakableLines())
        script.Breaks().Add(line);
    // Indexed by the bool: pauses[0] collects the fused run, pauses[1] the one-at-a-time run.
    QList<int> pauses[2];
    for (bool slow : {false, true}) {
        // The hook is replaced for each run; it records the current line and clears the pause at
        // once, so the program runs on to its normal end.
        scripter->OnDebugHook = [&, slow](TObject*) {
            pauses[slow] << scripter->CurrentLine();
            scripter->SetPaused(false);
        };
        EXPECT_EQ(RunProgram(source, slow), expected) << (slow ? "one instruction at a time" : "fused");
    }
    // Without this check two empty lists would compare equal and the test would pass without ever
    // pausing.
    EXPECT_FALSE(pauses[0].isEmpty());
    EXPECT_EQ(pauses[0], pauses[1]);
}

// Each case prints both a normal and an error path; div and mod truncate toward zero (F(-17, 5)
// shows -3 and -2), Integer overflow widens instead of wrapping (2147483647 + 1 shows 2147483648),
// and errors carry the instruction, the top of the stack and the source row and column.
const FusionCase kCases[] = {
    {"IntegerArithmetic",
     R"(function F(a, b: Integer): Integer;
        var x: Integer;
        begin
          x := a + b; ShowMessage(x);
          x := a - b; ShowMessage(x);
          ShowMessage(a div b); ShowMessage(a mod b); ShowMessage(a mod 3); ShowMessage(a div 3);
          ShowMessage(a - 1); ShowMessage(7 + a);
        end;
        begin F(17, 5); F(-17, 5); end.)",
     "22\n12\n3\n2\n2\n5\n16\n24\n-12\n-22\n-3\n-2\n-2\n-5\n-18\n-10\n"},
    {"OverflowWidensAsTheOperatorDoes",
     R"(function F(a: Integer): Integer;
        var x;
        begin
          x := a + 1; ShowMessage(x);
          x := a - 1; ShowMessage(x);
          ShowMessage(a + a);
        end;
        begin F(2147483647); F(-2147483647 - 1); end.)",
     "2147483648\n2147483646\n4294967294\n-2147483647\n-2147483649\n-4294967296\n"},
    {"MulAndSlashGiveDoubles",
     R"(function F(a, b): Integer;
        var x;
        begin
          x := a * b; ShowMessage(x);
          x := a / b; ShowMessage(x);
          ShowMessage(a * 2); ShowMessage(a + 0.5);
        end;
        begin F(6, 4); F(1.5, 2); end.)",
     "24\n1.5\n12\n6.5\n3\n0.75\n3\n2\n"},
    {"TextsAndNumbersMixAsVariants",
     R"(function F(a, b): Integer;
        var x;
        begin
          x := a + b; ShowMessage(x);
          x := a - b; ShowMessage(x);
          ShowMessage(a < b);
        end;
        begin F('40', 2); F(2, '40'); F('ab', 'cd'); end.)",
     "42\n38\nFalse\n42\n-38\nTrue\nabcd\n"
     "EluScripterRuntime: RUNTIME ERROR\nCould not convert variant of type (UnicodeString) into type (Double) "
     "when evaluating instruction OperSub ($0,$0,$0,$0,'').\n"
     "Stack content is: [UnicodeString:cd,UnicodeString:ab,UnicodeString:abcd,Null...].\nSource position: 5,20"},
    {"DivisionByZeroNamesTheOperator",
     R"(function F(a, b: Integer): Integer;
        begin
          Result := a mod b;
        end;
        begin ShowMessage(F(7, -1)); ShowMessage(F(7, 0)); end.)",
     "0\nEluScripterRuntime: RUNTIME ERROR\nDivision by zero when evaluating instruction OperMod ($0,$0,$0,$0,'').\n"
     "Stack content is: [Integer:0,Integer:7,Null,Integer:0...].\nSource position: 3,27"},
    {"ComparisonsBranch",
     R"(function F(a, b): Integer;
        begin
          if a < b then ShowMessage('lt');
          if a <= b then ShowMessage('le');
          if a = b then ShowMessage('eq');
          if a <> b then ShowMessage('ne');
          if a >= b then ShowMessage('ge');
          if a > b then ShowMessage('gt');
          if a < 10 then ShowMessage('small');
        end;
        begin F(1, 2); F(2, 2); F(2.5, 2); F('a', 'b'); end.)",
     "lt\nle\nne\nsmall\nle\neq\nge\nsmall\nne\nge\ngt\nsmall\nlt\nle\nne\n"
     "EluScripterRuntime: RUNTIME ERROR\nCould not convert variant of type (UnicodeString) into type (Double) "
     "when evaluating instruction OperLess ($0,$0,$0,$0,'').\n"
     "Stack content is: [Integer:10,UnicodeString:a,Null,UnicodeString:b...].\nSource position: 9,19"},
    {"CountedLoopsEndAtTheirBounds",
     R"(function F(n): Integer;
        var i, s: Integer;
        begin
          s := 0;
          for i := 1 to n do s := s + i;
          ShowMessage(s);
          for i := n downto 1 do s := s - i;
          ShowMessage(s);
          for i := 1 to n do begin s := s + 1; i := i + 1; end;
          ShowMessage(s); ShowMessage(i);
          for i := 2147483646 to 2147483647 do ShowMessage(i);
          for i :=
            3
            downto
            n - 1
            do s := s + i;
          ShowMessage(s);
        end;
        begin F(10); F(0); F(2.5); end.)",
     "55\n0\n5\n11\n2147483646\n2147483647\n5\n"
     "0\n0\n0\n1\n2147483646\n2147483647\n5\n"
     "3\n-1\n0\n3\n2147483646\n2147483647\n5\n"},
    {"TextAppendsKeepOtherCopies",
     R"(function F(n: Integer): Integer;
        var s, t, u: String; i: Integer;
        begin
          s := '';
          for i := 1 to n do s := s + Chr(65 + i);
          t := s;
          s := s + '!';
          u := s;
          s := s + s;
          t := t + '?';
          ShowMessage(s); ShowMessage(t); ShowMessage(u);
          s := 'x';
          s := s + 1;
          ShowMessage(s);
        end;
        begin F(3); end.)",
     "BCD!BCD!\nBCD?\nBCD!\n"
     "EluScripterRuntime: RUNTIME ERROR\nCould not convert variant of type (UnicodeString) into type (Double) "
     "when evaluating instruction OperAdd ($0,$0,$0,$0,'').\n"
     "Stack content is: [Integer:1,UnicodeString:x,Integer:3,Integer:4...].\nSource position: 13,20"},
    {"ElementReadsAndWrites",
     R"(function F(n: Integer): Integer;
        var a, b, c; i: Integer;
        begin
          a := VarArrayCreate([1, n], 12);
          for i := 1 to n do a[i] := i * 10;
          b := a;
          i := 2;
          a[i] := True;
          c := 'abc';
          c[i] := 'x';
          ShowMessage(a[i]); ShowMessage(b[i]); ShowMessage(c);
          b := VarArrayCreate([0, 1], 12);
          i := 1;
          b[i] := b;
          ShowMessage(VarArrayHighBound(b[i], 1)); ShowMessage(VarIsNull(b[0]));
          i := n + 1;
          ShowMessage(a[i]);
        end;
        begin F(3); end.)",
     "True\n20\naxc\n1\nFalse\n"
     "EluScripterRuntime: RUNTIME ERROR\nVariant or safe array index out of bounds when evaluating instruction "
     "PushIdxVar ($1,$1,$0,$0,'a').\n"
     "Stack content is: [Integer:3,Integer:4,UnicodeString:axc,...].\nSource position: 17,27"},
    {"WholeExpressions",
     R"(function F(a, b, c): Integer;
        var x, t;
        begin
          x := a * 2 + b mod c - c div 2; ShowMessage(x);
          x := (a + b) * (b - c) / 4; ShowMessage(x);
          t := a + 1 < b * 2; ShowMessage(t);
          if (a mod 2 = 0) then ShowMessage('even') else ShowMessage('odd');
          if a + b + c > 10 then ShowMessage('big');
          ShowMessage(a + b * c - 1);
        end;
        begin F(4, 7, 5); F(2.5, 7, 5); F(3, 2147483647, 1); F(1, 2, 0); end.)",
     "8\n5.5\nTrue\neven\nbig\n38\n"
     "5\n4.75\nTrue\neven\nbig\n36.5\n"
     "6\n1.15292150460685E18\nTrue\nodd\nbig\n2147483649\n"
     "EluScripterRuntime: RUNTIME ERROR\nDivision by zero when evaluating instruction OperMod ($0,$0,$0,$0,'').\n"
     "Stack content is: [Integer:0,Integer:2,Double:2,Null...].\nSource position: 4,32"},
    {"CallResultsAndErrorsInCalls",
     R"(function Twice(v): Integer;
        begin
          Result := v * 2;
        end;
        function F(n: Integer): Integer;
        var x, t: Integer;
        begin
          x := Length(Copy('abcdef', 2, n)) + Twice(n);
          ShowMessage(x);
          t := 0;
          try
            t := Length(IntToStr(n)) + Abs(0 - n);
            Abort;
            t := -1;
          except
            ShowMessage(t);
          end;
          ShowMessage(Twice(Length(Chr(65 + n))) + Abs(n - 10));
          if Odd(n) then ShowMessage('odd') else ShowMessage('even');
          if not Odd(n) then ShowMessage('not odd');
          if Length('') then ShowMessage('long') else ShowMessage('empty');
          if Copy('True', 1, n + 1) then ShowMessage('text true');
          x := StrToInt('x' + IntToStr(n));
        end;
        begin F(3); end.)",
     "9\n4\n9\nodd\nempty\ntext true\n"
     "EluScripterRuntime: RUNTIME ERROR\n'x3' is not a valid integer value when evaluating instruction CallProc "
     "($1,$1,$0,$8005B,'StrToInt').\n"
     "Stack content is: [Integer:4,Double:9,Null,Integer:3...].\nSource position: 23,43"},
    {"JumpsOutOfProtectedParts",
     R"(function F(n: Integer): Integer;
        var i, t, u: Integer;
        begin
          t := 0; u := 0;
          for i := 1 to n do
          begin
            try
              t := t + i;
              if i = 3 then Break;
              if i mod 2 = 0 then Continue;
              u := u + 1;
            finally
              u := u + 10;
            end;
          end;
          ShowMessage(t); ShowMessage(u); ShowMessage(i);
          i := 0;
          while i < n do
          begin
            try
              i := i + 1;
              if i = 4 then Exit;
            finally
              t := t + 100;
            end;
          end;
        end;
        begin F(5); end.)",
     "6\n31\n3\n"},
    {"StatementsInProtectedBlocks",
     R"(function F(n: Integer): Integer;
        var s, i: Integer;
        begin
          s := 0;
          try
            s := s + n;
          finally
            s := s + 1;
          end;
          try
            for i := 1 to n do s := s + i;
            s := s div 0;
          except
            s := s - 1;
          end;
          ShowMessage(s);
        end;
        begin F(4); end.)",
     "14\n"},
    {"BuiltinFastPathsAgreeWithTheirWrappers",
     // Abs, Odd, Length, IntToStr, Chr, UpperCase, LowerCase, Copy and Pos
     // take Integer and text arguments without the host-call protocol; other
     // kinds (Double, Int64, a number as text, a text as number) go to the
     // wrappers, and var arguments are read through their reference.
     R"(procedure Show(var s: String; n: Integer);
        begin
          ShowMessage(Length(s)); ShowMessage(UpperCase(s)); ShowMessage(Copy(s, n, 2)); ShowMessage(Pos('b', s));
        end;
        function F(n, x, t): Integer;
        var i, big: Integer; s: String;
        begin
          ShowMessage(Abs(n)); ShowMessage(Abs(x)); ShowMessage(Abs(-2147483647 - 1)); ShowMessage(Abs(t));
          big := 2147483647; big := big + 1;
          ShowMessage(IntToStr(n)); ShowMessage(IntToStr(big)); ShowMessage(Length(n)); ShowMessage(Length(t));
          ShowMessage(Chr(n + 70)); ShowMessage(Chr(65601));
          ShowMessage(UpperCase('abc') + LowerCase('DeF') + UpperCase(x));
          ShowMessage(Copy('abcdef', 2, 3) + '|' + Copy('abc', 0, 10) + '|' + Copy(12345, n, 2) + '|' + Copy('abc', x, 1));
          ShowMessage(Pos('c', 'abc')); ShowMessage(Pos('', 'abc')); ShowMessage(Pos(1, '213'));
          for i := n to n + 2 do
            if Odd(i) then ShowMessage(i) else ShowMessage(-i);
          if Odd(x) then ShowMessage('odd x');
          s := 'abcd';
          Show(s, n);
        end;
        begin F(-3, -2.5, '7'); F(4, 3.0, '12'); end.)",
     "3\n2.5\n2147483648\n7\n-3\n2147483648\n2\n1\nC\nA\nABCdef-2.5\nbcd|abc|12|a\n3\n0\n2\n-3\n2\n-1\n4\nABCD\nab\n2\n"
     "4\n3\n2147483648\n12\n4\n2147483648\n1\n2\nJ\nA\nABCdef3\nbcd|abc|45|c\n3\n0\n2\n-4\n5\n-6\nodd x\n4\nABCD\nd\n2\n"},
};

// Test names come from the case names, for example
// Programs/FusedInstructions.ComputeWhatTheSingleInstructionsCompute/WholeExpressions.
INSTANTIATE_TEST_SUITE_P(Programs, FusedInstructions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FusionCase>& info) { return std::string(info.param.name); });

// The differential test only means something when the fast paths run: the
// loop's head and step and the body's arithmetic carry handlers of their own.
class FusedInstructionsLink : public ScripterTest {};

TEST_F(FusedInstructionsLink, LoopsGetHandlersOfTheirOwn)
{
    EXPECT_EQ(Run(QStringLiteral("function F(n: Integer): Integer;\n"
                                 "var i, s: Integer;\n"
                                 "begin\n"
                                 "  s := 0;\n"
                                 "  for i := 1 to n do s := s + i;\n"
                                 "  Result := s;\n"
                                 "end;\n"
                                 "begin ShowMessage(F(4)); end.")),
              QStringLiteral("10\n"));
    QStringList fused;
    // Walks the linked list of linked instructions; an instruction counts as fused when its
    // handler differs from the plain handler for its opcode, and host calls are left out here
    // because the next test checks them against the bound host-call handler.
    for (TSimplifiedCode* ins = scripter->DefaultScript()->FirstInstruction(); ins; ins = ins->Next) {
        if (ins->Inst != inCallProc && ins->Handler != MachineHandlerFor(ins->Inst))
            fused << InstructionShortName(ins->Inst) + QLatin1Char(' ') + ins->Text;
    }
    // Entries are the short name, a space and the instruction text; PushInteger's entry ends in a
    // space because its text is empty.
    for (const char* expected : {"StoreVar i", "PushVar s", "PushInteger "})
        EXPECT_TRUE(fused.contains(QString::fromLatin1(expected))) << expected << " in " << fused.join(u',').toStdString();
}

TEST_F(FusedInstructionsLink, BuiltinCallsWithFastPathsGetAHandlerOfTheirOwn)
{
    EXPECT_EQ(Run(QStringLiteral("var s: String;\nbegin s := 'abc'; ShowMessage(Length(s) + Abs(-2)); end.")),
              QStringLiteral("5\n"));
    QStringList plain;
    QStringList fused;
    for (TSimplifiedCode* ins = scripter->DefaultScript()->FirstInstruction(); ins; ins = ins->Next) {
        // Each host call goes to plain when it keeps the bound host-call handler and to fused
        // otherwise.
        if (ins->Inst == inCallProc)
            (ins->Handler == BoundHostCallHandler() ? plain : fused) << ins->Text;
    }
    EXPECT_TRUE(fused.contains(QStringLiteral("Length"))) << fused.join(u',').toStdString();
    EXPECT_TRUE(fused.contains(QStringLiteral("Abs"))) << fused.join(u',').toStdString();
    // ShowMessage's result is not pushed: it keeps the plain host call.
    EXPECT_TRUE(plain.contains(QStringLiteral("ShowMessage"))) << plain.join(u',').toStdString();
}

} // namespace
} // namespace velmora::test
