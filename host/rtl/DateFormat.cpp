/*
 * Formats TDateTime values from pattern letters and parses dates and times typed in the short-date
 * order, both driven by a TFormatSettings. DateTimeWriter decodes the value once and walks the
 * pattern, appending numbers, names and separators and expanding letters that stand for whole
 * patterns from the settings. DateTimeScanner holds a cursor over the text. ParseDate, ParseTime
 * and ParseDateTime run its ScanDate and ScanTime and accept only when nothing but blanks follows.
 * The public Str* functions wrap these parsers with ParsedOrRaise, ParsedOr or a plain bool
 * result, and the overloads without settings use FormatSettings().
 */
#include "host/rtl/DateFormat.h"

#include "host/rtl/StrToValue.h"

#include <QDate>

namespace velmora {

namespace {

// Patterns may name other patterns (ShortDateFormat inside "c"); a pattern
// that names itself stops here instead of recursing without end.
constexpr int MaxPatternNesting = 3;

// Only A to Z are lowered and every other character comes back unchanged, so pattern letters are
// matched in ASCII only.
char16_t LowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 'A' && u <= 'Z' ? char16_t(u + 32) : u;
}

bool MatchesAt(const QString& text, qsizetype at, QLatin1String word)
{
    // False when fewer characters than the word remain; otherwise the word is compared without
    // regard to case.
    return text.size() - at >= word.size() && QStringView(text).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The length of the day-half marker at `at` ("am/pm", "a/p" or "ampm"), else 0.
qsizetype DayHalfMarkerLength(const QString& format, qsizetype at)
{
    // Case-insensitive, so "AM/PM" and "A/P" count as well. The length is returned so the caller
    // can skip the whole marker.
    if (MatchesAt(format, at, QLatin1String("am/pm")))
        return 5;
    if (MatchesAt(format, at, QLatin1String("a/p")))
        return 3;
    if (MatchesAt(format, at, QLatin1String("ampm")))
        return 4;
    return 0;
}

// Whether a day-half marker follows before the next hour, outside quotes.
bool TwelveHourClockAhead(const QString& format, qsizetype from)
{
    // Quoted text is skipped, so a quoted "am" does not count. Reaching another h first means this
    // hour is a 24-hour one: in "hh:nn hh am/pm" only the second hh is 12-hour.
    QChar quote;
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (LowerAscii(c) == u'h') {
            return false;
        } else if (DayHalfMarkerLength(format, i) > 0) {
            return true;
        }
    }
    return false;
}

class DateTimeWriter {
public:
    // The settings are held by reference, so the writer must not outlive them. The value is
    // decoded into parts once.
    DateTimeWriter(TDateTime value, const TFormatSettings& settings)
        : m_settings(settings), m_parts(DecodeDateTime(value))
    {
    }

    QString Write(const QString& format)
    {
        // An empty pattern means "c": the short date, plus the long time when the time part is not
        // zero.
        Append(format.isEmpty() ? QStringLiteral("c") : format, 0);
        return m_out;
    }

private:
    void Number(int value, int minDigits) { m_out += QString::number(value).rightJustified(minDigits, u'0'); }

    void Append(const QString& format, int nesting)
    {
        // At MaxPatternNesting the nested pattern is dropped without notice, so a pattern naming
        // itself yields partial output instead of endless recursion.
        if (nesting >= MaxPatternNesting)
            return;
        // afterHour tells "m" to mean minutes. It is set right after an h token and survives
        // literals and separators, so in "h:mm" the m is minutes, while in "h dd mm" it is the
        // month.
        bool afterHour = false;
        qsizetype i = 0;
        while (i < format.size()) {
            const QChar c = format[i];
            const char16_t letter = LowerAscii(c);
            if (c == u'\'' || c == u'"') {
                // A quote copies everything up to the matching quote unchanged; an unclosed quote
                // runs to the end of the pattern.
                const qsizetype end = format.indexOf(c, i + 1);
                const qsizetype stop = end < 0 ? format.size() : end;
                m_out += QStringView(format).mid(i + 1, stop - i - 1);
                i = stop + 1;
                continue;
            }
            // An a that starts no marker falls through and is copied as a literal.
            if (letter == u'a') {
                if (const qsizetype length = DayHalfMarkerLength(format, i)) {
                    AppendDayHalf(QStringView(format).mid(i, length));
                    i += length;
                    afterHour = false;
                    continue;
                }
            }
            qsizetype count = 1;
            // Runs of the same letter are counted together, but only for a to z after lowering, so
            // "MMM" counts 3 while each "/" is handled on its own.
            while (i + count < format.size() && LowerAscii(format[i + count]) == letter && letter >= u'a' &&
                   letter <= u'z')
                ++count;
            const qsizetype next = i + count;
            bool isHour = false;
            switch (letter) {
            case u'c':
                Append(m_settings.ShortDateFormat, nesting + 1);
                // The time is added only when the hour, minute or second is not zero; milliseconds
                // alone do not count.
                if (m_parts.hour != 0 || m_parts.minute != 0 || m_parts.second != 0) {
                    m_out += u' ';
                    Append(m_settings.LongTimeFormat, nesting + 1);
                }
                break;
            case u'd':
                AppendDay(int(count), nesting);
                break;
            case u'm':
                // After an hour, m or mm is minutes; mmm and longer stay month names even there.
                if (afterHour && count <= 2)
                    Number(m_parts.minute, int(count));
                else
                    AppendMonth(int(count));
                break;
            case u'y':
                // y and yy give the last two digits, so a year ending in 05 gives "05". Three or
                // more letters give at least four digits, zero-padded.
                if (count <= 2)
                    Number(m_parts.year % 100, 2);
                else
                    Number(m_parts.year, 4);
                break;
            case u'h': {
                int hour = m_parts.hour;
                // With a day-half marker ahead, hour 0 becomes 12 and hours 13 to 23 become 1 to
                // 11, so "h am/pm" at hour 0 gives "12 am".
                if (TwelveHourClockAhead(format, next)) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                Number(hour, count >= 2 ? 2 : 1);
                isHour = true;
                break;
            }
            case u'n':
                Number(m_parts.minute, count >= 2 ? 2 : 1);
                break;
            case u's':
                Number(m_parts.second, count >= 2 ? 2 : 1);
                break;
            case u'z':
                // z gives the milliseconds with at least one digit, and zzz pads them to three: 7
                // ms gives "7" or "007".
                Number(m_parts.millisecond, count >= 3 ? 3 : 1);
                break;
            case u't':
                // tt expands the long time pattern and t the short one.
                Append(count >= 2 ? m_settings.LongTimeFormat : m_settings.ShortTimeFormat, nesting + 1);
                break;
            case u'/':
            case u':':
                // Separators, like literals, keep the "right after an hour" state: "h:mm".
                m_out += letter == u'/' ? m_settings.DateSeparator : m_settings.TimeSeparator;
                i = next;
                continue;
            default:
                // Any other run, such as punctuation or letters with no meaning here, is copied as
                // written.
                m_out += QStringView(format).mid(i, count);
                i = next;
                continue; // a literal keeps the "right after an hour" state
            }
            // Every handled token resets afterHour, except an hour, which sets it.
            afterHour = isHour;
            i = next;
        }
    }

    void AppendDay(int count, int nesting)
    {
        // d and dd give the day number, and ddd and dddd the short and long weekday names indexed
        // by dayOfWeek counted from 1. ddddd expands the short date pattern, and six or more
        // letters the long one.
        switch (count) {
        case 1:
        case 2:
            Number(m_parts.day, count);
            break;
        case 3:
            m_out += m_settings.ShortDayNames[size_t(m_parts.dayOfWeek - 1)];
            break;
        case 4:
            m_out += m_settings.LongDayNames[size_t(m_parts.dayOfWeek - 1)];
            break;
        case 5:
            Append(m_settings.ShortDateFormat, nesting + 1);
            break;
        default:
            Append(m_settings.LongDateFormat, nesting + 1);
            break;
        }
    }

    void AppendMonth(int count)
    {
        // m and mm give the number, mmm the short name and four or more letters the long name;
        // month 1 is at index 0.
        if (count <= 2)
            Number(m_parts.month, count);
        else if (count == 3)
            m_out += m_settings.ShortMonthNames[size_t(m_parts.month - 1)];
        else
            m_out += m_settings.LongMonthNames[size_t(m_parts.month - 1)];
    }

    void AppendDayHalf(QStringView marker)
    {
        // Hours 0 to 11 count as morning. ampm uses the settings' strings, while a/p and am/pm
        // take their letters from the pattern itself, so "A/P" at hour 15 gives "P" and "am/pm"
        // gives "pm".
        const bool morning = m_parts.hour < 12;
        if (marker.size() == 4) // ampm
            m_out += morning ? m_settings.TimeAMString : m_settings.TimePMString;
        else if (marker.size() == 3) // a/p, in the case written
            m_out += morning ? marker.mid(0, 1) : marker.mid(2, 1);
        else // am/pm, in the case written
            m_out += morning ? marker.mid(0, 2) : marker.mid(3, 2);
    }

    const TFormatSettings& m_settings;
    DateTimeParts m_parts;
    QString m_out;
};

// --- reading ----------------------------------------------------------------

class DateTimeScanner {
public:
    // Holds references to the text and the settings; reading starts at m_pos, which each scan
    // moves forward.
    DateTimeScanner(const QString& text, const TFormatSettings& settings) : m_text(text), m_settings(settings) {}

    qsizetype Position() const { return m_pos; }
    void SetPosition(qsizetype pos) { m_pos = pos; }
    void SkipBlanks()
    {
        // Any character at or below the space, control characters included, counts as a blank.
        while (m_pos < m_text.size() && m_text[m_pos] <= u' ')
            ++m_pos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos == m_text.size();
    }

    bool ScanDate(TDateTime& date)
    {
        // Reads two or three numbers joined by the date separator; one number alone fails. With
        // three, the parts go by DateOrder. With two, the year is dropped from the order and the
        // current year is used, so with order DMY "5/3" is day 5, month 3. Ranges are left to
        // TryEncodeDate.
        SkipBlanks();
        int numbers[3] = {};
        int digitCounts[3] = {};
        int count = 0;
        if (!ScanNumber(numbers[0], digitCounts[0]))
            return false;
        count = 1;
        while (count < 3 && ScanChar(m_settings.DateSeparator)) {
            if (!ScanNumber(numbers[count], digitCounts[count]))
                return false;
            ++count;
        }
        if (count < 2)
            return false;
        const QString order = DateOrder();
        int year = 0, month = 0, day = 0, yearDigits = 0;
        if (count == 3) {
            for (int k = 0; k < 3; ++k)
                Assign(order[k], numbers[k], digitCounts[k], year, month, day, yearDigits);
        } else {
            const QString withoutYear = QString(order).remove(u'Y');
            for (int k = 0; k < 2; ++k)
                Assign(withoutYear[k], numbers[k], digitCounts[k], year, month, day, yearDigits);
            year = QDate::currentDate().year();
            yearDigits = 4;
        }
        // Only years typed with one or two digits go through the century window; "024" stays year
        // 24.
        if (yearDigits <= 2)
            year = PlaceTwoDigitYear(year);
        return TryEncodeDate(year, month, day, date);
    }

    bool ScanTime(TDateTime& time)
    {
        SkipBlanks();
        // The day-half word may come before the hour or after the time.
        int half = ScanDayHalf(); // 0 none, 1 AM, 2 PM
        SkipBlanks();
        int hour = 0, minute = 0, second = 0, millisecond = 0, digits = 0;
        if (!ScanNumber(hour, digits))
            return false;
        // Minutes, seconds and the fraction are each optional, but a fraction is read only after
        // seconds.
        if (ScanChar(m_settings.TimeSeparator)) {
            if (!ScanNumber(minute, digits))
                return false;
            if (ScanChar(m_settings.TimeSeparator)) {
                if (!ScanNumber(second, digits))
                    return false;
                if (ScanChar(m_settings.DecimalSeparator) && !ScanFraction(millisecond))
                    return false;
            }
        }
        if (half == 0) {
            // When no trailing marker follows, the position goes back to before the blanks,
            // leaving them to AtEnd.
            const qsizetype before = m_pos;
            SkipBlanks();
            half = ScanDayHalf();
            if (half == 0)
                m_pos = before;
        }
        if (half != 0) {
            // With a marker, hours over 12 fail. 12 AM becomes hour 0, and PM adds 12 to hours
            // below 12, so "7:30 PM" is 19:30 and "12 PM" stays 12.
            if (hour > 12)
                return false;
            if (half == 1 && hour == 12)
                hour = 0;
            else if (half == 2 && hour < 12)
                hour += 12;
        }
        return TryEncodeTime(hour, minute, second, millisecond, time);
    }

private:
    bool ScanChar(QChar c)
    {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    // Up to nine decimal digits (more cannot be a valid date or time part).
    bool ScanNumber(int& value, int& digits)
    {
        value = 0;
        digits = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
            // 999999999 is the largest number reached, which always fits an int; a tenth digit
            // fails before it could overflow.
            if (++digits > 9)
                return false;
            value = value * 10 + (m_text[m_pos].unicode() - '0');
            ++m_pos;
        }
        return digits > 0;
    }

    // Fractions of a second: ".5" is 500 ms, ".05" 50 ms; at most three digits.
    bool ScanFraction(int& millisecond)
    {
        int value = 0, digits = 0;
        if (!ScanNumber(value, digits) || digits > 3)
            return false;
        // ".05" reads 5 with two digits and is multiplied by 10 once, giving 50.
        for (int k = digits; k < 3; ++k)
            value *= 10;
        millisecond = value;
        return true;
    }

    int ScanDayHalf()
    {
        // The settings' strings are tried before the literal AM and PM, case-insensitively, and an
        // empty setting is skipped. Even positions mean AM (1) and odd positions PM (2).
        const QString candidates[] = {m_settings.TimeAMString, m_settings.TimePMString, QStringLiteral("AM"),
                                      QStringLiteral("PM")};
        for (int k = 0; k < 4; ++k) {
            const QString& word = candidates[k];
            if (!word.isEmpty() && QStringView(m_text).mid(m_pos).startsWith(word, Qt::CaseInsensitive)) {
                m_pos += word.size();
                return k % 2 == 0 ? 1 : 2;
            }
        }
        return 0;
    }

    // "DMY", "MDY" or "YMD"… from the order of the first d, m and y in ShortDateFormat.
    QString DateOrder() const
    {
        // Quoted parts of the pattern are ignored; each letter not yet seen appends D, M or Y.
        QString order;
        QChar quote;
        for (const QChar c : m_settings.ShortDateFormat) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                continue;
            }
            const char16_t letter = LowerAscii(c);
            const QChar part = letter == u'd' ? u'D' : letter == u'm' ? u'M' : letter == u'y' ? u'Y' : QChar();
            if (!part.isNull() && !order.contains(part))
                order += part;
        }
        // Parts missing from the pattern are appended in M, D, Y order, so "dd/mm" gives "DMY" and
        // an empty pattern gives "MDY".
        for (const QChar part : {QChar(u'M'), QChar(u'D'), QChar(u'Y')})
            if (!order.contains(part))
                order += part;
        return order;
    }

    static void Assign(QChar part, int number, int digits, int& year, int& month, int& day, int& yearDigits)
    {
        // Any part other than Y or M is taken as the day.
        if (part == u'Y') {
            year = number;
            yearDigits = digits;
        } else if (part == u'M') {
            month = number;
        } else {
            day = number;
        }
    }

    int PlaceTwoDigitYear(int year) const
    {
        const int currentYear = QDate::currentDate().year();
        const int window = m_settings.TwoDigitYearCenturyWindow;
        // A window of 0 or less puts the year in the current century. Otherwise base is the
        // current year less the window; the year is moved into base's century and, if it falls
        // below base, one century later, so the result lies from base to base plus 99.
        if (window <= 0)
            return year + currentYear / 100 * 100;
        const int base = currentYear - window;
        year += base / 100 * 100;
        if (year < base)
            year += 100;
        return year;
    }

    const QString& m_text;
    const TFormatSettings& m_settings;
    qsizetype m_pos = 0;
};

bool ParseDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    DateTimeScanner scanner(text, settings);
    TDateTime date = 0;
    // Only blanks may follow the scanned part, and value is written only on success.
    if (!scanner.ScanDate(date) || !scanner.AtEnd())
        return false;
    value = date;
    return true;
}

bool ParseTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    DateTimeScanner scanner(text, settings);
    TDateTime time = 0;
    if (!scanner.ScanTime(time) || !scanner.AtEnd())
        return false;
    value = time;
    return true;
}

bool ParseDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    DateTimeScanner scanner(text, settings);
    TDateTime date = 0;
    // The rest has to be a time only when a date was read. Otherwise the whole text is tried again
    // from the start as a time alone, so "12:30" with a "/" date separator parses as a time.
    if (scanner.ScanDate(date)) {
        // The position is taken before AtEnd skips blanks, so text[afterDate] is the character
        // right after the date. AtEnd returning false guarantees that character exists.
        const qsizetype afterDate = scanner.Position();
        if (scanner.AtEnd()) {
            value = date;
            return true;
        }
        // A date and a time are set apart by at least one blank.
        if (text[afterDate] > u' ')
            return false;
        TDateTime time = 0;
        if (!scanner.ScanTime(time) || !scanner.AtEnd())
            return false;
        value = ComposeDateTime(date, time);
        return true;
    }
    return ParseTime(text, value, settings);
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString& format, TDateTime value, const TFormatSettings& settings)
{
    return DateTimeWriter(value, settings).Write(format);
}

QString DateToStr(TDateTime value)
{
    return DateToStr(value, FormatSettings());
}

QString DateToStr(TDateTime value, const TFormatSettings& settings)
{
    // "ddddd" expands to the short date pattern.
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

QString TimeToStr(TDateTime value)
{
    return TimeToStr(value, FormatSettings());
}

QString TimeToStr(TDateTime value, const TFormatSettings& settings)
{
    // "tt" expands to the long time pattern.
    return FormatDateTime(QStringLiteral("tt"), value, settings);
}

QString DateTimeToStr(TDateTime value)
{
    return DateTimeToStr(value, FormatSettings());
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings)
{
    // "c" gives the short date, followed by the long time unless hour, minute and second are all
    // zero.
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

TDateTime StrToDate(const QString& text)
{
    return StrToDate(text, FormatSettings());
}

TDateTime StrToDate(const QString& text, const TFormatSettings& settings)
{
    // On failure ParsedOrRaise raises with the message built from this pattern; the Def forms
    // return the fallback instead, and the TryStr forms report false.
    return ParsedOrRaise(ParseDate, text, "'%1' is not a valid date", settings);
}

TDateTime StrToDateDef(const QString& text, TDateTime fallback)
{
    return StrToDateDef(text, fallback, FormatSettings());
}

TDateTime StrToDateDef(const QString& text, TDateTime fallback, const TFormatSettings& settings)
{
    return ParsedOr(ParseDate, text, fallback, settings);
}

bool TryStrToDate(const QString& text, TDateTime& value)
{
    return ParseDate(text, value, FormatSettings());
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ParseDate(text, value, settings);
}

TDateTime StrToTime(const QString& text)
{
    return StrToTime(text, FormatSettings());
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings)
{
    return ParsedOrRaise(ParseTime, text, "'%1' is not a valid time", settings);
}

TDateTime StrToTimeDef(const QString& text, TDateTime fallback)
{
    return StrToTimeDef(text, fallback, FormatSettings());
}

TDateTime StrToTimeDef(const QString& text, TDateTime fallback, const TFormatSettings& settings)
{
    return ParsedOr(ParseTime, text, fallback, settings);
}

bool TryStrToTime(const QString& text, TDateTime& value)
{
    return ParseTime(text, value, FormatSettings());
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ParseTime(text, value, settings);
}

TDateTime StrToDateTime(const QString& text)
{
    return StrToDateTime(text, FormatSettings());
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings)
{
    return ParsedOrRaise(ParseDateTime, text, "'%1' is not a valid date and time", settings);
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime fallback)
{
    return StrToDateTimeDef(text, fallback, FormatSettings());
}

TDateTime StrToDateTimeDef(const QString& text, TDateTime fallback, const TFormatSettings& settings)
{
    return ParsedOr(ParseDateTime, text, fallback, settings);
}

bool TryStrToDateTime(const QString& text, TDateTime& value)
{
    return ParseDateTime(text, value, FormatSettings());
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings)
{
    return ParseDateTime(text, value, settings);
}

} // namespace velmora
