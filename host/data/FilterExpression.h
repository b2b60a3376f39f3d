#pragma once
// The evaluator of dataset filters, our own and never SQL: the text is
// parsed once into a tree that is evaluated against each record in memory.
//
//   filter   := or
//   or       := and { OR and }
//   and      := not { AND not }
//   not      := NOT not | compare
//   compare  := operand [ ( = | <> | < | > | <= | >= | LIKE ) operand | IS [NOT] NULL ]
//   operand  := name | [name] | "name" | 'text' | number | NULL | TRUE | FALSE | ( or )
//
// A text compared with = ending in '*' matches as a prefix unless
// foNoPartialCompare is set; foCaseInsensitive compares texts without case.
// LIKE takes % and _ as wild cards.

#include "host/data/DBTypes.h"
#include "host/rtl/Variant.h"

#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class TFilterExpression {
public:
    // Maps a field name to its slot in the record; raises for an unknown name.
    using Resolver = std::function<int(const QString& name)>;

    // Raises EDatabaseError "Filter expression: … at position N" for a syntax error.
    static std::unique_ptr<TFilterExpression> Parse(const QString& text, TFilterOptions options,
                                                    const Resolver& resolve);
    ~TFilterExpression();

    bool Matches(const std::vector<Variant>& values) const;

    struct Node;

private:
    TFilterExpression() = default;
    std::unique_ptr<Node> m_root;
    TFilterOptions m_options;
};

} // namespace velmora
