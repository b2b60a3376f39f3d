/*
 * Turns an intermediate tree into the text form and formats its numbers. TextWriter walks the tree
 * depth first and appends everything to one buffer: an object header, its properties, its
 * children, then "end", each level indented two spaces deeper. Lists, collections, binary data and
 * long strings break onto lines one level below the property that holds them. The number
 * formatters are free functions that the writer calls once per value kind. WriteObjectText chooses
 * the byte encoding only after the whole text is built, when it is known whether any character is
 * non-ASCII.
 */
#include "host/rtl/ObjectTextWriter.h"

#include <charconv>
#include <cmath>

namespace velmora {

namespace {

// A string longer than this starts on a fresh line. Each output line then holds at most this many
// of its characters, with a #code counting as one.
constexpr int kStringLineLength = 64;
// Binary data of at least this many bytes is written one line per 32 bytes. Shorter data stays
// inline between the braces.
constexpr int kBinaryLineBytes = 32;

// Digits of |value| rounded to `precision` significant digits, and the
// decimal exponent of the first digit. value must be finite and non-zero.
void SignificantDigits(long double value, int precision, QByteArray& digits, int& exponent)
{
    // to_chars in scientific notation with precision-1 decimals leaves one digit before the point.
    // For example, 1234.5 with precision 16 gives "1.234500000000000e+03", so digits becomes
    // "1234500000000000" and exponent becomes 3.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, precision - 1);
    const char* p = buffer;
    digits.clear();
    for (; p < result.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits.append(*p);
    exponent = 0;
    // p stands on 'e'. The step skips it and also skips a '+', because from_chars does not accept
    // a leading plus; a '-' is kept.
    std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
}

QString NonFinite(long double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

class TextWriter {
public:
    // Moves the buffer out, so call it once, after WriteObject has finished.
    QString Take() { return std::move(m_out); }

    void WriteObject(const TStreamObject& object, int level)
    {
        Indent(level);
        switch (object.kind) {
        case TStreamObjectKind::Object: m_out += QLatin1String("object "); break;
        case TStreamObjectKind::Inherited: m_out += QLatin1String("inherited "); break;
        case TStreamObjectKind::Inline: m_out += QLatin1String("inline "); break;
        }
        if (!object.name.isEmpty()) {
            m_out += object.name;
            m_out += QLatin1String(": ");
        }
        m_out += object.className;
        WriteOptionalIndex(object.hasPosition, object.position);
        NewLine();
        // Properties come before child objects, and each is one level deeper than the header.
        for (const TStreamProperty& property : object.properties)
            WriteProperty(property, level + 1);
        for (const TStreamObject& child : object.children)
            WriteObject(child, level + 1);
        Indent(level);
        m_out += QLatin1String("end");
        NewLine();
    }

private:
    // Two spaces per level, so level 3 adds six spaces.
    void Indent(int level) { m_out.append(QString(level * 2, u' ')); }
    void NewLine() { m_out += QLatin1String("\r\n"); }

    // " [n]" after an object's header (its child position) or after "item"
    // (the item's order).
    void WriteOptionalIndex(bool present, int64_t index)
    {
        if (!present)
            return;
        m_out += QLatin1String(" [");
        m_out += QString::number(index);
        m_out += u']';
    }

    void WriteProperty(const TStreamProperty& property, int level)
    {
        Indent(level);
        m_out += property.name;
        m_out += QLatin1String(" = ");
        WriteValue(property.value, level);
        NewLine();
    }

    void WriteValue(const TStreamValue& value, int level)
    {
        switch (value.kind) {
        // level is the property's own indentation. Values that span several lines indent their
        // contents one level deeper.
        case TStreamValueKind::List: WriteList(value, level); break;
        case TStreamValueKind::Int8:
        case TStreamValueKind::Int16:
        case TStreamValueKind::Int32:
        case TStreamValueKind::Int64: m_out += QString::number(value.integer); break;
        case TStreamValueKind::Extended: m_out += FormatStreamExtended(value.real); break;
        // Single and Date go through double and general notation, then take their suffix. For
        // example, 1.5 as Single gives "1.5s".
        case TStreamValueKind::Single: m_out += FormatStreamGeneral(double(value.real)) + u's'; break;
        // A scaled 12345 is written as "1.2345c".
        case TStreamValueKind::Currency: m_out += FormatStreamCurrency(value.integer) + u'c'; break;
        case TStreamValueKind::Date: m_out += FormatStreamGeneral(double(value.real)) + u'd'; break;
        case TStreamValueKind::String: WriteString(value.text, level); break;
        case TStreamValueKind::Ident: m_out += value.text; break;
        case TStreamValueKind::False: m_out += QLatin1String("False"); break;
        case TStreamValueKind::True: m_out += QLatin1String("True"); break;
        case TStreamValueKind::Nil: m_out += QLatin1String("nil"); break;
        case TStreamValueKind::Null: m_out += QLatin1String("Null"); break;
        case TStreamValueKind::Binary: WriteBinary(value.binary, level); break;
        case TStreamValueKind::Set:
            m_out += u'[';
            // An empty set prints "[]".
            m_out += value.elements.join(QLatin1String(", "));
            m_out += u']';
            break;
        case TStreamValueKind::Collection: WriteCollection(value, level); break;
        }
    }

    void WriteList(const TStreamValue& value, int level)
    {
        // Each item starts on its own line one level deeper. The ')' follows the last item
        // directly, and an empty list prints "()".
        m_out += u'(';
        for (const TStreamValue& item : value.list) {
            NewLine();
            Indent(level + 1);
            WriteValue(item, level + 1);
        }
        m_out += u')';
    }

    void WriteCollection(const TStreamValue& value, int level)
    {
        m_out += u'<';
        // Each item gets an "item [n]" header, its properties two levels deeper, and an "end". The
        // '>' follows the last "end" directly, and an empty collection prints "<>".
        for (const TStreamCollectionItem& item : value.items) {
            NewLine();
            Indent(level + 1);
            m_out += QLatin1String("item");
            WriteOptionalIndex(item.hasOrder, item.order);
            NewLine();
            for (const TStreamProperty& property : item.properties)
                WriteProperty(property, level + 2);
            Indent(level + 1);
            m_out += QLatin1String("end");
        }
        m_out += u'>';
    }

    void WriteBinary(const QByteArray& data, int level)
    {
        static const char hex[] = "0123456789ABCDEF";
        m_out += u'{';
        const bool multiLine = data.size() >= kBinaryLineBytes;
        for (qsizetype i = 0; i < data.size(); ++i) {
            // For 40 bytes, a line break comes before byte 0 and before byte 32, giving lines of
            // 32 and 8 bytes.
            if (multiLine && i % kBinaryLineBytes == 0) {
                NewLine();
                Indent(level + 1);
            }
            const auto b = static_cast<unsigned char>(data[i]);
            m_out += QLatin1Char(hex[b >> 4]);
            m_out += QLatin1Char(hex[b & 15]);
        }
        m_out += u'}';
    }

    // Runs of printable ASCII other than the apostrophe go between quotes;
    // every other character is #code. After each 64 characters of the string
    // the line ends with " +" and the string goes on at the same level.
    void WriteString(const QString& text, int level)
    {
        const qsizetype length = text.size();
        if (length == 0) {
            m_out += QLatin1String("''");
            return;
        }
        // Long strings start one level deeper, so every continuation line lines up with the first.
        if (length > kStringLineLength) {
            NewLine();
            Indent(level + 1);
        }
        qsizetype i = 0;
        qsizetype lineStart = 0;
        // Plain means codes 32 to 127 other than the apostrophe. All other code units become
        // #codes.
        auto plain = [](QChar c) { return c.unicode() >= u' ' && c.unicode() < 128 && c != u'\''; };
        while (i < length) {
            if (plain(text[i])) {
                const qsizetype start = i;
                // A quoted run ends at the first character that is not plain, or when the line has
                // taken 64 characters.
                while (i < length && plain(text[i]) && i - lineStart < kStringLineLength)
                    ++i;
                m_out += u'\'';
                m_out += QStringView(text).mid(start, i - start);
                m_out += u'\'';
            } else {
                m_out += u'#';
                // The decimal UTF-16 code unit is written, so an apostrophe gives #39. A character
                // outside the Basic Multilingual Plane gives two codes, one for each surrogate.
                m_out += QString::number(text[i].unicode());
                ++i;
            }
            // Wraps only when text remains, so the string never ends with " +". For example, 150
            // plain characters give runs of 64, 64 and 22 on three lines.
            if (i - lineStart >= kStringLineLength && i < length) {
                m_out += QLatin1String(" +");
                NewLine();
                Indent(level + 1);
                lineStart = i;
            }
        }
    }

    QString m_out;
};

} // namespace

QString FormatStreamExtended(long double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    constexpr int precision = 16;
    constexpr int decimals = 18;
    const QString sign = std::signbit(value) ? QStringLiteral("-") : QString();
    // Zero keeps its sign, so -0.0 gives "-0." followed by eighteen zeros.
    if (value == 0)
        return sign + QStringLiteral("0.") + QString(decimals, u'0');
    QByteArray digits;
    int exponent = 0;
    SignificantDigits(value, precision, digits, exponent);
    // Fixed notation while it keeps every significant digit; otherwise
    // scientific, so that large and tiny values are never rounded away.
    int lastNonZero = int(digits.size()) - 1;
    // Trailing zeros are not significant, so the last kept digit decides whether 18 decimals
    // suffice.
    while (lastNonZero > 0 && digits[lastNonZero] == '0')
        --lastNonZero;
    // 1234.5 has exponent 3 and lastNonZero 4. Since 3 - 4 = -1 is at least -18, it stays fixed.
    // 1e20 has exponent 20, which is not below 16, so it becomes "1E20". 1.5e-20 gives -20 - 1 =
    // -21, which is below -18, so it becomes "1.5E-20".
    const bool fitsFixed = exponent < precision && exponent - lastNonZero >= -decimals;
    if (!fitsFixed) {
        QString mantissa = QString::fromLatin1(digits.left(lastNonZero + 1));
        if (mantissa.size() > 1)
            mantissa.insert(1, u'.');
        return sign + mantissa + QStringLiteral("E") + QString::number(exponent);
    }
    QString integerPart, fraction;
    if (exponent >= 0) {
        // For 1234.5, the integer part is "1234" and the fraction is "500000000000", which is then
        // padded to 18 digits.
        integerPart = QString::fromLatin1(digits.left(exponent + 1));
        fraction = QString::fromLatin1(digits.mid(exponent + 1));
    } else {
        integerPart = QStringLiteral("0");
        // For 0.00125 (exponent -3), two zeros are put in front of the digits, giving
        // "001250000000000000" after the cut to 18 places.
        fraction = QString(-exponent - 1, u'0') + QString::fromLatin1(digits);
    }
    // Cutting to 18 places drops only zeros, because fitsFixed has already placed the last
    // non-zero digit within 18 decimals.
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
    return sign + integerPart + u'.' + fraction;
}

QString FormatStreamGeneral(double value)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // "1.5e+20" becomes "1.5E20", "2e-07" becomes "2E-7".
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0) {
        int exponent = text.mid(e + 1).toInt();
        text = text.left(e) + u'E' + QString::number(exponent);
    }
    return text;
}

QString FormatStreamCurrency(int64_t scaled)
{
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic lets INT64_MIN through, where negating the signed value
    // would overflow.
    const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    QString text = QString::number(magnitude / 10000);
    const uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        // A scaled -12050 gives magnitude 12050. The text is "1", the fraction 2050 becomes "2050"
        // and then "205", and the result is "-1.205".
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

QString ObjectTextString(const TStreamObject& root)
{
    TextWriter writer;
    writer.WriteObject(root, 0);
    return writer.Take();
}

QByteArray WriteObjectText(const TStreamObject& root)
{
    const QString text = ObjectTextString(root);
    // Pure ASCII text is written as is. Otherwise it becomes UTF-8 with a byte-order mark in
    // front.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        return text.toLatin1();
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace velmora
