#pragma once
// Checks shared by the grammar parser targets: a parse with the matcher's
// shortcuts must give the same result as one without, and a finished tree
// must describe the text it came from.

#include "fuzz/FuzzSupport.h"
#include "languages/SyntaxParser.h"

#include <QString>
#include <vector>

namespace velmora::fuzz {

// The outcome of one parse, comparable across parsers.
struct ParseOutcome {
    bool raised = false;
    QString error;
    TParseResult result;
    QString tree;
};

// `rule[start,end](children)`, walked without recursion.
inline QString DescribeTree(const TNoTerminalNode* root)
{
    QString text;
    struct Step {
        const TNoTerminalNode* node;
        bool close;
    };
    std::vector<Step> pending{{root, false}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        if (step.close) {
            text += u')';
            continue;
        }
        const TNoTerminalNode* node = step.node;
        text += QString::number(node->RuleIndex()) + u'[' + QString::number(node->StartPos()) + u',' +
                QString::number(node->EndPos()) + QStringLiteral("](");
        pending.push_back({node, true});
        const int count = node->Nodes().Count();
        for (int i = count - 1; i >= 0; --i)
            pending.push_back({node->Nodes()[i], false});
    }
    return text;
}

// Every node lies inside the parsed text and inside its parent, and the
// children follow each other in input order.
inline void CheckTree(const TluSyntaxParser& parser)
{
    const int length = int(parser.ParsedText().size());
    std::vector<const TNoTerminalNode*> pending{parser.RootNode()};
    while (!pending.empty()) {
        const TNoTerminalNode* node = pending.back();
        pending.pop_back();
        if (node != parser.RootNode()) {
            Check(node->StartPos() >= 1 && node->EndPos() >= node->StartPos() - 1 && node->EndPos() <= length,
                  "node positions inside the text");
            Check(node->TextView().size() == node->EndPos() - node->StartPos() + 1, "node text matches positions");
        }
        int previousEnd = node == parser.RootNode() ? 0 : node->StartPos() - 1;
        const int count = node->Nodes().Count();
        for (int i = 0; i < count; ++i) {
            const TNoTerminalNode* child = node->Nodes()[i];
            Check(child->Parent() == node, "child's parent");
            Check(child->StartPos() > previousEnd, "children in input order");
            if (node != parser.RootNode())
                Check(child->EndPos() <= node->EndPos(), "child inside its parent");
            previousEnd = child->EndPos();
            pending.push_back(child);
        }
    }
}

inline ParseOutcome ParseAndDescribe(TluSyntaxParser& parser)
{
    ParseOutcome outcome;
    try {
        outcome.result = parser.Parse();
    } catch (const EParserError& error) {
        outcome.raised = true;
        outcome.error = error.Message();
        Check(!parser.Parsing(), "parser idle after an error");
        return outcome;
    }
    if (outcome.result.State == msComplete) {
        CheckTree(parser);
        outcome.tree = DescribeTree(parser.RootNode());
    }
    return outcome;
}

// The shortcuts skip work, so only one of two parsers may run out of its
// budget of rule attempts.
inline bool TooComplex(const ParseOutcome& outcome)
{
    return outcome.raised && outcome.error.startsWith(QStringLiteral("Input too complex to parse"));
}

inline void CheckSameOutcome(const ParseOutcome& fast, const ParseOutcome& plain)
{
    if (TooComplex(fast) || TooComplex(plain))
        return;
    Check(fast.raised == plain.raised, "shortcuts change whether the parse raises");
    if (fast.raised)
        return;
    Check(fast.result.State == plain.result.State, "shortcuts change the state");
    Check(fast.result.EndPosition == plain.result.EndPosition, "shortcuts change the end position");
    Check(fast.result.FarthestPosition == plain.result.FarthestPosition, "shortcuts change the farthest position",
          QStringLiteral("%1 vs %2").arg(fast.result.FarthestPosition).arg(plain.result.FarthestPosition));
    Check(fast.tree == plain.tree, "shortcuts change the tree", fast.tree + QStringLiteral(" vs ") + plain.tree);
}

} // namespace velmora::fuzz
