// Expressions and literals.
//
// Operator precedence works with the pending-operator stack: each expression
// pushes a marker; an operator first appends the pending operators that bind
// at least as tightly (smaller or equal precedence value, so equal levels
// associate to the left), then waits on the stack for its right operand; the
// end of the expression appends what is still pending. An entry is the
// opcode shl 20 plus the operator's number, which names its "@Oper" label.
//
// With short-circuit evaluation, `or` and `and` test their left operand
// (inTestIfTrue / inTestIfFalse, leaving it on the stack) and jump past the
// right operand and the operator itself, to the label defined right after it.
#include "engine/Script.h"
#include "languages/ScriptCompiler.h"
#include "languages/PascalLexemes.h"
#include "languages/LanguageScript.h"

#include <string_view>
#include <utility>

namespace velmora {

namespace {

constexpr int kOperatorShift = 20;
constexpr int kOperatorNumberMask = (1 << kOperatorShift) - 1;

// Smaller values bind tighter.
int Precedence(int inst)
{
    switch (inst) {
    case inOperNeg:
    case inOperNot:
        return 0;
    case inOperExp:
    case inOperIs:
        return 1;
    case inOperMul:
    case inOperSlash:
    case inOperDiv:
    case inOperMod:
    case inOperAnd:
    case inOperShl:
    case inOperShr:
        return 2;
    case inOperAdd:
    case inOperConcat:
    case inOperSub:
    case inOperOr:
    case inOperXor:
        return 3;
    default:
        return 4; // the comparisons
    }
}

// The instruction of an operator token (upper case); -1 when unknown.
int OperatorInstruction(std::string_view token)
{
    switch (token.size()) {
    case 1:
        switch (token[0]) {
        case '=': return inOperEqual;
        case '>': return inOperGreater;
        case '<': return inOperLess;
        case '+': return inOperAdd;
        case '-': return inOperSub;
        case '*': return inOperMul;
        case '/': return inOperSlash;
        case '^': return inOperExp;
        case '&': return inOperConcat;
        default: return -1;
        }
    case 2:
        if (token == "<>")
            return inOperNE;
        if (token == ">=")
            return inOperGE;
        if (token == "<=")
            return inOperLE;
        if (token == "OR")
            return inOperOr;
        if (token == "IS")
            return inOperIs;
        return -1;
    case 3:
        if (token == "DIV")
            return inOperDiv;
        if (token == "MOD")
            return inOperMod;
        if (token == "AND")
            return inOperAnd;
        if (token == "XOR")
            return inOperXor;
        if (token == "SHL")
            return inOperShl;
        if (token == "SHR")
            return inOperShr;
        return -1;
    default:
        return -1;
    }
}

// The operator of a node's text: the word end may have consumed a blank, and
// comments may stand inside or after the operator.
int OperatorOf(QStringView text, QString& token, const pascal::TLexemeSyntax& syntax)
{
    QStringView plain = text;
    while (!plain.isEmpty() && plain.back().unicode() < 33)
        plain.chop(1);
    char upper[4];
    bool simple = plain.size() >= 1 && plain.size() <= 3;
    for (qsizetype i = 0; simple && i < plain.size(); ++i) {
        const char16_t c = plain[i].unicode();
        simple = c >= 33 && c < 128 && c != u'{' && c != u'(' && !(c == u'/' && plain.size() > 1);
        upper[i] = char(c >= u'a' && c <= u'z' ? c - 32 : c);
    }
    if (simple)
        return OperatorInstruction(std::string_view(upper, size_t(plain.size())));
    token = pascal::TokenText(text, syntax).toUpper();
    return OperatorInstruction(token.toStdString());
}

} // namespace

void TluScriptCompiler::EnterExpression(TNoTerminalNode*)
{
    m_operators.push_back(TPendingOperator{0, true});
}

TluScriptCompiler::TPendingOperator TluScriptCompiler::PopOperator()
{
    if (m_operators.empty()) {
        // Raises the script's error for popping an empty operator list.
        const Variant entry = m_script.PopStack(stPendingOperators);
        return TPendingOperator{entry.IsNull() ? 0 : entry.ToInt(), entry.IsNull()};
    }
    const TPendingOperator entry = m_operators.back();
    m_operators.pop_back();
    return entry;
}

void TluScriptCompiler::AppendPendingOperator(int entry)
{
    const int inst = entry >> kOperatorShift;
    Emit(TInstruction(inst));
    if (m_shortBooleanEval && (inst == inOperOr || inst == inOperAnd))
        m_script.DefineLabel(LabelName("@Oper", entry & kOperatorNumberMask));
}

void TluScriptCompiler::ExitExpression(TNoTerminalNode*)
{
    for (;;) {
        const TPendingOperator entry = PopOperator();
        if (entry.Marker)
            break;
        AppendPendingOperator(entry.Entry);
    }
}

void TluScriptCompiler::ExitOperator(TNoTerminalNode* node)
{
    QString token;
    const int inst = OperatorOf(node->TextView(), token, m_syntax.Lexemes);
    if (inst < 0) {
        Error(QStringLiteral("Unknown operator '%1'").arg(node->Text()));
        return;
    }
    const int number = ++m_operatorNumber;
    const int precedence = Precedence(inst);
    while (!m_operators.empty()) {
        const TPendingOperator top = m_operators.back();
        if (top.Marker || Precedence(top.Entry >> kOperatorShift) > precedence)
            break;
        m_operators.pop_back();
        AppendPendingOperator(top.Entry);
    }
    if (m_shortBooleanEval && inst == inOperOr)
        EmitJump(inTestIfTrue, LabelName("@Oper", number));
    else if (m_shortBooleanEval && inst == inOperAnd)
        EmitJump(inTestIfFalse, LabelName("@Oper", number));
    m_operators.push_back(TPendingOperator{(inst << kOperatorShift) + number, false});
}

void TluScriptCompiler::ExitUnary(TNoTerminalNode* node)
{
    const int number = ++m_operatorNumber;
    const QString text = pascal::TokenText(node->TextView(), m_syntax.Lexemes).toUpper();
    int inst = -1;
    if (text == u"-")
        inst = inOperNeg;
    else if (text == u"NOT")
        inst = inOperNot;
    if (inst >= 0)
        m_operators.push_back(TPendingOperator{(inst << kOperatorShift) + number, false});
}

void TluScriptCompiler::ExitId(TNoTerminalNode* node)
{
    PushIdentifier(node);
}

// --- Literals ---

void TluScriptCompiler::ExitReal(TNoTerminalNode* node)
{
    QString storage;
    const QStringView text = NodeWordView(node, storage);
    const bool isInteger = !ChildOfRule(node, m_roles.Frac) && !ChildOfRule(node, m_roles.Exp);
    if (isInteger) {
        int32_t value = 0;
        if (pascal::ParseDecimalInteger(text, value) != pascal::TNumberParse::Ok) {
            ErrorAt(QStringLiteral("Integer constant too large: %1").arg(text), NodeOffset(node));
            return;
        }
        Emit(inPushInteger).IntArg = value;
        return;
    }
    double value = 0;
    if (pascal::ParseReal(text, value) != pascal::TNumberParse::Ok) {
        ErrorAt(QStringLiteral("Floating point constant out of range: %1").arg(text), NodeOffset(node));
        return;
    }
    Emit(inPushDouble).SetDoubleArg(value);
}

void TluScriptCompiler::ExitHex(TNoTerminalNode* node)
{
    QString storage;
    const QStringView text = NodeWordView(node, storage); // the prefix ("$", "0x") and the digits
    int32_t value = 0;
    if (pascal::ParseHexInteger(text.mid(m_syntax.HexPrefixLength), value) != pascal::TNumberParse::Ok) {
        ErrorAt(QStringLiteral("Integer constant too large: %1").arg(text), NodeOffset(node));
        return;
    }
    Emit(inPushInteger).IntArg = value;
}

void TluScriptCompiler::ExitString(TNoTerminalNode* node)
{
    Emit(inPushString).Text = pascal::DecodeStringLiteral(node->TextView(), m_syntax.Lexemes);
}

void TluScriptCompiler::ExitVector(TNoTerminalNode* node)
{
    Emit(inArrayOf).IntArg = node->Nodes().Count();
}

} // namespace velmora
