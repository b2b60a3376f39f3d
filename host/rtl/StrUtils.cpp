/*
 * Implements the host string routines over QString. The ASCII-only case mapping and the ordinal
 * comparisons share two templates that apply a per-unit map. The Ansi variants use Qt's full
 * Unicode case mapping and a cached collator for the default locale. Trimming, quoting, identifier
 * checks and the 1-based Copy, Delete, Insert and Pos work directly on UTF-16 units and clamp
 * positions instead of raising. StringReplace, Insert and StringOfChar call ChargeScriptText
 * before they grow a text.
 */
#include "host/rtl/StrUtils.h"

#include "host/rtl/MemoryGuard.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <memory>

namespace velmora {

namespace {

// Only a..z are shifted; every other unit, non-ASCII letters included, passes through unchanged.
char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Applies map to each UTF-16 unit, writing into a result allocated once at full length; a null
// view stays null instead of becoming an empty string.
template <typename Map>
QString MapUnits(QStringView text, Map map)
{
    if (text.isNull())
        return QString();
    QString result(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    const char16_t* in = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = map(in[i]);
    return result;
}

// Returns the first nonzero difference of mapped units, so "abc" against "abd" gives 'c' - 'd' =
// -1. When the common part matches, only the sign of the length difference is returned: "ab"
// against "abcd" gives -1, not -2.
template <typename Map>
int CompareUnits(const QString& a, const QString& b, Map map)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = int(map(a[i].unicode())) - int(map(b[i].unicode()));
        if (difference != 0)
            return difference;
    }
    const qsizetype lengthDifference = a.size() - b.size();
    return lengthDifference < 0 ? -1 : (lengthDifference > 0 ? 1 : 0);
}

// Reduces a collator result to -1, 0 or 1.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Building a collator is costly; keep one per case mode for the default
// locale and rebuild it only when the default locale changes.
const QCollator& DefaultCollator(Qt::CaseSensitivity sensitivity)
{
    struct Cached {
        QString localeName;
        std::unique_ptr<QCollator> collator;
    };
    // Slot 0 holds the case-insensitive collator and slot 1 the case-sensitive one; these function
    // statics are shared by every caller.
    static Cached cache[2];
    Cached& entry = cache[sensitivity == Qt::CaseSensitive ? 1 : 0];
    const QLocale locale;
    const QString name = locale.bcp47Name();
    // The default QLocale is read on every call and compared by its BCP 47 name, so a change of
    // default locale rebuilds the collator on the next comparison.
    if (!entry.collator || entry.localeName != name) {
        entry.collator = std::make_unique<QCollator>(locale);
        entry.collator->setCaseSensitivity(sensitivity);
        entry.localeName = name;
    }
    return *entry.collator;
}

bool IsIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsIdentPart(QChar c)
{
    return IsIdentStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}

// Needs a non-empty text whose first unit is an ASCII letter or '_' and whose other units are
// letters, digits or '_'.
bool IsPlainIdent(QStringView text)
{
    if (text.isEmpty() || !IsIdentStart(text[0]))
        return false;
    return std::all_of(text.begin() + 1, text.end(), IsIdentPart);
}

} // namespace

QString UpperCase(QStringView text)
{
    return MapUnits(text, AsciiUpper);
}

QString LowerCase(QStringView text)
{
    return MapUnits(text, AsciiLower);
}

QString AnsiUpperCase(const QString& text)
{
    return text.toUpper();
}

QString AnsiLowerCase(const QString& text)
{
    return text.toLower();
}

int CompareStr(const QString& a, const QString& b)
{
    return CompareUnits(a, b, [](char16_t c) { return c; });
}

int CompareText(const QString& a, const QString& b)
{
    return CompareUnits(a, b, AsciiUpper);
}

bool SameText(const QString& a, const QString& b)
{
    return CompareText(a, b) == 0;
}

int AnsiCompareStr(const QString& a, const QString& b)
{
    return Sign(DefaultCollator(Qt::CaseSensitive).compare(a, b));
}

int AnsiCompareText(const QString& a, const QString& b)
{
    return Sign(DefaultCollator(Qt::CaseInsensitive).compare(a, b));
}

bool AnsiSameText(const QString& a, const QString& b)
{
    return AnsiCompareText(a, b) == 0;
}

QString Trim(const QString& text)
{
    return TrimRight(TrimLeft(text));
}

QString TrimLeft(const QString& text)
{
    qsizetype start = 0;
    // Any unit up to U+0020 counts as blank, so tabs and line ends go too; an unchanged text is
    // returned as the same QString.
    while (start < text.size() && text[start] <= u' ')
        ++start;
    return start == 0 ? text : text.mid(start);
}

QString TrimRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] <= u' ')
        --end;
    return end == text.size() ? text : text.left(end);
}

QString QuotedStr(const QString& text)
{
    return AnsiQuotedStr(text, u'\'');
}

// For example, it's with quote ' becomes 'it''s'.
QString AnsiQuotedStr(const QString& text, QChar quote)
{
    QString result;
    result.reserve(text.size() + 2);
    result += quote;
    for (const QChar c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

// For example, 'a''b'c gives a'b and drops the c; 'ab, which has no closing quote, comes back as
// 'ab.
QString AnsiDequotedStr(const QString& text, QChar quote)
{
    if (text.isEmpty() || text[0] != quote)
        return text;
    QString inner;
    qsizetype i = 1;
    bool closed = false;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                inner += quote;
                i += 2;
                continue;
            }
            closed = true;
            break;
        }
        inner += text[i++];
    }
    return closed ? inner : text;
}

bool IsValidIdent(const QString& text, bool allowDots)
{
    if (!allowDots)
        return IsPlainIdent(text);
    // split keeps empty parts, so a..b, .a and a. fail, because an empty part is not a plain
    // identifier.
    const auto parts = QStringView(text).split(u'.');
    return std::all_of(parts.begin(), parts.end(), IsPlainIdent);
}

QString StringReplace(const QString& text, const QString& oldPattern, const QString& newPattern, TReplaceFlags flags)
{
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity sensitivity = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString result;
    qsizetype from = 0;
    // The charge is taken once per replacement and only when the new pattern is longer: replacing
    // "a" with "xyz" charges 2 units for each occurrence.
    const qsizetype growth = newPattern.size() - oldPattern.size();
    while (true) {
        const qsizetype found = text.indexOf(oldPattern, from, sensitivity);
        if (found < 0)
            break;
        if (growth > 0)
            ChargeScriptText(growth);
        result += QStringView(text).mid(from, found - from);
        result += newPattern;
        // The search resumes after the replaced occurrence in the original text, so a newPattern
        // that contains oldPattern is never replaced again.
        from = found + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}

// Copy("hello", 2, 10) starts at offset 1 and clamps to the 4 available units, giving "ello";
// Copy("hello", 0, 2) reads the index as 1 and gives "he".
QString Copy(QStringView text, qsizetype index, qsizetype count)
{
    if (index < 1)
        index = 1;
    if (count < 1 || index > text.size())
        return {};
    const qsizetype available = text.size() - (index - 1);
    return text.mid(index - 1, std::min(count, available)).toString();
}

// Unlike Copy, an index below 1 deletes nothing.
void Delete(QString& text, qsizetype index, qsizetype count)
{
    if (index < 1 || index > text.size() || count < 1)
        return;
    const qsizetype available = text.size() - (index - 1);
    text.remove(index - 1, std::min(count, available));
}

// Insert("X", "abc", 9) clamps the index to 4 and gives "abcX". The charge covers the whole
// resulting length, not only source.
void Insert(const QString& source, QString& text, qsizetype index)
{
    if (index < 1)
        index = 1;
    if (index > text.size())
        index = text.size() + 1;
    ChargeScriptText(text.size() + source.size());
    text.insert(index - 1, source);
}

qsizetype Pos(QStringView sub, QStringView text)
{
    if (sub.isEmpty())
        return 0;
    // indexOf gives -1 when absent, so adding 1 yields 0 for absent and the 1-based position
    // otherwise.
    return text.indexOf(sub) + 1;
}

QString StringOfChar(QChar c, qsizetype count)
{
    // A count of zero or less returns a null string without charging anything.
    if (count <= 0)
        return QString();
    ChargeScriptText(count);
    return QString(count, c);
}

} // namespace velmora
