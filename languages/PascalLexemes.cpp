/*
 * Turns the raw text of parse-tree nodes into tokens and values. SkipComment finds comments using
 * the comment list of a TLexemeSyntax, and both TokenText and DecodeStringLiteral drop comments
 * through it. Name comparison and name keys fold ASCII case by hand and fall back to Qt case
 * folding at the first character from 128 up. The reserved-word checks pack up to eight lower-case
 * letters into one 64-bit number and compare it only with words of the same length, so no string
 * is built for a plain word. The number parsers report Ok, TooLarge or Invalid, and write their
 * output value only on Ok.
 */
#include "languages/PascalLexemes.h"

#include <QLocale>

#include <cmath>
#include <string_view>

namespace velmora::pascal {

namespace {

// ASCII only: any character from 128 up is never a word character.
bool IsWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The size check comes first so that mid never reaches past the end of the text.
bool StartsWithFolded(QStringView text, qsizetype at, const QString& word)
{
    return text.size() - at >= word.size() && text.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The position after the comment that starts at i, or i when none starts there.
qsizetype SkipComment(QStringView text, qsizetype i, const TLexemeSyntax& syntax)
{
    // Comment kinds are tried in list order, and the first whose opener matches at i is used.
    for (const TLexemeSyntax::Comment& comment : syntax.Comments) {
        if (!StartsWithFolded(text, i, comment.Open))
            continue;
        // A comment that must follow a separator never starts a token's text.
        if (!comment.PrecededBy.isEmpty() && (i == 0 || !comment.PrecededBy.contains(text[i - 1])))
            continue;
        // For example, "{x}y" at 0: the scan starts at 1, stops at 2 where "}" matches, and 3 is
        // returned. A comment with no closer runs to the end of the text.
        qsizetype close = i + comment.Open.size();
        while (close < text.size() && !StartsWithFolded(text, close, comment.Close))
            ++close;
        return close < text.size() ? close + comment.Close.size() : text.size();
    }
    return i;
}

} // namespace

const TLexemeSyntax& PascalLexemeSyntax()
{
    // Positional initialisation: quote ', character codes on, then the three comment kinds. None
    // of them has PrecededBy set, so each opener counts wherever it appears. A line comment closes
    // at a carriage return, which is consumed with it.
    static const TLexemeSyntax syntax{u'\'', true,
                                      {{QStringLiteral("{"), QStringLiteral("}"), QString()},
                                       {QStringLiteral("(*"), QStringLiteral("*)"), QString()},
                                       {QStringLiteral("//"), QStringLiteral("\r"), QString()}}};
    return syntax;
}

bool IsPlainWord(QStringView text)
{
    for (QChar c : text) {
        if (!IsWordChar(c.unicode()))
            return false;
    }
    return true;
}

// For example, "be{x}gin " gives "begin": the comment is skipped and the trailing blank dropped.
// Comments are checked before quotes, so a quote inside a comment is skipped with it.
QString TokenText(QStringView text, const TLexemeSyntax& syntax)
{
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype after = SkipComment(text, i, syntax);
        if (after != i) {
            i = after;
            continue;
        }
        const QChar c = text[i];
        if (c == syntax.Quote) {
            // Copy a quoted part as it is, up to its closing quote.
            const qsizetype close = text.indexOf(syntax.Quote, i + 1);
            // A quoted part with no closing quote is copied to the end of the text.
            const qsizetype end = close < 0 ? n : close + 1;
            result += text.mid(i, end - i);
            i = end;
            continue;
        }
        // Codes below 33 are the blank and the ASCII control characters, so line breaks and tabs
        // vanish too.
        if (c.unicode() >= 33)
            result += c;
        ++i;
    }
    return result;
}

// The lengths must match before any character is compared. At the first differing pair in which
// either character is non-ASCII, the whole comparison is handed to Qt's case-insensitive compare.
bool SameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 128 || y >= 128)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

// The key is written in place into a buffer of the name's length, for example "MyVar" gives
// "myvar". A non-ASCII character discards the partial key and returns the case-folded copy of the
// whole name.
QString NameKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c >= 128)
            return name.toString().toCaseFolded();
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return key;
}

namespace {

// Up to eight lower-case ASCII letters packed into one number, first letter highest.
constexpr uint64_t Packed(std::string_view word)
{
    // For example, Packed("do") is 0x646F. Eight letters fill all 64 bits, and a ninth would shift
    // the first one out, which is why the ninth letter of a word is compared apart.
    uint64_t value = 0;
    for (const char c : word)
        value = (value << 8) | uint8_t(c);
    return value;
}

// Whether a word of `size` letters, the first eight packed and the ninth
// apart, is reserved.
bool IsReservedPacked(uint64_t packed, qsizetype size, char16_t ninth)
{
    // The packing carries no length, so the switch makes sure a word is only compared with
    // reserved words of its own size.
    switch (size) {
    case 2:
        return packed == Packed("do") || packed == Packed("if") || packed == Packed("or") ||
               packed == Packed("is") || packed == Packed("as") || packed == Packed("to");
    case 3:
        return packed == Packed("end") || packed == Packed("var") || packed == Packed("try") ||
               packed == Packed("for") || packed == Packed("not") || packed == Packed("and") ||
               packed == Packed("xor") || packed == Packed("div") || packed == Packed("mod") ||
               packed == Packed("shl") || packed == Packed("shr");
    case 4:
        return packed == Packed("then") || packed == Packed("case") || packed == Packed("with") ||
               packed == Packed("step");
    case 5:
        return packed == Packed("begin") || packed == Packed("while") || packed == Packed("until");
    case 6:
        return packed == Packed("except") || packed == Packed("repeat");
    case 7:
        return packed == Packed("finally") || packed == Packed("program") || packed == Packed("forward");
    case 8:
        return packed == Packed("function");
    case 9:
        // The only nine-letter reserved word: its first eight letters are packed, and the ninth is
        // compared in either case.
        return packed == Packed("procedur") && (ninth == u'e' || ninth == u'E');
    default:
        return false;
    }
}

char LowerAscii(char16_t c)
{
    return char(c >= u'A' && c <= u'Z' ? c + 32 : c);
}

} // namespace

bool IsReservedWord(QStringView word)
{
    // Identifiers are checked by the ten thousand: the word is packed into a
    // number and compared with the reserved words of its length.
    const qsizetype size = word.size();
    // Reserved words have two to nine letters, so any other size returns at once without reading
    // the text.
    if (size < 2 || size > 9)
        return false;
    uint64_t packed = 0;
    for (qsizetype i = 0; i < size && i < 8; ++i) {
        const char16_t c = word[i].unicode();
        // No reserved word has a non-ASCII letter. Only the first eight characters are tested
        // here; the ninth is compared directly.
        if (c >= 128)
            return false;
        packed = (packed << 8) | uint8_t(LowerAscii(c));
    }
    return IsReservedPacked(packed, size, size == 9 ? word[8].unicode() : u'\0');
}

bool IsReservedToken(QStringView text)
{
    const qsizetype size = text.size();
    if (size < 2)
        return false; // the token is never longer than the text
    // One loop both checks for word characters and packs the letters. If every character is a word
    // character, the packed value decides. Otherwise, for example with "end " broken at the blank,
    // control falls through to TokenText, which gives "end".
    if (size <= 9) {
        // Checked for a plain word and packed in one pass.
        uint64_t packed = 0;
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = text[i].unicode();
            if (!IsWordChar(c))
                break;
            if (i < 8)
                packed = (packed << 8) | uint8_t(LowerAscii(c));
        }
        if (i == size)
            return IsReservedPacked(packed, size, size == 9 ? text[8].unicode() : u'\0');
    } else if (IsPlainWord(text)) {
        return false;
    }
    return IsReservedWord(TokenText(text));
}

TNumberParse ParseDecimalInteger(QStringView text, int32_t& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign is Invalid.
    if (i >= text.size())
        return TNumberParse::Invalid;
    // The magnitude may reach 2^31 for a negative value.
    const int64_t limit = negative ? int64_t(1) << 31 : (int64_t(1) << 31) - 1;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!IsDigit(c))
            return TNumberParse::Invalid;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > limit)
            return TNumberParse::TooLarge;
    }
    // Negating 2^31 gives exactly the smallest int32.
    value = int32_t(negative ? -magnitude : magnitude);
    return TNumberParse::Ok;
}

TNumberParse ParseHexInteger(QStringView digits, int32_t& value)
{
    if (digits.isEmpty())
        return TNumberParse::Invalid;
    uint64_t accumulated = 0;
    for (QChar ch : digits) {
        const char16_t c = ch.unicode();
        int digit;
        if (IsDigit(c))
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return TNumberParse::Invalid;
        // Each digit adds four bits, and the check after each one keeps the sum below 2^36.
        // Leading zeros add no bits, so "000000001" parses. "FFFFFFFF" becomes -1 through the
        // uint32 cast.
        accumulated = (accumulated << 4) | uint64_t(digit);
        if (accumulated > 0xFFFFFFFFull)
            return TNumberParse::TooLarge;
    }
    value = int32_t(uint32_t(accumulated));
    return TNumberParse::Ok;
}

TNumberParse ParseReal(QStringView text, double& value)
{
    bool ok = false;
    // The C locale makes "." the decimal point whatever the system locale is.
    const double parsed = QLocale::c().toDouble(text, &ok);
    if (!ok) {
        // Out of range texts come back as not ok with an infinite value.
        return std::isinf(parsed) ? TNumberParse::TooLarge : TNumberParse::Invalid;
    }
    // A non-finite result that comes back as ok is also TooLarge, so value never receives infinity
    // or NaN.
    if (!std::isfinite(parsed))
        return TNumberParse::TooLarge;
    value = parsed;
    return TNumberParse::Ok;
}

// For example, "'ab'#65'c'" gives "abAc", and "'It''s'" gives "It's".
QString DecodeStringLiteral(QStringView text, const TLexemeSyntax& syntax)
{
    const QChar quote = syntax.Quote;
    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        result += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // A quoted part with no closing quote takes the rest of the text.
                result += text[i++];
            }
            continue;
        }
        if (c == u'#' && syntax.CharacterCodes) {
            qsizetype end = i + 1;
            // Only digits are read, so a code has no sign. A lone "#" passes empty text to the
            // parser, which is Invalid and gives ".".
            while (end < n && IsDigit(text[end].unicode()))
                ++end;
            int32_t code = 0;
            const TNumberParse parsed = ParseDecimalInteger(text.mid(i + 1, end - i - 1), code);
            // A code that is no valid integer, or none a UTF-16 unit can hold, gives a full stop.
            result += parsed == TNumberParse::Ok && code <= 0xFFFF ? QChar(char16_t(code)) : QChar(u'.');
            i = end;
            continue;
        }
        const qsizetype after = SkipComment(text, i, syntax);
        // Outside quotes and codes, comments are skipped whole and any other character, such as a
        // blank or "+", is skipped alone.
        i = after != i ? after : i + 1;
    }
    return result;
}

} // namespace velmora::pascal
