/*
 * Turns a filter text into a tree once, then evaluates that tree against one record's values at a
 * time. A Lexer hands out one token per call, with Parser holding a single token of lookahead. The
 * recursive-descent parser builds Node trees: OR binds loosest, then AND, then NOT, then one
 * comparison. Field names are resolved to slots through the caller's Resolver while parsing, and
 * LIKE patterns and prefix compares are prepared then too, so Test only walks the tree over a
 * vector indexed by those slots.
 */
#include "host/data/FilterExpression.h"

#include "host/data/DataCompare.h"

#include <QRegularExpression>

namespace velmora {

namespace {

enum class Tok { End, Name, Text, Number, Op, LParen, RParen, And, Or, Not, Is, Null, Like, True, False };

struct Token {
    Tok kind = Tok::End;
    QString text;
    // This is the column of the token's first character. For the End token it is one past the last
    // character.
    int position = 0; // 1-based
};

[[noreturn]] void SyntaxError(const QString& what, int position)
{
    DatabaseErrorFmt(QStringLiteral("Filter expression: %1 at position %2"), nullptr, what, position);
}

class Lexer {
public:
    explicit Lexer(const QString& text) : m_text(text) {}

    Token Next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.position = int(m_pos) + 1;
        if (m_pos >= m_text.size())
            return t;
        QChar c = m_text[m_pos];
        // Single quotes give a text literal and double quotes a quoted field name. In both, a
        // doubled quote stands for itself, so 'it''s' yields it's.
        if (c == u'\'' || c == u'"') {
            t.kind = c == u'\'' ? Tok::Text : Tok::Name;
            t.text = Quoted(c, t.position);
        } else if (c == u'[') {
            qsizetype end = m_text.indexOf(u']', m_pos + 1);
            if (end < 0)
                SyntaxError(QStringLiteral("']' expected"), int(m_text.size()) + 1);
            t.kind = Tok::Name;
            t.text = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
        } else if (c.isDigit() || (c == u'.' && m_pos + 1 < m_text.size() && m_text[m_pos + 1].isDigit())) {
            qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == u'.'))
                ++m_pos;
            t.kind = Tok::Number;
            t.text = m_text.mid(start, m_pos - start);
        } else if (c.isLetter() || c == u'_') {
            qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            t.text = m_text.mid(start, m_pos - start);
            t.kind = Keyword(t.text);
        } else if (c == u'(' || c == u')') {
            t.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            ++m_pos;
        } else if (QStringView(u"=<>!").contains(c)) {
            qsizetype start = m_pos++;
            if (m_pos < m_text.size() && QStringView(u"=>").contains(m_text[m_pos]) && c != u'=')
                ++m_pos;
            t.kind = Tok::Op;
            t.text = m_text.mid(start, m_pos - start);
            if (t.text == u"!")
                SyntaxError(QStringLiteral("unexpected '!'"), t.position);
            if (t.text == u"!=")
                t.text = QStringLiteral("<>");
        } else {
            SyntaxError(QStringLiteral("unexpected '%1'").arg(c), t.position);
        }
        return t;
    }

private:
    // Starts on the opening quote and leaves m_pos just past the closing one. An unterminated
    // string reports the position of its opening quote, not the end of the text.
    QString Quoted(QChar quote, int position)
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                SyntaxError(QStringLiteral("unterminated string"), position);
            QChar c = m_text[m_pos++];
            if (c == quote) {
                if (m_pos < m_text.size() && m_text[m_pos] == quote) {
                    value += quote;
                    ++m_pos;
                    continue;
                }
                return value;
            }
            value += c;
        }
    }

    static Tok Keyword(const QString& word)
    {
        static const std::pair<const char16_t*, Tok> words[] = {
            {u"and", Tok::And}, {u"or", Tok::Or},     {u"not", Tok::Not},   {u"is", Tok::Is},
            {u"null", Tok::Null}, {u"like", Tok::Like}, {u"true", Tok::True}, {u"false", Tok::False}};
        for (const auto& [text, kind] : words)
            if (word.compare(QStringView(text), Qt::CaseInsensitive) == 0)
                return kind;
        return Tok::Name;
    }

    // This holds only a reference, so the text must outlive the Lexer. Parser creates it inside
    // Parse over the caller's argument.
    const QString& m_text;
    qsizetype m_pos = 0;
};

} // namespace

struct TFilterExpression::Node {
    // Compare uses op, IsNull uses negate for IS NOT NULL, Field uses slot and Literal uses value.
    // Not keeps its operand in left only.
    enum Kind { Or, And, Not, Compare, IsNull, Like, Field, Literal } kind;
    QString op;
    bool negate = false;
    // Stays -1 until the resolver fills it in. Operand reads any slot outside the values vector as
    // NULL.
    int slot = -1;
    Variant value;
    std::unique_ptr<Node> left, right;
    // A prefix compare (trailing '*') and a compiled LIKE pattern.
    bool prefix = false;
    QRegularExpression pattern;
};

namespace {

using Node = TFilterExpression::Node;

class Parser {
public:
    Parser(const QString& text, TFilterOptions options, const TFilterExpression::Resolver& resolve)
        : m_lexer(text), m_options(options), m_resolve(resolve)
    {
        // Priming the first token here keeps m_tok holding the lookahead for every Parse method.
        Advance();
    }

    std::unique_ptr<Node> ParseAll()
    {
        auto root = ParseOr();
        // Any text left after a complete expression, as in "a = 1 b", is rejected here.
        if (m_tok.kind != Tok::End)
            SyntaxError(QStringLiteral("operator or end expected"), m_tok.position);
        return root;
    }

private:
    void Advance() { m_tok = m_lexer.Next(); }

    static std::unique_ptr<Node> Make(Node::Kind kind, std::unique_ptr<Node> left = {},
                                      std::unique_ptr<Node> right = {})
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> ParseOr()
    {
        auto left = ParseAnd();
        // Looping instead of recursing makes OR, and AND below, left-associative: "a or b or c"
        // becomes Or(Or(a, b), c).
        while (m_tok.kind == Tok::Or) {
            Advance();
            left = Make(Node::Or, std::move(left), ParseAnd());
        }
        return left;
    }

    std::unique_ptr<Node> ParseAnd()
    {
        auto left = ParseNot();
        while (m_tok.kind == Tok::And) {
            Advance();
            left = Make(Node::And, std::move(left), ParseNot());
        }
        return left;
    }

    std::unique_ptr<Node> ParseNot()
    {
        // NOT recurses into itself, so "not not x" nests. It binds tighter than AND, so "not a and
        // b" means (not a) and b.
        if (m_tok.kind == Tok::Not) {
            Advance();
            return Make(Node::Not, ParseNot());
        }
        return ParseCompare();
    }

    std::unique_ptr<Node> ParseCompare()
    {
        // At most one comparison is parsed per level, so "a = b = c" leaves "= c" behind for
        // ParseAll to reject.
        auto left = ParseOperand();
        if (m_tok.kind == Tok::Is) {
            Advance();
            auto node = Make(Node::IsNull, std::move(left));
            if (m_tok.kind == Tok::Not) {
                node->negate = true;
                Advance();
            }
            if (m_tok.kind != Tok::Null)
                SyntaxError(QStringLiteral("NULL expected"), m_tok.position);
            Advance();
            return node;
        }
        if (m_tok.kind == Tok::Like) {
            Advance();
            auto node = Make(Node::Like, std::move(left), ParseOperand());
            // The pattern is compiled once here, so the right side must be a text literal; a field
            // name or number after LIKE is a syntax error.
            if (node->right->kind != Node::Literal || !node->right->value.IsText())
                SyntaxError(QStringLiteral("text expected after LIKE"), m_tok.position);
            node->pattern = LikePattern(node->right->value.RawText());
            return node;
        }
        if (m_tok.kind == Tok::Op) {
            QString op = m_tok.text;
            Advance();
            auto node = Make(Node::Compare, std::move(left), ParseOperand());
            node->op = op;
            const Node& r = *node->right;
            // With = or <> and a text literal ending in '*', the '*' is dropped and the compare
            // becomes a prefix test: Name = 'Sm*' stores "Sm". With foNoPartialCompare set, the
            // '*' stays and is compared literally.
            if ((op == u"=" || op == u"<>") && r.kind == Node::Literal && r.value.IsText()
                && r.value.TextView().endsWith(u'*') && !m_options.Contains(foNoPartialCompare)) {
                node->prefix = true;
                QString text = r.value.RawText();
                text.chop(1);
                node->right->value = Variant(text);
            }
            return node;
        }
        return left;
    }

    // '%' becomes ".*", '_' becomes "." and every other character is escaped. The anchored result
    // must match the whole value, so 'A%' accepts "Apple" but not "bApple". DotMatchesEverything
    // lets '%' span line breaks.
    QRegularExpression LikePattern(const QString& like) const
    {
        QString rx;
        for (QChar c : like) {
            if (c == u'%')
                rx += QStringLiteral(".*");
            else if (c == u'_')
                rx += u'.';
            else
                rx += QRegularExpression::escape(QString(c));
        }
        QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
        if (m_options.Contains(foCaseInsensitive))
            options |= QRegularExpression::CaseInsensitiveOption;
        return QRegularExpression(QRegularExpression::anchoredPattern(rx), options);
    }

    std::unique_ptr<Node> ParseOperand()
    {
        Token t = m_tok;
        switch (t.kind) {
        case Tok::LParen: {
            Advance();
            // A parenthesised expression returns its inner tree directly, with no node added for
            // the parentheses.
            auto inner = ParseOr();
            if (m_tok.kind != Tok::RParen)
                SyntaxError(QStringLiteral("')' expected"), m_tok.position);
            Advance();
            return inner;
        }
        case Tok::Name: {
            Advance();
            auto node = Make(Node::Field);
            // Resolving at parse time means an unknown field fails once, when the filter is
            // parsed, rather than on every record.
            node->slot = m_resolve(t.text);
            return node;
        }
        case Tok::Text:
        case Tok::Number:
        case Tok::Null:
        case Tok::True:
        case Tok::False: {
            Advance();
            auto node = Make(Node::Literal);
            if (t.kind == Tok::Text)
                node->value = Variant(t.text);
            else if (t.kind == Tok::Number)
                node->value = t.text.contains(u'.') ? Variant(t.text.toDouble()) : Variant(int64_t(t.text.toLongLong()));
            else if (t.kind == Tok::Null)
                node->value = Variant::Null();
            else
                node->value = Variant(t.kind == Tok::True);
            return node;
        }
        case Tok::End:
            SyntaxError(QStringLiteral("operand expected"), t.position);
        // Operators, keywords and ')' cannot start an operand. Only ')' has empty token text, so
        // the message names it explicitly.
        default:
            SyntaxError(QStringLiteral("unexpected '%1'").arg(t.text.isEmpty() ? QStringLiteral(")") : t.text),
                        t.position);
        }
    }

    Lexer m_lexer;
    Token m_tok;
    TFilterOptions m_options;
    // This is only a reference; Parser lives only for the duration of Parse, while the caller's
    // resolver is still alive.
    const TFilterExpression::Resolver& m_resolve;
};

Variant Operand(const Node& node, const std::vector<Variant>& values)
{
    // A field reads its slot from the record, and a slot that is unresolved or beyond the vector
    // reads as NULL.
    if (node.kind == Node::Field)
        return node.slot >= 0 && size_t(node.slot) < values.size() ? values[size_t(node.slot)] : Variant::Null();
    return node.value;
}

bool Truthy(const Variant& v)
{
    // A bare operand used as a condition is true only when it converts to true. NULL, empty and
    // any value whose conversion raises count as false, so such records are filtered out rather
    // than stopping the scan.
    if (v.IsNull() || v.IsEmpty())
        return false;
    try {
        return v.ToBool();
    } catch (const Exception&) {
        return false;
    }
}

bool Test(const Node& node, const std::vector<Variant>& values, bool caseless)
{
    switch (node.kind) {
    case Node::Or:
        // || and && short-circuit, so the right subtree is skipped once the left one decides the
        // result.
        return Test(*node.left, values, caseless) || Test(*node.right, values, caseless);
    case Node::And:
        return Test(*node.left, values, caseless) && Test(*node.right, values, caseless);
    case Node::Not:
        return !Test(*node.left, values, caseless);
    case Node::IsNull: {
        Variant v = Operand(*node.left, values);
        // negate flips the NULL test, giving IS NOT NULL.
        return (v.IsNull() || v.IsEmpty()) != node.negate;
    }
    case Node::Like: {
        Variant v = Operand(*node.left, values);
        // A NULL or empty value never matches LIKE. Non-text values are matched against their
        // ToString form.
        if (v.IsNull() || v.IsEmpty())
            return false;
        return node.pattern.match(v.IsText() ? v.RawText() : v.ToString()).hasMatch();
    }
    case Node::Compare: {
        Variant a = Operand(*node.left, values), b = Operand(*node.right, values);
        if (node.prefix) {
            bool starts = DataTextStartsWith(a, b.RawText(), caseless);
            // For '=' the result is true when a starts with b. For '<>' it is true when a is not
            // NULL and does not start with b, so a NULL field fails both forms.
            return node.op == u"=" ? starts : !(a.IsNull() || starts);
        }
        auto c = CompareDataValues(a, b, caseless);
        // An incomparable pair, as reported by CompareDataValues, makes every operator false, '<>'
        // included.
        if (!c)
            return false;
        const QString& op = node.op;
        if (op == u"=")
            return *c == 0;
        if (op == u"<>")
            return *c != 0;
        if (op == u"<")
            return *c < 0;
        if (op == u">")
            return *c > 0;
        if (op == u"<=")
            return *c <= 0;
        return *c >= 0;
    }
    default:
        // This reaches Field and Literal nodes used as a whole condition, such as "Active" or
        // "TRUE".
        return Truthy(Operand(node, values));
    }
}

} // namespace

TFilterExpression::~TFilterExpression() = default;

std::unique_ptr<TFilterExpression> TFilterExpression::Parse(const QString& text, TFilterOptions options,
                                                            const Resolver& resolve)
{
    std::unique_ptr<TFilterExpression> expr(new TFilterExpression());
    expr->m_options = options;
    // The options go to the parser for the prefix and LIKE case rules, and are also kept for
    // Matches.
    expr->m_root = Parser(text, options, resolve).ParseAll();
    return expr;
}

bool TFilterExpression::Matches(const std::vector<Variant>& values) const
{
    // values must be indexed by the slots the Resolver returned during Parse.
    return Test(*m_root, values, m_options.Contains(foCaseInsensitive));
}

} // namespace velmora
