/*
 * Reads SQL text without running it, character by character. SkipQuoted recognises string
 * literals, quoted names, both comment styles and dollar-quoted bodies. ScanSqlParameters and
 * Tokenize both step over whatever it finds, so a colon or keyword inside those is never read as a
 * parameter or token. ScanSqlParameters rewrites each :name to '?' and lists the names. Tokenize
 * feeds AnalyzeSelect, which accepts only a simple single-table SELECT and reports its table and
 * plain columns.
 */
#include "host/data/SqlText.h"

namespace velmora {

namespace {

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsIdentChar(QChar c)
{
    // A '$' counts inside a word, so in a$b the '$' cannot open a dollar quote. It may not start a
    // word.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Length of a dollar-quote tag ("$$", "$body$") at i, 0 when there is none.
qsizetype DollarTag(const QString& s, qsizetype i)
{
    // A '$' right after an identifier character belongs to that word, not to a tag.
    if (s[i] != u'$' || (i > 0 && IsIdentChar(s[i - 1])))
        return 0;
    qsizetype j = i + 1;
    if (j < s.size() && IsIdentStart(s[j]))
        while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_'))
            ++j;
    // Example: $body$ gives 6 and $$ gives 2. For $1 the character after the '$' is neither a name
    // start nor a '$', so 0, and a positional parameter is not taken as a quote.
    return j < s.size() && s[j] == u'$' ? j - i + 1 : 0;
}

// Index just past the literal, quoted name or comment starting at i; i when none starts there.
qsizetype SkipQuoted(const QString& s, qsizetype i)
{
    QChar c = s[i];
    if (c == u'\'' || c == u'"' || c == u'`') {
        qsizetype j = i + 1;
        while (j < s.size()) {
            if (s[j] == c) {
                // A doubled quote character, as in 'it''s', is an escaped quote and not the end.
                if (j + 1 < s.size() && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // An unterminated literal or name runs to the end of the text.
        return s.size();
    }
    if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
        qsizetype end = s.indexOf(u'\n', i);
        // A line comment ends after its newline, or at the end of the text.
        return end < 0 ? s.size() : end + 1;
    }
    if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
        qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    if (qsizetype tag = DollarTag(s, i)) {
        // The body ends at the next occurrence of the same tag, so $a$ … $b$ … $a$ is one body.
        qsizetype end = s.indexOf(s.mid(i, tag), i + tag);
        return end < 0 ? s.size() : end + tag;
    }
    return i;
}

} // namespace

TParsedSql ScanSqlParameters(const QString& sql)
{
    TParsedSql result;
    result.positional.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        qsizetype skipped = SkipQuoted(sql, i);
        if (skipped != i) {
            // Skipped literals and comments are copied unchanged, colons and all.
            result.positional += QStringView(sql).mid(i, skipped - i);
            i = skipped;
            continue;
        }
        QChar c = sql[i];
        // '::' is copied whole, so in x::int the word int is not taken as a parameter.
        if (c == u':' && i + 1 < sql.size() && sql[i + 1] == u':') {
            result.positional += QStringLiteral("::");
            i += 2;
            continue;
        }
        // A colon right after an identifier character is not a parameter, so in a:b nothing is
        // replaced. Example: id = :id AND n = :id gives id = ? AND n = ?, with names id and id.
        if (c == u':' && i + 1 < sql.size() && IsIdentStart(sql[i + 1]) && (i == 0 || !IsIdentChar(sql[i - 1]))) {
            qsizetype j = i + 1;
            // Parameter names stop at any character other than a letter, digit or '_'; a '$' is
            // not included.
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                ++j;
            result.names << sql.mid(i + 1, j - i - 1);
            result.positional += u'?';
            i = j;
            continue;
        }
        result.positional += c;
        ++i;
    }
    return result;
}

QString QuoteSqlIdentifier(const QString& name)
{
    // Example: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

struct SqlToken {
    enum Kind { Word, Quoted, Symbol } kind;
    QString text; // the word in lower case, the quoted name unquoted, or the symbol
};

std::vector<SqlToken> Tokenize(const QString& sql)
{
    std::vector<SqlToken> tokens;
    qsizetype i = 0;
    while (i < sql.size()) {
        QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        qsizetype skipped = SkipQuoted(sql, i);
        if (skipped != i) {
            // Quoted names become one Quoted token with doubled quotes collapsed, so "a""b" gives
            // a"b.
            if (c == u'"' || c == u'`') {
                QString inner = sql.mid(i + 1, skipped - i - 2);
                inner.replace(QString(2, c), QString(c));
                tokens.push_back({SqlToken::Quoted, inner});
            } else if (c == u'\'' || c == u'$') {
                // A string literal or dollar body becomes a single quote symbol, so an item
                // holding it is read as an expression. Comments produce no token.
                tokens.push_back({SqlToken::Symbol, QStringLiteral("'")});
            }
            i = skipped;
            continue;
        }
        if (IsIdentStart(c)) {
            qsizetype j = i;
            while (j < sql.size() && IsIdentChar(sql[j]))
                ++j;
            // Word text is kept as written; keyword tests go through IsWord, which ignores case.
            tokens.push_back({SqlToken::Word, sql.mid(i, j - i)});
            i = j;
            continue;
        }
        // Any other character is a one-character symbol; a number therefore becomes one symbol per
        // digit.
        tokens.push_back({SqlToken::Symbol, QString(c)});
        ++i;
    }
    return tokens;
}

bool IsWord(const SqlToken& t, const char* word)
{
    return t.kind == SqlToken::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool IsName(const SqlToken& t)
{
    static const char* reserved[] = {"select", "from", "where", "order", "group", "having", "limit", "offset",
                                     "join", "inner", "left", "right", "full", "cross", "natural", "union",
                                     "intersect", "except", "as", "on", "for", "window", "distinct", "by"};
    // A quoted token is always a name, even when it spells a keyword.
    if (t.kind == SqlToken::Quoted)
        return true;
    if (t.kind != SqlToken::Word)
        return false;
    for (const char* word : reserved)
        if (IsWord(t, word))
            return false;
    return true;
}

// One item of the select list: "*", "t.*", "col", "t.col", each with an optional alias.
bool ReadSelectItem(const std::vector<SqlToken>& items, TSelectShape& shape)
{
    size_t n = items.size();
    // The star forms mark the shape but add no pairs; DescribeColumns then falls back to matching
    // result names against the table columns.
    if (n == 1 && items[0].text == u"*") {
        shape.star = true;
        return true;
    }
    if (n == 3 && IsName(items[0]) && items[1].text == u"." && items[2].text == u"*") {
        shape.star = true;
        return true;
    }
    size_t pos = 0;
    if (n >= 3 && IsName(items[0]) && items[1].text == u"." && IsName(items[2]))
        pos = 2;
    // Anything not starting with a name, such as a literal or number, returns false. Its result
    // column then gets no table column.
    if (n == 0 || !IsName(items[pos]))
        return false; // an expression: its column is not writable
    QString column = items[pos].text;
    QString alias = column;
    size_t rest = pos + 1;
    if (rest < n && IsWord(items[rest], "as"))
        ++rest;
    if (rest < n) {
        // After the column only an optional AS and one name may follow. Example: t.col AS c gives
        // alias c and column col, while col + 1 returns false.
        if (rest + 1 != n || !IsName(items[rest]))
            return false;
        alias = items[rest].text;
    }
    shape.columns.emplace_back(alias, column);
    return true;
}

} // namespace

std::optional<TSelectShape> AnalyzeSelect(const QString& sql)
{
    std::vector<SqlToken> tokens = Tokenize(sql);
    // Trailing semicolons are ignored.
    while (!tokens.empty() && tokens.back().text == u";")
        tokens.pop_back();
    if (tokens.empty() || !IsWord(tokens[0], "select"))
        return std::nullopt;
    size_t i = 1;
    if (i < tokens.size() && IsWord(tokens[i], "all"))
        ++i;
    TSelectShape shape;
    std::vector<SqlToken> item;
    // Depth keeps commas inside parentheses from splitting items. Example: coalesce(a, b) AS x, id
    // gives two items.
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const SqlToken& t = tokens[i];
        // DISTINCT or a set operation anywhere before FROM rejects the statement.
        if (IsWord(t, "distinct") || IsWord(t, "union") || IsWord(t, "intersect") || IsWord(t, "except"))
            return std::nullopt;
        if (t.kind == SqlToken::Symbol && t.text == u"(")
            ++depth;
        if (t.kind == SqlToken::Symbol && t.text == u")")
            --depth;
        if (depth == 0 && (IsWord(t, "from") || (t.kind == SqlToken::Symbol && t.text == u","))) {
            ReadSelectItem(item, shape);
            item.clear();
            if (IsWord(t, "from"))
                break;
            continue;
        }
        item.push_back(t);
    }
    // A statement with no FROM at top level is rejected.
    if (i >= tokens.size())
        return std::nullopt;
    ++i; // past FROM
    if (i >= tokens.size() || !IsName(tokens[i]))
        return std::nullopt;
    shape.table = tokens[i].text;
    ++i;
    // Example: FROM public.people p gives table people.
    if (i + 1 < tokens.size() && tokens[i].text == u"." && IsName(tokens[i + 1])) {
        // schema.table: write to the table, keep the schema out of the name lookup.
        shape.table = tokens[i + 1].text;
        i += 2;
    }
    if (i < tokens.size() && IsWord(tokens[i], "as"))
        ++i;
    if (i < tokens.size() && IsName(tokens[i]))
        ++i; // alias
    // After the table and its optional alias, only WHERE, ORDER, LIMIT, OFFSET or the end may
    // follow. A comma, a JOIN or FOR rejects the statement.
    if (i < tokens.size() && !(IsWord(tokens[i], "where") || IsWord(tokens[i], "order")
                               || IsWord(tokens[i], "limit") || IsWord(tokens[i], "offset")))
        return std::nullopt;
    // The rest is scanned for set operations, GROUP, HAVING and JOIN, including any inside a
    // subquery in WHERE.
    for (; i < tokens.size(); ++i)
        if (IsWord(tokens[i], "union") || IsWord(tokens[i], "intersect") || IsWord(tokens[i], "except")
            || IsWord(tokens[i], "group") || IsWord(tokens[i], "having") || IsWord(tokens[i], "join"))
            return std::nullopt;
    return shape;
}

} // namespace velmora
