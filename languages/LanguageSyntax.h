#pragma once
// TluLanguageSyntax: what makes a script syntax, for every place that needs
// its parser: the grammar text, the quote of string literals, the comments,
// the identifier check, and the rule that plays each role the language-neutral
// compiler core asks for. One factory loads it into a parser, so the
// compilers, the tests, the fuzz targets and the benchmarks parse alike.

#include "engine/RoutineInfo.h"
#include "languages/PascalLexemes.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace velmora {

class TNoTerminalNode;
class TluSyntaxParser;

// The rule index of each role a shared handler looks for in the tree; -1
// where the language has no such rule.
struct TluRuleRoles {
    int Id = -1;                // an identifier (pushed by its exit handler)
    int Expression = -1;
    int ArgList = -1;
    int DataValCode = -1;       // the code node of an element used as a value
    int Uses = -1;              // the `uses` clause (else `imports`)
    int ConstDecl = -1;         // a constant section or declaration
    int Function = -1;          // the header or routine node of a function
    int External = -1;
    int Forward = -1;
    int ResultType = -1;        // the result type of a function, child of the routine node
    int ByRef = -1;             // a by-reference parameter group
    int ParameterName = -1;     // a parameter's name inside its group
    int ParameterType = -1;     // the type at the end of a parameter group
    int CallingConvention = -1;
    int FileName = -1;          // the library of an external routine
    int EntryName = -1;         // the entry point name of an external routine
    int Frac = -1;
    int Exp = -1;
    int Else = -1;              // an else branch of an if (any of the three)
    int ElseIf = -1;
    int ElseSingle = -1;
    int ForDowntoControl = -1;
    int Step = -1;
    int Finally = -1;
    int CaseTest = -1;
    int WithObj = -1;
};

struct TluLanguageSyntax {
    QString Name;
    const char* Grammar = nullptr;
    int RuleCount = 0;
    pascal::TLexemeSyntax Lexemes;
    // Whether the token of a node's text is a word the identifier rule refuses.
    bool (*IsReservedToken)(QStringView text) = nullptr;
    TluRuleRoles Roles;
    // The calling convention of an external routine that names none.
    TluCallingConvention DefaultCallingConvention = ccRegister;
    // The characters before the digits of a hex literal ("$", "0x").
    int HexPrefixLength = 1;
    // The opening of a FORM directive comment, upper case, and the error for a bad one.
    QString FormDirective;
    QString FormDirectiveError;
    // The words pushed by inPushConst, in selector order.
    QStringList ConstantWords;
    // Whether EXIT, BREAK, CONTINUE, ABORT and NOTHING are statements.
    bool StatementWords = false;
    QString WithObjectError;
};

const TluLanguageSyntax& PascalLanguage();
const TluLanguageSyntax& BasicLanguage();

// Loads the language's grammar, quote, comments and identifier check into a
// parser (which keeps any handlers it has for rules of the same index).
void SetUpLanguageParser(TluSyntaxParser& parser, const TluLanguageSyntax& syntax);

// The identifier check both languages attach to their identifier rule: a
// reserved word passes only as a member name after a dot (a.end), where the
// identifier's element and the element it follows belong to the same rule.
bool IsAcceptedIdentifier(const TNoTerminalNode* node, bool (*isReservedToken)(QStringView));

} // namespace velmora
