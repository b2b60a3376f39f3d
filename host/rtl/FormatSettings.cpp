/*
 * Builds TFormatSettings records, either the fixed Default values or values read from a QLocale,
 * and keeps the one process-wide record used by calls that pass no settings. FromLocale starts
 * from Default and overwrites separators, converted date and time patterns, names and finally the
 * currency fields. Separators and the AM and PM texts fall back to Default when the locale gives
 * them empty. The currency layout numbers are found by rendering 1 and -1 through the locale and
 * matching each result against every layout CurrencyText can produce, so FillCurrency depends on
 * CurrencyText's layout tables.
 */
#include "host/rtl/FormatSettings.h"

#include <QLocale>
#include <algorithm>

namespace velmora {

namespace {

// Qt patterns use M for months, m for minutes, H for 24-hour hours and AP for
// the day half; ours read m by context, n for minutes and AMPM. Quoted text is
// kept as it is.
QString ConvertQtPattern(const QString& pattern, bool timePattern)
{
    QString result;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            const qsizetype end = pattern.indexOf(u'\'', i + 1);
            // An unclosed quote takes the rest of the pattern as quoted text, and the scan resumes
            // after the closing quote.
            const qsizetype stop = end < 0 ? pattern.size() - 1 : end;
            const QString literal = pattern.mid(i, stop - i + 1);
            // Qt writes a single quote as two quotes; a quoted text of ours is copied verbatim.
            result += literal == QLatin1String("''") ? QStringLiteral("\"'\"") : literal;
            i = stop;
        } else if (c == u'M') {
            result += u'm';
        } else if (c == u'm') {
            // In a date pattern both M and m give m; in a time pattern m becomes n, so "HH:mm"
            // turns into "hh:nn".
            result += timePattern ? u'n' : u'm';
        } else if (c == u'H') {
            result += u'h';
        } else if (c == u'A' || c == u'a') {
            // Qt's AP is one token, so its P is skipped: "h:mm AP" becomes "h:nn AMPM" rather than
            // ending in "AMPMP".
            result += QLatin1String("AMPM");
            if (i + 1 < pattern.size() && (pattern[i + 1] == u'P' || pattern[i + 1] == u'p'))
                ++i;
        } else if (c == u't') {
            // Time zone names have no place in our patterns; drop one blank before them too.
            if (result.endsWith(u' '))
                result.chop(1);
        } else {
            result += c;
        }
    }
    // Trimming removes a blank left at either end, such as the one that followed a dropped time
    // zone at the start of a pattern.
    return result.trimmed();
}

// The first character of a pattern that is neither a letter nor quoted.
QChar FirstSeparator(const QString& pattern, QChar fallback)
{
    // A quote toggles the quoted state, so quoted text is skipped. For example, "dd.MM.yyyy"
    // yields '.', and a pattern made only of letters and blanks yields fallback.
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

void FillCurrency(TFormatSettings& s, const QLocale& locale)
{
    // Without a symbol, the layout numbers and CurrencyDecimals stay as Default set them.
    s.CurrencyString = locale.currencySymbol();
    if (s.CurrencyString.isEmpty())
        return;
    // Zero decimals leave only the sign, symbol, blanks and the digit 1, which is the same shape
    // CurrencyText builds from the amount "1".
    const QString one = locale.toCurrencyString(1.0, s.CurrencyString, 0);
    const QString minusOne = locale.toCurrencyString(-1.0, s.CurrencyString, 0);
    // Qt may use non-breaking spaces between amount and symbol.
    auto normalise = [](QString text) {
        text.replace(QChar(0x00A0), u' ');
        text.replace(QChar(0x202F), u' ');
        text.replace(QChar(0x2212), u'-');
        return text;
    };
    // probe carries the locale's symbol. Every layout number is tried and the last one whose text
    // matches wins; if none matches, CurrencyFormat keeps Default's 0.
    TFormatSettings probe = s;
    for (int format = 0; format < 4; ++format) {
        probe.CurrencyFormat = format;
        if (normalise(one) == CurrencyText(QStringLiteral("1"), false, probe))
            s.CurrencyFormat = format;
    }
    // If no negative layout matches, layout 1 ("-$1") is kept.
    s.NegCurrFormat = 1;
    for (int format = 0; format < 16; ++format) {
        probe.NegCurrFormat = format;
        if (normalise(minusOne) == CurrencyText(QStringLiteral("1"), true, probe))
            s.NegCurrFormat = format;
    }
    // The locale's own precision gives the decimals: "$1.00" has two digits after its last decimal
    // point, and a text without one gives 0.
    const QString amount = locale.toCurrencyString(1.0, s.CurrencyString);
    const qsizetype point = amount.lastIndexOf(locale.decimalPoint());
    if (point < 0) {
        s.CurrencyDecimals = 0;
    } else {
        int digits = 0;
        for (qsizetype i = point + locale.decimalPoint().size(); i < amount.size() && amount[i].isDigit(); ++i)
            ++digits;
        s.CurrencyDecimals = digits;
    }
}

} // namespace

QString CurrencyText(const QString& amount, bool negative, const TFormatSettings& settings)
{
    // '$' stands for the symbol and '1' for the amount.
    static const char* const positiveLayouts[] = {"$1", "1$", "$ 1", "1 $"};
    static const char* const negativeLayouts[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                                  "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    const char* layout = negative ? negativeLayouts[std::clamp(settings.NegCurrFormat, 0, 15)]
                                  : positiveLayouts[std::clamp(settings.CurrencyFormat, 0, 3)];
    // Example: amount "12.50", symbol "€" and NegCurrFormat 8 ("-1 $") give "-12.50 €". Any other
    // layout character is copied as it is.
    QString text;
    for (const char* p = layout; *p; ++p) {
        if (*p == '$')
            text += settings.CurrencyString;
        else if (*p == '1')
            text += amount;
        else
            text += QLatin1Char(*p);
    }
    return text;
}

TFormatSettings TFormatSettings::Default()
{
    TFormatSettings s;
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = u',';
    s.DateSeparator = u'/';
    s.TimeSeparator = u':';
    s.ShortDateFormat = QStringLiteral("M/d/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    s.ShortTimeFormat = QStringLiteral("h:mm AMPM");
    s.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.CurrencyString = QStringLiteral("$");
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.CurrencyDecimals = 2;
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale& locale)
{
    // Starting from Default keeps the fallback values that the checks below leave in place when
    // the locale returns empty text.
    TFormatSettings s = Default();
    const QString point = locale.decimalPoint();
    if (!point.isEmpty())
        s.DecimalSeparator = point[0];
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        s.ThousandSeparator = group[0];

    s.ShortDateFormat = ConvertQtPattern(locale.dateFormat(QLocale::ShortFormat), false);
    s.LongDateFormat = ConvertQtPattern(locale.dateFormat(QLocale::LongFormat), false);
    s.ShortTimeFormat = ConvertQtPattern(locale.timeFormat(QLocale::ShortFormat), true);
    s.LongTimeFormat = ConvertQtPattern(locale.timeFormat(QLocale::LongFormat), true);
    // Separators are read from the Qt pattern before conversion, e.g. '.' from "dd.MM.yy".
    s.DateSeparator = FirstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
    s.TimeSeparator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
    if (!locale.amText().isEmpty())
        s.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.TimePMString = locale.pmText();

    for (int month = 1; month <= 12; ++month) {
        s.ShortMonthNames[month - 1] = locale.monthName(month, QLocale::ShortFormat);
        s.LongMonthNames[month - 1] = locale.monthName(month, QLocale::LongFormat);
    }
    for (int day = 0; day < 7; ++day) {
        const int qtDay = day == 0 ? 7 : day; // Qt counts from Monday = 1 to Sunday = 7
        s.ShortDayNames[day] = locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames[day] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    FillCurrency(s, locale);
    return s;
}

TFormatSettings& FormatSettings()
{
    // Set to Default on the first call. The returned reference is mutable, so an assignment
    // through it changes every later call that takes no settings.
    static TFormatSettings settings = TFormatSettings::Default();
    return settings;
}

void PinDefaultFormatSettings()
{
    // Replaces the whole record, undoing an earlier InitFormatSettingsFromSystem or any direct
    // edit.
    FormatSettings() = TFormatSettings::Default();
}

void InitFormatSettingsFromSystem()
{
    FormatSettings() = TFormatSettings::FromLocale(QLocale::system());
}

} // namespace velmora
