#pragma once
// Helpers shared by the syntax parser tests.

#include "languages/PascalGrammar.h"
#include "languages/SyntaxParser.h"

#include <QString>
#include <QStringList>

#include <QSet>

#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace velmora::testing {

// `name"text"` for a node, followed by its children in parentheses.
inline QString DescribeNode(const TNoTerminalNode* node);

// The children of a node, described and separated by blanks.
inline QString DescribeChildren(const TNoTerminalNode* node)
{
    QStringList parts;
    for (int i = 0; i < node->Nodes().Count(); ++i) {
        parts.append(DescribeNode(node->Nodes()[i]));
    }
    return parts.join(u' ');
}

inline QString DescribeNode(const TNoTerminalNode* node)
{
    QString text = node->RuleName() + u'"' + node->Text() + u'"';
    if (node->Nodes().Count() > 0) {
        text += u'(' + DescribeChildren(node) + u')';
    }
    return text;
}

// The comment set of the Pascal syntax: braces, parenthesis-star, and
// double slash to the end of the line.
inline void UsePascalComments(TluSyntaxParser& parser)
{
    parser.Comments().Clear();
    parser.Comments().Add(QStringLiteral("{"), QStringLiteral("}"));
    parser.Comments().Add(QStringLiteral("(*"), QStringLiteral("*)"));
    parser.Comments().Add(QStringLiteral("//"), QStringLiteral("\r"));
}

// The Pascal grammar as the compiler loads it: its comment set, and the
// identifier rule refusing reserved words except as a member after a dot.
inline void LoadPascalGrammar(TluSyntaxParser& parser)
{
    static const QSet<QString> reserved = {
        "begin", "end", "var", "try", "except", "finally", "do", "if", "then", "while", "for",
        "repeat", "until", "case", "with", "not", "and", "or", "xor", "div", "mod", "shl",
        "shr", "is", "as", "procedure", "function", "program", "to", "step", "forward"};
    constexpr int IdRule = 52;
    parser.SetGrammarText(QString::fromUtf8(PascalSyntaxGrammar));
    UsePascalComments(parser);
    parser.NoTerminals()[IdRule].OnValidate = [](TNoTerminalNode* node) {
        const TNoTerminalNode* parent = node->Parent();
        const TNoTerminalNode* grandparent = parent ? parent->Parent() : nullptr;
        if (parent && grandparent && parent->RuleIndex() == grandparent->RuleIndex()) {
            return true;
        }
        return !reserved.contains(node->Text().toLower());
    };
}

} // namespace velmora::testing
