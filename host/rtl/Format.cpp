/*
 * Expands the %-specifiers of a format string over a list of Variant arguments. Run copies the
 * text between specifiers and hands each one to Specifier, which reads an optional index "n:", a
 * '-' flag, width, ".precision" and a type letter, then pads the converted text with spaces to the
 * width. Conversions take arguments in order through NextArgument, whose cursor an index resets,
 * and see each argument through Classify as integer, float or text. A malformed specifier, an
 * unsuitable argument or an exhausted list ends the whole call with EConvertError.
 */
#include "host/rtl/Format.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/FloatFormat.h"

#include <optional>

namespace velmora {

namespace {

constexpr int DefaultFloatSignificantDigits = 15;

// An argument as the specifiers see it.
struct FormatArgument {
    enum class Kind { Integer, Float, Text, Other } kind = Kind::Other;
    int64_t integer = 0;
    bool wide = false; // a 64-bit integer kind: two's complement over 64 bits
    double number = 0;
    QString text;
};

FormatArgument Classify(const Variant& argument)
{
    const Variant* v = &argument;
    // By-reference variants are followed to the value they refer to.
    while (v->IsByRef())
        v = &v->Deref();
    FormatArgument a;
    switch (v->Type()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
        a.kind = FormatArgument::Kind::Integer;
        a.integer = v->ToInt64();
        break;
    case varInt64:
    case varUInt64:
        a.kind = FormatArgument::Kind::Integer;
        // Raw bits are kept, so a large UInt64 reads as negative here; IntegerText prints such
        // values unsigned for U and X.
        a.integer = v->RawInt64();
        a.wide = true;
        break;
    case varSingle:
    case varDouble:
    case varDate:
        a.kind = FormatArgument::Kind::Float;
        a.number = v->ToDouble();
        break;
    case varCurrency:
        a.kind = FormatArgument::Kind::Float;
        a.number = v->ToCurrency().ToDouble();
        break;
    case varString:
    case varUString:
    case varOleStr:
        a.kind = FormatArgument::Kind::Text;
        a.text = v->RawText();
        break;
    // Every other type stays Other, which each conversion rejects.
    default:
        break;
    }
    return a;
}

// The members are references, so format, arguments and settings must outlive the Formatter; Format
// creates and runs it in a single expression.
class Formatter {
public:
    Formatter(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings)
        : m_format(format), m_args(args), m_settings(settings)
    {
    }

    QString Run()
    {
        m_out.reserve(m_format.size() + 16);
        while (m_pos < m_format.size()) {
            const qsizetype percent = m_format.indexOf(u'%', m_pos);
            if (percent < 0) {
                m_out += QStringView(m_format).mid(m_pos);
                break;
            }
            m_out += QStringView(m_format).mid(m_pos, percent - m_pos);
            m_pos = percent + 1;
            Specifier();
        }
        return m_out;
    }

private:
    [[noreturn]] void Invalid() const
    {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(m_format));
    }

    [[noreturn]] void Missing() const
    {
        throw EConvertError(QStringLiteral("No argument for format '%1'").arg(m_format));
    }

    QChar Peek() const { return m_pos < m_format.size() ? m_format[m_pos] : QChar(); }

    const Variant& NextArgument()
    {
        if (m_nextArg >= m_args.size())
            Missing();
        return m_args[m_nextArg++];
    }

    // A decimal number or "*"; nothing when neither is there.
    std::optional<int64_t> Number()
    {
        if (Peek() == u'*') {
            ++m_pos;
            const FormatArgument a = Classify(NextArgument());
            if (a.kind != FormatArgument::Kind::Integer)
                Invalid();
            return a.integer;
        }
        if (Peek() < u'0' || Peek() > u'9')
            return std::nullopt;
        int64_t value = 0;
        while (m_pos < m_format.size() && m_format[m_pos] >= u'0' && m_format[m_pos] <= u'9') {
            // Clamping at MaxFormatWidth + 1 stops overflow on long digit runs while keeping the
            // value large enough to fail the width check.
            value = std::min<int64_t>(value * 10 + (m_format[m_pos].unicode() - '0'), int64_t(MaxFormatWidth) + 1);
            ++m_pos;
        }
        return value;
    }

    void Specifier()
    {
        if (Peek() == u'%') {
            m_out += u'%';
            ++m_pos;
            return;
        }
        std::optional<int64_t> first = Number();
        // A number followed by ':' is an argument index: "%1:s %s" with "a", "b", "c" gives "b c".
        if (first && Peek() == u':') {
            ++m_pos;
            if (*first < 0)
                Invalid();
            m_nextArg = size_t(*first);
            first.reset();
        }
        bool leftJustify = false;
        std::optional<int64_t> width = first;
        // '-' is looked for only when no number came first, so "%-5d" left-justifies, while "%5-d"
        // fails on '-' as the type.
        if (!width) {
            if (Peek() == u'-') {
                leftJustify = true;
                ++m_pos;
            }
            width = Number();
        }
        std::optional<int64_t> precision;
        if (Peek() == u'.') {
            ++m_pos;
            precision = Number();
            // A '.' with no digits means precision 0.
            if (!precision)
                precision = 0;
        }
        if (width && *width < -int64_t(MaxFormatWidth))
            Invalid();
        if (width && *width < 0) {
            // A negative width taken from "*" pads on the right.
            leftJustify = true;
            width = -*width;
        }
        // A negative precision from '*' counts as none given.
        if (precision && *precision < 0)
            precision.reset();
        if ((width && *width > MaxFormatWidth) || (precision && *precision > MaxFormatWidth))
            Invalid();
        // A '%' at the very end has no type letter and fails here.
        if (m_pos >= m_format.size())
            Invalid();
        const char16_t type = m_format[m_pos++].toUpper().unicode();
        QString text = Convert(type, precision ? int(*precision) : -1);
        const int minWidth = width ? int(*width) : 0;
        if (text.size() < minWidth)
            text = leftJustify ? text.leftJustified(minWidth, u' ') : text.rightJustified(minWidth, u' ');
        m_out += text;
    }

    QString Convert(char16_t type, int precision)
    {
        switch (type) {
        case u'D': case u'U': case u'X': case u'P':
            return IntegerText(type, precision);
        case u'E': case u'F': case u'G': case u'N': case u'M':
            return FloatText(type, precision);
        case u'S': {
            const FormatArgument a = Classify(NextArgument());
            if (a.kind != FormatArgument::Kind::Text)
                Invalid();
            // Precision cuts the text to that many characters.
            return precision >= 0 && precision < a.text.size() ? a.text.left(precision) : a.text;
        }
        default:
            Invalid();
        }
    }

    QString IntegerText(char16_t type, int precision)
    {
        const FormatArgument a = Classify(NextArgument());
        if (a.kind != FormatArgument::Kind::Integer)
            Invalid();
        // 32-bit kinds are reinterpreted over 32 bits for U, X and P: -1 gives "4294967295",
        // "FFFFFFFF" and, for P, "FFFFFFFF" padded to 8 digits (16 when wide).
        const uint64_t bits = a.wide ? uint64_t(a.integer) : uint64_t(uint32_t(a.integer));
        QString digits;
        bool negative = false;
        switch (type) {
        case u'D':
            negative = a.integer < 0;
            // The magnitude is taken as unsigned, so the most negative 64-bit value has one too.
            digits = QString::number(negative ? uint64_t(0) - uint64_t(a.integer) : uint64_t(a.integer));
            break;
        case u'U':
            // A 32-bit kind holding a value beyond 32 bits (a LongWord) is shown as is.
            digits = QString::number(a.integer >= 0 ? uint64_t(a.integer) : bits);
            break;
        case u'X':
            digits = QString::number(a.integer >= 0 ? uint64_t(a.integer) : bits, 16).toUpper();
            break;
        case u'P':
            return QString::number(bits, 16).toUpper().rightJustified(a.wide ? 16 : 8, u'0');
        }
        // Zeros go after the minus: "%.4d" with -42 gives "-0042". P returned earlier and ignores
        // precision.
        if (precision > digits.size())
            digits = digits.rightJustified(precision, u'0');
        return negative ? u'-' + digits : digits;
    }

    QString FloatText(char16_t type, int precision)
    {
        const FormatArgument a = Classify(NextArgument());
        if (a.kind != FormatArgument::Kind::Float)
            Invalid();
        switch (type) {
        case u'E':
            // Precision counts significant digits (default 15, clamped to 1..17), with at least
            // three exponent digits: "%.3e" with 1234.5 gives "1.23E+003".
            return FloatToStrF(a.number, ffExponent, precision < 0 ? DefaultFloatSignificantDigits : precision, 3,
                               m_settings);
        case u'G':
            return FloatToStrF(a.number, ffGeneral, precision < 0 ? DefaultFloatSignificantDigits : precision, 0,
                               m_settings);
        // For F, N and M, precision counts decimals. The default branch is reached only by 'M',
        // whose default is the settings' CurrencyDecimals.
        case u'F':
            return FormatFixedFloat(a.number, ffFixed, precision < 0 ? 2 : precision, m_settings);
        case u'N':
            return FormatFixedFloat(a.number, ffNumber, precision < 0 ? 2 : precision, m_settings);
        default:
            return FormatFixedFloat(a.number, ffCurrency, precision < 0 ? m_settings.CurrencyDecimals : precision,
                                    m_settings);
        }
    }

    const QString& m_format;
    const std::vector<Variant>& m_args;
    const TFormatSettings& m_settings;
    qsizetype m_pos = 0;
    size_t m_nextArg = 0;
    QString m_out;
};

} // namespace

QString Format(const QString& format, const std::vector<Variant>& args)
{
    return Format(format, args, FormatSettings());
}

QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings)
{
    return Formatter(format, args, settings).Run();
}

} // namespace velmora
