#pragma once
// Helpers shared by the syntax parser tests.

#include "languages/LanguageSyntax.h"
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
    SetUpLanguageParser(parser, PascalLanguage());
}

// The same for the Basic grammar.
inline void LoadBasicGrammar(TluSyntaxParser& parser)
{
    SetUpLanguageParser(parser, BasicLanguage());
}

} // namespace velmora::testing
