// The nine tokenizing rules, tested in order at each position of a line,
// plus URLs; see MemoTokenizer.h.
#include "editor/model/MemoTokenizer.h"

#include <QVarLengthArray>
#include <algorithm>

namespace velmora {

namespace {

// Takes an upper-cased character; signs and the dot count, so "+", "-" or "." can start or
// continue a number, and "1-2" is one number run.
bool IsNumberChar(QChar upper)
{
    return upper == u'+' || upper == u'-' || upper == u'.' || (upper >= u'0' && upper <= u'9');
}

bool IsHexLetter(QChar upper)
{
    return upper >= u'A' && upper <= u'F';
}

bool IsHexDigit(QChar ch)
{
    const QChar upper = ch.toUpper();
    return (upper >= u'0' && upper <= u'9') || IsHexLetter(upper);
}

// The length of a URL starting at pos, 0 when none starts there.
int UrlLength(QStringView line, int pos)
{
    // Schemes compare without regard to case; the URL runs to the next space or the line end, so
    // trailing punctuation such as a comma is included.
    static const char16_t* const schemes[] = {u"http://", u"https://", u"ftp://", u"nntp://", u"mailto:", u"www."};
    const QStringView rest = line.mid(pos);
    for (const char16_t* scheme : schemes)
        if (rest.startsWith(QStringView(scheme), Qt::CaseInsensitive)) {
            int end = pos;
            while (end < line.size() && line[end] != u' ')
                ++end;
            return end - pos;
        }
    return 0;
}

class TLineScanner {
public:
    TLineScanner(const TStylerRules& rules, QStringView line, TTokenState state, std::vector<TTokenRun>* runs)
        : m_rules(rules), m_line(line), m_state(state), m_runs(runs), m_length(int(line.size()))
    {
        // With no symbols at all, every position may start a word or number.
        for (const auto& set : rules.symbolSets)
            if (!set.symbols.isEmpty())
                m_noSymbols = false;
    }

    TTokenState Run()
    {
        // A multi-line comment needs both delimiters; with either one empty, its opener is never
        // looked for.
        const bool hasMulti = !m_rules.multiCommentLeft.isEmpty() && !m_rules.multiCommentRight.isEmpty();
        // Each position is tested in order: a comment or string carried in, a comment opener, a
        // line comment, a string opener, a symbol, then a number or word, else one plain
        // character. Earlier tests win, so a line comment that begins with a symbol character is
        // still a comment.
        while (m_pos < m_length) {
            if (m_state.inComment) {
                if (!ContinueComment(m_pos))
                    return m_state;
                continue;
            }
            if (m_state.stringStyle >= 0) {
                if (!ContinueString(m_pos, m_pos))
                    return m_state;
                continue;
            }
            const QStringView rest = m_line.mid(m_pos);
            if (hasMulti && rest.startsWith(m_rules.multiCommentLeft)) {
                m_state.inComment = true;
                const int start = m_pos;
                m_pos += int(m_rules.multiCommentLeft.size());
                if (!ContinueComment(start))
                    return m_state;
                continue;
            }
            if (!m_rules.lineComment.isEmpty() && rest.startsWith(m_rules.lineComment)) {
                // A line comment takes the rest of the line and leaves the state as it was, so
                // nothing carries to the next line.
                Emit(m_pos, m_length, rsComment);
                return m_state;
            }
            const QChar ch = m_line[m_pos];
            if (OpenString(ch))
                continue;
            if (const int16_t symbolStyle = m_rules.SymbolStyle(ch); symbolStyle >= 0) {
                Emit(m_pos, m_pos + 1, symbolStyle);
                ++m_pos;
                m_afterBreak = true;
                continue;
            }
            // Numbers and words start only at the line start or after a symbol, a space or a
            // closed comment; elsewhere characters fall through to plain, so in "12ab" the letters
            // stay plain.
            const bool wordStart = m_noSymbols || m_afterBreak || ch == u' ';
            if (wordStart && (ScanNumber(rest) || ScanWord()))
                continue;
            Emit(m_pos, m_pos + 1, rsPlain);
            // After a plain character, only a space lets the next position start a word again.
            m_afterBreak = ch == u' ';
            ++m_pos;
        }
        return m_state;
    }

private:
    // Rule 1: the comment runs to its right delimiter or the end of the line.
    bool ContinueComment(int runStart)
    {
        // The search starts at m_pos, already past the opening delimiter, so the opener's own
        // characters cannot close it; when unclosed, the rest of the line is comment and inComment
        // carries to the next line.
        const qsizetype close = m_rules.multiCommentRight.isEmpty()
                                    ? -1
                                    : m_line.indexOf(m_rules.multiCommentRight, m_pos);
        if (close < 0) {
            Emit(runStart, m_length, rsComment);
            m_pos = m_length;
            return false;
        }
        m_pos = int(close + m_rules.multiCommentRight.size());
        Emit(runStart, m_pos, rsComment);
        m_state.inComment = false;
        m_afterBreak = true;
        return true;
    }

    // The first bracket with this style gives the end character, a null character when none has
    // it.
    QChar BracketEnd(int16_t style) const
    {
        for (const auto& bracket : m_rules.brackets)
            if (bracket.style == style)
                return bracket.end;
        return QChar();
    }

    // Rule 4: the string runs to its closing character; open at the line end
    // it continues on the next line unless it closes with a space.
    bool ContinueString(int runStart, int searchFrom)
    {
        const QChar end = BracketEnd(m_state.stringStyle);
        // Opening passes start + 1, so a string whose start and end characters are the same is not
        // closed by its own opener.
        const qsizetype close = end.isNull() ? -1 : m_line.indexOf(end, searchFrom);
        if (close < 0) {
            Emit(runStart, m_length, m_state.stringStyle);
            m_pos = m_length;
            // An unclosed string normally carries to the next line; one that ends at a space, or
            // has no end character, ends with the line.
            if (end == u' ' || end.isNull())
                m_state.stringStyle = -1;
            return false;
        }
        m_pos = int(close) + 1;
        Emit(runStart, m_pos, m_state.stringStyle);
        m_state.stringStyle = -1;
        m_afterBreak = false; // no word right after a closed string
        return true;
    }

    // Rule 5: a bracket-start character opens a string of its style.
    bool OpenString(QChar ch)
    {
        // The first bracket whose start character matches wins, and its string run is emitted at
        // once even if it reaches the line end.
        for (const auto& bracket : m_rules.brackets)
            if (bracket.start == ch) {
                m_state.stringStyle = bracket.style;
                const int start = m_pos;
                ContinueString(start, start + 1);
                return true;
            }
        return false;
    }

    // Rule 7: numbers, hexadecimal after the hex prefix (which compares
    // without regard to case and starts a number itself before a hex digit).
    bool ScanNumber(QStringView rest)
    {
        const QString& hex = m_rules.hexIdentifier;
        const bool hexPrefix = !hex.isEmpty() && rest.startsWith(hex, Qt::CaseInsensitive);
        const bool digitStart = IsNumberChar(rest[0].toUpper());
        // A hex prefix counts only before a hex digit, and hex letters are taken only after such a
        // prefix, so without one "1F" gives the number "1" and a plain "F".
        if (!digitStart && !(hexPrefix && rest.size() > hex.size() && IsHexDigit(rest[hex.size()])))
            return false;
        int p = m_pos + (hexPrefix ? int(hex.size()) : 0);
        bool dot = false;
        for (; p < m_length; ++p) {
            const QChar upper = m_line[p].toUpper();
            // A second dot ends the number: "1.2.3" gives the number "1.2", and scanning goes on
            // from the second dot.
            if (upper == u'.') {
                if (dot && p > m_pos)
                    break;
                dot = true;
            } else if (!IsNumberChar(upper) && !(hexPrefix && IsHexLetter(upper))) {
                break;
            }
        }
        Emit(m_pos, p, rsNumber);
        m_pos = p;
        m_afterBreak = false; // no word right after a number
        return true;
    }

    // Rule 8 (and URLs): the word up to a space, ";", ":" or symbol.
    bool ScanWord()
    {
        // URLs are tried before plain words, and only when the rules ask for them.
        if (m_rules.urlAware)
            if (const int url = UrlLength(m_line, m_pos)) {
                Emit(m_pos, m_pos + url, rsUrl);
                m_pos += url;
                m_afterBreak = false;
                return true;
            }
        int end = m_pos;
        while (end < m_length) {
            const QChar c = m_line[end];
            if (c == u' ' || c == u';' || c == u':' || m_rules.IsSymbol(c))
                break;
            ++end;
        }
        // The position itself is a delimiter (a space, ";" or ":" outside the symbol sets), so it
        // falls through to a plain character.
        if (end == m_pos)
            return false;
        // Without runs only the end state matters, so the keyword search is skipped.
        if (m_runs) {
            const int16_t style = m_rules.KeywordStyle(m_line.mid(m_pos, end - m_pos));
            Emit(m_pos, end, style >= 0 ? style : int16_t(rsPlain));
        }
        m_pos = end;
        m_afterBreak = false;
        return true;
    }

    void Emit(int start, int end, int16_t style)
    {
        // Empty runs are dropped and adjacent plain runs merge, so a stretch of plain characters
        // becomes one run; runs of other styles are never merged.
        if (!m_runs || end <= start)
            return;
        if (style == rsPlain && !m_runs->empty()) {
            TTokenRun& last = m_runs->back();
            if (last.style == rsPlain && last.start + last.length == start) {
                last.length += end - start;
                return;
            }
        }
        m_runs->push_back({start, end - start, style});
    }

    const TStylerRules& m_rules;
    QStringView m_line;
    TTokenState m_state;
    std::vector<TTokenRun>* m_runs;
    int m_length;
    int m_pos = 0;
    bool m_afterBreak = true;
    bool m_noSymbols = true;
};

} // namespace

bool TStylerRules::IsSymbol(QChar ch) const
{
    return SymbolStyle(ch) >= 0;
}

int16_t TStylerRules::SymbolStyle(QChar ch) const
{
    for (const auto& set : symbolSets)
        if (set.symbols.contains(ch))
            return set.style;
    return -1;
}

int16_t TStylerRules::KeywordStyle(QStringView word) const
{
    // The word is lowered into a stack buffer to match lists lower-cased by PrepareKeywords; lists
    // are searched in order and the first that holds the word gives the style. Lists that
    // PrepareKeywords has not sorted can miss words.
    QVarLengthArray<QChar, 64> folded;
    QStringView key = word;
    if (!caseSensitive) {
        folded.resize(word.size());
        for (qsizetype i = 0; i < word.size(); ++i)
            folded[i] = word[i].toLower();
        key = QStringView(folded.data(), folded.size());
    }
    for (const auto& list : keywordLists) {
        auto it = std::lower_bound(list.words.begin(), list.words.end(), key,
                                   [](const QString& a, QStringView b) { return QStringView(a).compare(b) < 0; });
        if (it != list.words.end() && QStringView(*it).compare(key) == 0)
            return list.style;
    }
    return -1;
}

void TStylerRules::PrepareKeywords()
{
    // Uses the same code-unit order as KeywordStyle's binary search, so it has to run again after
    // the lists or caseSensitive change, or look-ups can miss.
    for (auto& list : keywordLists) {
        if (!caseSensitive)
            for (QString& word : list.words)
                word = word.toLower();
        std::sort(list.words.begin(), list.words.end(),
                  [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b)) < 0; });
    }
}

TTokenState TokenizeLine(const TStylerRules& rules, QStringView line, TTokenState state, std::vector<TTokenRun>* runs)
{
    // The caller's vector is cleared and refilled, so one vector can be reused from line to line.
    if (runs)
        runs->clear();
    return TLineScanner(rules, line, state, runs).Run();
}

} // namespace velmora
