/*
 * Parses the text form of a component stream into the intermediate tree of TStreamObject,
 * properties and TStreamValue values. A private recursive-descent TextParser walks a QChar pointer
 * over the text, counting lines for error messages and bounding nesting depth with
 * kMaxStreamNesting. ParseObject reads an object, inherited or inline header, then the properties
 * and then the nested children. ParseValue picks a value parser from the first character: strings,
 * sets, lists, collections, binary data, numbers or identifiers. Every fault throws EParserError
 * naming the problem and the current line; ParseObjectText requires exactly one top-level object,
 * while ParseObjectTexts accepts one or more.
 */
#include "host/rtl/ObjectTextParser.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/StreamText.h"
#include "host/rtl/TextFile.h"
#include "host/rtl/TextScan.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

bool IsIdentStart(QChar c)
{
    // ASCII characters must be letters, so a digit cannot start an identifier, but non-ASCII
    // letters and numbers may: '_' and 'A' start one, '1' does not.
    return c == u'_' || (c.unicode() < 128 ? (c.isLetter()) : c.isLetterOrNumber());
}

bool IsIdentChar(QChar c)
{
    // After the first character, digits and any Unicode letter or number continue the identifier.
    return c == u'_' || c.isLetterOrNumber();
}

class TextParser {
public:
    // The parser keeps raw pointers into the string's buffer, so the string must outlive the
    // parser; every entry point below uses it only within one call.
    explicit TextParser(const QString& text) : m_p(text.constData()), m_end(m_p + text.size()) {}

    // Blank-only input fails with "Object expected"; with `single`, any non-blank text after the
    // first object is an error, otherwise objects are read until the end.
    std::vector<TStreamObject> ParseAll(bool single)
    {
        std::vector<TStreamObject> objects;
        SkipBlanks();
        if (AtEnd())
            Fail(QStringLiteral("Object expected"));
        while (!AtEnd()) {
            objects.push_back(ParseObject());
            SkipBlanks();
            if (single && !AtEnd())
                Fail(QStringLiteral("Unexpected text after the end of the object"));
        }
        return objects;
    }

private:
    [[noreturn]] void Fail(const QString& problem) const
    {
        // m_line starts at 1 and is advanced only by SkipBlanks, so it is the line of the last
        // blank skipped, not necessarily of the offending character.
        throw EParserError(QStringLiteral("%1 on line %2").arg(problem).arg(m_line));
    }

    bool AtEnd() const { return m_p >= m_end; }
    QChar Peek() const { return AtEnd() ? QChar() : *m_p; }
    // Returns a null QChar past the end, so callers can compare look-ahead characters without
    // their own bounds checks.
    QChar PeekAt(ptrdiff_t offset) const { return m_end - m_p > offset ? m_p[offset] : QChar(); }

    void SkipBlanks()
    {
        // CR LF counts as one line and a lone CR as a line of its own; U+FEFF is skipped as a
        // blank wherever it appears.
        while (m_p < m_end) {
            const char16_t c = m_p->unicode();
            if (c == u'\n')
                ++m_line;
            else if (c == u'\r') {
                if (m_p + 1 < m_end && m_p[1] == u'\n')
                    ++m_p;
                ++m_line;
            } else if (c != u' ' && c != u'\t' && c != u'\f' && c != u'\v' && c != 0xFEFF)
                break;
            ++m_p;
        }
    }

    void Enter()
    {
        // Called for objects, lists and collections; Leave is not reached on failure, which does
        // not matter because the exception ends the parse.
        if (++m_depth > kMaxStreamNesting)
            Fail(QStringLiteral("Nesting too deep"));
    }
    void Leave() { --m_depth; }

    void Expect(QChar c, const char* what)
    {
        SkipBlanks();
        if (Peek() != c)
            Fail(QStringLiteral("'%1' expected").arg(QLatin1String(what)));
        ++m_p;
    }

    // Skips blanks and steps past `close` when it comes next; the text ending
    // before it is an error naming it.
    bool ClosesWith(QChar close)
    {
        SkipBlanks();
        if (AtEnd())
            Fail(QStringLiteral("'%1' expected").arg(close));
        if (*m_p != close)
            return false;
        ++m_p;
        return true;
    }

    // The same for the keyword 'end' that closes an object or an item.
    bool ClosesWithEnd()
    {
        SkipBlanks();
        if (AtEnd())
            Fail(QStringLiteral("'end' expected"));
        if (!AtKeyword(QLatin1String("end")))
            return false;
        m_p += 3;
        return true;
    }

    // An optional "[n]" on the header line: an object's child position or a
    // collection item's order.
    void ParseOptionalIndex(bool& present, int64_t& index)
    {
        // Skips only spaces and tabs, not line breaks, so the "[n]" must be on the same line as
        // the header it belongs to.
        SkipInlineBlanks();
        if (Peek() != u'[')
            return;
        ++m_p;
        present = true;
        index = ParseIntegerLiteral();
        Expect(u']', "]");
    }

    QString ParseIdent(const char* what = "Identifier")
    {
        SkipBlanks();
        if (AtEnd() || !IsIdentStart(*m_p))
            Fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
        const QChar* start = m_p;
        while (m_p < m_end && IsIdentChar(*m_p))
            ++m_p;
        return QString(start, m_p - start);
    }

    // Identifiers joined by dots: Font.Name, DataModule1.Table1.
    QString ParseDottedIdent(const char* what = "Identifier")
    {
        QString name = ParseIdent(what);
        // A dot joins only when an identifier start follows it: "Font.Name" becomes one name,
        // while in "A." the dot is left in place.
        while (Peek() == u'.' && m_end - m_p > 1 && IsIdentStart(m_p[1])) {
            ++m_p;
            name += u'.';
            name += ParseIdent(what);
        }
        return name;
    }

    // The word at the position when it is a keyword (object, end, item …)
    // rather than the start of a property "end = …".
    bool AtKeyword(QLatin1String keyword)
    {
        // Skips blanks (newlines included) as a side effect even when the answer is false; the
        // match is case-insensitive.
        SkipBlanks();
        const qsizetype n = keyword.size();
        if (m_end - m_p < n || QStringView(m_p, n).compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        // A longer word such as "endless" is not the keyword.
        if (m_end - m_p > n && IsIdentChar(m_p[n]))
            return false;
        const QChar* q = m_p + n;
        while (q < m_end && (*q == u' ' || *q == u'\t'))
            ++q;
        // A following '=' or '.' marks a property name, so "end = 5" and "object.Tag = 1" are read
        // as properties, not keywords.
        return q >= m_end || (*q != u'=' && *q != u'.');
    }

    TStreamObject ParseObject()
    {
        Enter();
        SkipBlanks();
        TStreamObject object;
        object.line = m_line;
        // AtKeyword left m_p at the start of the word, so the keyword's own length is added to
        // step past it.
        if (AtKeyword(QLatin1String("object")))
            object.kind = TStreamObjectKind::Object, m_p += 6;
        else if (AtKeyword(QLatin1String("inherited")))
            object.kind = TStreamObjectKind::Inherited, m_p += 9;
        else if (AtKeyword(QLatin1String("inline")))
            object.kind = TStreamObjectKind::Inline, m_p += 6;
        else
            Fail(QStringLiteral("'object', 'inherited' or 'inline' expected"));

        QString first = ParseIdent("Class name");
        SkipBlanks();
        // "object Form1: TForm1" gives name Form1 and class TForm1; "object TForm1" gives an
        // unnamed object whose class is TForm1.
        if (Peek() == u':') {
            ++m_p;
            object.name = first;
            object.className = ParseIdent("Class name");
        } else {
            object.className = first;
        }
        ParseOptionalIndex(object.hasPosition, object.position);

        while (!ClosesWithEnd()) {
            if (AtKeyword(QLatin1String("object")) || AtKeyword(QLatin1String("inherited")) ||
                AtKeyword(QLatin1String("inline"))) {
                object.children.push_back(ParseObject());
                continue;
            }
            // Properties must all come before the first child; a property after a child is
            // reported as a missing 'end'.
            if (!object.children.empty())
                Fail(QStringLiteral("'end' expected"));
            object.properties.push_back(ParseProperty());
        }
        Leave();
        return object;
    }

    void SkipInlineBlanks()
    {
        while (m_p < m_end && (*m_p == u' ' || *m_p == u'\t'))
            ++m_p;
    }

    TStreamProperty ParseProperty()
    {
        TStreamProperty property;
        property.line = m_line;
        property.name = ParseDottedIdent("Property name");
        Expect(u'=', "=");
        property.value = ParseValue();
        return property;
    }

    TStreamValue ParseValue()
    {
        SkipBlanks();
        if (AtEnd())
            Fail(QStringLiteral("Property value expected"));
        const QChar c = *m_p;
        if (c == u'\'' || c == u'#')
            return TStreamValue::String(ParseString());
        if (c == u'[')
            return ParseSet();
        if (c == u'(')
            return ParseList();
        if (c == u'<')
            return ParseCollection();
        if (c == u'{')
            return ParseBinary();
        // "-INF" is tested before numbers because ParseNumber would take '-' as a sign and then
        // fail on 'I'; only the uppercase spelling matches.
        if (c == u'-' && m_end - m_p > 3 && QStringView(m_p + 1, 3) == u"INF" &&
            (m_end - m_p == 4 || !IsIdentChar(m_p[4]))) {
            m_p += 4;
            return TStreamValue::Float(-std::numeric_limits<long double>::infinity());
        }
        // A leading '.' reaches ParseNumber, so ".5" parses as a float.
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'$' || c == u'.')
            return ParseNumber();
        if (IsIdentStart(c))
            return IdentValue(ParseDottedIdent());
        Fail(QStringLiteral("Invalid property value"));
    }

    static TStreamValue IdentValue(const QString& name)
    {
        TStreamValue value;
        // False, True, nil and Null match in any case, NAN and INF only in uppercase; any other
        // dotted name, such as "DataModule1.Table1", becomes an Ident value.
        if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            value.kind = TStreamValueKind::False;
        else if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            value.kind = TStreamValueKind::True;
        else if (name.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            value.kind = TStreamValueKind::Nil;
        else if (name.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0)
            value.kind = TStreamValueKind::Null;
        else if (name == QLatin1String("NAN"))
            value = TStreamValue::Float(std::numeric_limits<long double>::quiet_NaN());
        else if (name == QLatin1String("INF"))
            value = TStreamValue::Float(std::numeric_limits<long double>::infinity());
        else
            value = TStreamValue::Ident(name);
        return value;
    }

    // Quoted runs and #nn codes, adjacent or joined by '+' across lines.
    QString ParseString()
    {
        QString text;
        for (;;) {
            bool any = false;
            // Adjacent pieces concatenate, e.g. 'ab'#9'cd' is one string.
            while (!AtEnd() && (*m_p == u'\'' || *m_p == u'#')) {
                any = true;
                if (*m_p == u'\'')
                    ParseQuotedRun(text);
                else
                    ParseCharCode(text);
            }
            if (!any)
                Fail(QStringLiteral("String expected"));
            // Position and line are restored together when no '+' follows, so the caller re-skips
            // those blanks and the lines are not counted twice.
            const QChar* save = m_p;
            const int saveLine = m_line;
            SkipBlanks();
            if (Peek() != u'+') {
                m_p = save;
                m_line = saveLine;
                return text;
            }
            ++m_p;
            // After '+', another quoted run or code must follow, otherwise "String expected" is
            // raised.
            SkipBlanks();
        }
    }

    void ParseQuotedRun(QString& text)
    {
        ++m_p; // opening quote
        for (;;) {
            // A quoted run cannot cross a line break; a doubled quote inside it gives one quote,
            // so 'it''s' yields it's.
            if (AtEnd() || *m_p == u'\r' || *m_p == u'\n')
                Fail(QStringLiteral("Unterminated string"));
            if (*m_p == u'\'') {
                if (PeekAt(1) == u'\'') {
                    text += u'\'';
                    m_p += 2;
                    continue;
                }
                ++m_p;
                return;
            }
            const QChar* start = m_p;
            while (m_p < m_end && *m_p != u'\'' && *m_p != u'\r' && *m_p != u'\n')
                ++m_p;
            text.append(start, m_p - start);
        }
    }

    void ParseCharCode(QString& text)
    {
        ++m_p; // '#'
        uint32_t code = 0;
        int digits = 0;
        // Accepts "#$1F" in hex or "#31" in decimal; the limit is checked after each digit, so the
        // code never exceeds one UTF-16 unit and cannot overflow.
        if (Peek() == u'$') {
            ++m_p;
            for (int d; !AtEnd() && (d = HexDigitValue(*m_p)) >= 0; ++m_p, ++digits)
                if ((code = code * 16 + uint32_t(d)) > 0xFFFF)
                    Fail(QStringLiteral("Invalid character code"));
        } else {
            // Limited to ASCII because QChar::isDigit also accepts digits from other scripts.
            for (; !AtEnd() && m_p->isDigit() && m_p->unicode() < 128; ++m_p, ++digits)
                if ((code = code * 10 + uint32_t(m_p->unicode() - u'0')) > 0xFFFF)
                    Fail(QStringLiteral("Invalid character code"));
        }
        if (digits == 0)
            Fail(QStringLiteral("Invalid character code"));
        text += QChar(char16_t(code));
    }

    int64_t ParseIntegerLiteral()
    {
        SkipBlanks();
        TStreamValue value = ParseNumber();
        if (!value.IsInteger())
            Fail(QStringLiteral("Integer expected"));
        return value.integer;
    }

    TStreamValue ParseNumber()
    {
        const QChar* start = m_p;
        bool negative = false;
        if (*m_p == u'-' || *m_p == u'+')
            negative = *m_p++ == u'-';
        if (Peek() == u'$') {
            ++m_p;
            const QChar* digits = m_p;
            uint64_t value = 0;
            for (int d; !AtEnd() && (d = HexDigitValue(*m_p)) >= 0; ++m_p) {
                // If any of the top four bits are set, another hex digit would overflow 64 bits,
                // so at most 16 digits are accepted.
                if (value >> 60)
                    Fail(QStringLiteral("Integer value out of range"));
                value = value * 16 + uint64_t(d);
            }
            // At least one digit is required, and the number must not run into an identifier, e.g.
            // "$1G" fails.
            if (m_p == digits || (!AtEnd() && IsIdentChar(*m_p)))
                Fail(QStringLiteral("Invalid number"));
            // Hexadecimal texts name bit patterns, so $FFFFFFFFFFFFFFFF is -1.
            const int64_t signedValue = int64_t(value);
            // Negation is done in unsigned arithmetic so it wraps instead of overflowing: "-$1" is
            // -1 and "-$8000000000000000" is INT64_MIN.
            return TStreamValue::Integer(negative ? int64_t(0 - uint64_t(signedValue)) : signedValue);
        }
        bool isFloat = false;
        while (!AtEnd() && m_p->unicode() < 128 && m_p->isDigit())
            ++m_p;
        // A '.' counts as a fraction only when a digit follows, so "1." leaves the dot, which the
        // check below then rejects.
        if (Peek() == u'.' && PeekAt(1).unicode() < 128 && PeekAt(1).isDigit()) {
            isFloat = true;
            ++m_p;
            while (!AtEnd() && m_p->unicode() < 128 && m_p->isDigit())
                ++m_p;
        }
        // 'e' is an exponent only when digits follow, with an optional sign; "1e" leaves the 'e',
        // which the check below then rejects.
        if (Peek() == u'e' || Peek() == u'E') {
            const QChar* q = m_p + 1;
            if (q < m_end && (*q == u'+' || *q == u'-'))
                ++q;
            if (q < m_end && q->unicode() < 128 && q->isDigit()) {
                isFloat = true;
                m_p = q;
                while (!AtEnd() && m_p->unicode() < 128 && m_p->isDigit())
                    ++m_p;
            }
        }
        // Captured before any suffix letter, so the text given to from_chars holds only the sign,
        // digits, point and exponent.
        const QByteArray literal = QStringView(start, m_p - start).toLatin1();
        TStreamValueKind floatKind = TStreamValueKind::Extended;
        if (!AtEnd()) {
            switch (m_p->toLower().unicode()) {
            case u's': floatKind = TStreamValueKind::Single; break;
            case u'c': floatKind = TStreamValueKind::Currency; break;
            case u'd': floatKind = TStreamValueKind::Date; break;
            default: break;
            }
            // The suffix s, c or d (any case) is taken only when it stands alone and forces a
            // float: "12c" is Currency 12, while in "5sx" the 's' is not taken and "Invalid
            // number" is raised.
            if (floatKind != TStreamValueKind::Extended && !(m_end - m_p > 1 && IsIdentChar(m_p[1]))) {
                ++m_p;
                isFloat = true;
            } else {
                floatKind = TStreamValueKind::Extended;
            }
        }
        if (!AtEnd() && (IsIdentChar(*m_p) || *m_p == u'.'))
            Fail(QStringLiteral("Invalid number"));
        const char* first = literal.constData();
        const char* last = first + literal.size();
        // from_chars does not accept a leading '+', so it is dropped; a bare sign is then
        // rejected.
        if (*first == '+')
            ++first;
        if (first == last || (*first == '-' && first + 1 == last))
            Fail(QStringLiteral("Invalid number"));
        if (!isFloat) {
            int64_t value = 0;
            const auto [ptr, ec] = std::from_chars(first, last, value);
            // Too large a magnitude is reported separately, e.g. 9223372036854775808.
            if (ec == std::errc::result_out_of_range)
                Fail(QStringLiteral("Integer value out of range"));
            if (ec != std::errc() || ptr != last)
                Fail(QStringLiteral("Invalid number"));
            return TStreamValue::Integer(value);
        }
        long double value = 0;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        if ((ec != std::errc() && ec != std::errc::result_out_of_range) || ptr != last)
            Fail(QStringLiteral("Invalid number"));
        if (floatKind == TStreamValueKind::Currency) {
            // Currency is stored as an integer scaled by 10000, so "1.5c" becomes 15000; NaN fails
            // the range test because the comparison is false.
            const long double scaled = std::round(value * 10000.0L);
            if (!(std::fabs(scaled) < 9.2233720368547758e18L))
                Fail(QStringLiteral("Currency value out of range"));
            return TStreamValue::CurrencyScaled(int64_t(scaled));
        }
        return TStreamValue::Float(value, floatKind);
    }

    TStreamValue ParseSet()
    {
        ++m_p; // '['
        TStreamValue value = TStreamValue::SetOf({});
        SkipBlanks();
        if (Peek() == u']') {
            ++m_p;
            return value;
        }
        for (;;) {
            SkipBlanks();
            // Elements that start with a digit or '-' are read as integers and stored as their
            // decimal text, so "-02" is stored as "-2"; other elements must be plain identifiers
            // without dots.
            if (!AtEnd() && (m_p->isDigit() || *m_p == u'-')) {
                value.elements.append(QString::number(ParseIntegerLiteral()));
            } else {
                value.elements.append(ParseIdent("Set element"));
            }
            SkipBlanks();
            if (Peek() == u',') {
                ++m_p;
                continue;
            }
            Expect(u']', "]");
            return value;
        }
    }

    TStreamValue ParseList()
    {
        Enter();
        ++m_p; // '('
        TStreamValue value = TStreamValue::MakeList();
        // List items are separated only by blanks, with no commas, e.g. (1 2 'a'); any value,
        // including a nested list, may appear.
        while (!ClosesWith(u')'))
            value.list.push_back(ParseValue());
        Leave();
        return value;
    }

    TStreamValue ParseCollection()
    {
        Enter();
        ++m_p; // '<'
        TStreamValue value = TStreamValue::MakeCollection();
        // Each item holds only properties, closed by 'end'; an optional "[n]" on the item line
        // sets its order.
        while (!ClosesWith(u'>')) {
            if (!AtKeyword(QLatin1String("item")))
                Fail(QStringLiteral("'item' expected"));
            TStreamCollectionItem item;
            item.line = m_line;
            m_p += 4;
            ParseOptionalIndex(item.hasOrder, item.order);
            while (!ClosesWithEnd())
                item.properties.push_back(ParseProperty());
            value.items.push_back(std::move(item));
        }
        Leave();
        return value;
    }

    TStreamValue ParseBinary()
    {
        ++m_p; // '{'
        QByteArray data;
        int high = -1;
        // Blanks, including line breaks, may appear between any two digits, so "{0A FF}" and "{0 A
        // FF}" both give the bytes 0x0A and 0xFF.
        while (!ClosesWith(u'}')) {
            const int digit = HexDigitValue(*m_p);
            if (digit < 0)
                Fail(QStringLiteral("Invalid binary value"));
            ++m_p;
            if (high < 0) {
                high = digit;
            } else {
                data.append(char(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0)
            Fail(QStringLiteral("Invalid binary value: odd number of digits"));
        return TStreamValue::Bytes(data);
    }

    const QChar* m_p;
    const QChar* m_end;
    int m_line = 1;
    int m_depth = 0;
};

} // namespace

TStreamObject ParseObjectText(const QString& text)
{
    // ParseAll(true) either fails or returns exactly one object, so front() is always valid here.
    return std::move(TextParser(text).ParseAll(true).front());
}

TStreamObject ParseObjectText(const QByteArray& bytes)
{
    return ParseObjectText(DecodeText(bytes));
}

std::vector<TStreamObject> ParseObjectTexts(const QString& text)
{
    // Returns every top-level object in text order; blank-only text still fails with "Object
    // expected".
    return TextParser(text).ParseAll(false);
}

} // namespace velmora
