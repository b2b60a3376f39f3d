/*
 * Converts between texts and the typed values that fields store. Each parser returns an empty
 * optional when it rejects the text and leaves the error to its caller. Date-time values are days
 * counted from 1899-12-30, with the time of day as the fraction. Currency is an int64 scaled by
 * 10000. Decimal text is brought to one canonical form so the FMTBcd field can keep exact values,
 * and it converts to and from Currency without passing through double.
 */
#include "host/data/FieldConvert.h"

#include "host/rtl/DateFormat.h"
#include "host/rtl/DateUtils.h"
#include "host/rtl/FloatFormat.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace velmora {

std::optional<int64_t> ParseIntegerText(QStringView text)
{
    bool ok = false;
    // The text is trimmed and then parsed by Qt; empty text, a decimal point, an exponent or a
    // value beyond 64 bits fail.
    qlonglong value = text.trimmed().toLongLong(&ok);
    if (ok)
        return int64_t(value);
    return std::nullopt;
}

std::optional<double> ParseFloatText(QStringView text)
{
    QString trimmed = text.trimmed().toString();
    if (trimmed.isEmpty())
        return std::nullopt;
    double value = 0;
    if (TryStrToFloat(trimmed, value))
        return value;
    bool ok = false;
    value = trimmed.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    return std::nullopt;
}

std::optional<bool> ParseBoolText(QStringView text)
{
    QStringView t = text.trimmed();
    // Matching ignores case, so "Yes" is true; anything else, such as "2", is rejected.
    for (auto yes : {u"true", u"t", u"y", u"yes", u"1"})
        if (t.compare(QStringView(yes), Qt::CaseInsensitive) == 0)
            return true;
    for (auto no : {u"false", u"f", u"n", u"no", u"0"})
        if (t.compare(QStringView(no), Qt::CaseInsensitive) == 0)
            return false;
    return std::nullopt;
}

namespace {

double FromQDateTime(const QDate& date, const QTime& time)
{
    double days = double(QDate(1899, 12, 30).daysTo(date));
    double fraction = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    // Before the epoch the day count is negative and the time is subtracted, e.g. 1899-12-29 06:00
    // gives -1 - 0.25 = -1.25, matching how DateTimeToIsoText reads the fraction as an absolute
    // time.
    return days >= 0 ? days + fraction : days - fraction;
}

} // namespace

std::optional<double> ParseDateTimeText(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The forms are tried in order: a bare ISO date, an ISO date with T or a space and a time, a
    // bare time, then TryStrToDateTime for any other format.
    QDate date = QDate::fromString(t.left(10), Qt::ISODate);
    if (date.isValid() && t.size() == 10)
        return FromQDateTime(date, QTime(0, 0));
    if (date.isValid() && t.size() > 11 && (t[10] == u'T' || t[10] == u' ')) {
        QString timeText = t.mid(11);
        // A zone suffix ("Z", "+02:00") is dropped: the value is the wall-clock time.
        qsizetype zone = timeText.indexOf(QRegularExpression(QStringLiteral("[Zz+-]")));
        // Requiring a position past 0 means only a suffix after the time is cut, e.g.
        // "10:30:00+02:00" becomes "10:30:00".
        if (zone > 0)
            timeText.truncate(zone);
        QTime time = QTime::fromString(timeText, Qt::ISODateWithMs);
        if (time.isValid())
            return FromQDateTime(date, time);
    }
    QTime timeOnly = QTime::fromString(t, Qt::ISODateWithMs);
    // A bare time needs a colon and yields a fraction with no date, e.g. "12:00" gives 0.5.
    if (timeOnly.isValid() && t.contains(u':'))
        return timeOnly.msecsSinceStartOfDay() / 86400000.0;
    TDateTime value = 0;
    if (TryStrToDateTime(t, value))
        return value;
    return std::nullopt;
}

QString DateTimeToIsoText(double value, bool dateOnly, bool timeOnly)
{
    double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding can reach a full day, e.g. with a fraction of 0.9999999999; the time is held at
    // 23:59:59.999 so the date does not advance.
    if (ms >= 86400000)
        ms = 86400000 - 1;
    QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
    QString timeText = time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (timeOnly)
        return timeText;
    QString dateText = date.toString(Qt::ISODate);
    // A value at exact midnight prints as the date alone unless timeOnly is set.
    if (dateOnly || ms == 0)
        return dateText;
    return dateText + u' ' + timeText;
}

std::optional<QString> NormalizeDecimalText(QStringView text)
{
    QString t = text.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negative = t[0] == u'-';
        ++i;
    }
    QString intPart, fracPart;
    bool point = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c == u'.' && !point) {
            point = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            (point ? fracPart : intPart).append(c);
        } else {
            // Only one point and ASCII digits are accepted; a second point, an exponent, grouping
            // separators or non-ASCII digits reject the text.
            return std::nullopt;
        }
    }
    if (intPart.isEmpty() && fracPart.isEmpty())
        return std::nullopt;
    // Leading zeros are stripped and trailing fraction zeros chopped, e.g. "-007.500" becomes
    // "-7.5", ".5" becomes "0.5" and "5." becomes "5".
    while (intPart.size() > 1 && intPart[0] == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (!fracPart.isEmpty() && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    QString result = intPart;
    if (!fracPart.isEmpty())
        result += u'.' + fracPart;
    // A negative zero such as "-0.00" comes back as "0".
    if (negative && result != QLatin1String("0"))
        result.prepend(u'-');
    return result;
}

std::optional<Currency> DecimalTextToCurrency(QStringView text)
{
    auto normal = NormalizeDecimalText(text);
    if (!normal)
        return std::nullopt;
    QString t = *normal;
    bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    qsizetype dot = t.indexOf(u'.');
    QString intPart = dot < 0 ? t : t.left(dot);
    QString fracPart = dot < 0 ? QString() : t.mid(dot + 1);
    // More than 4 fraction digits cannot be held exactly and more than 15 integer digits overflow,
    // so such text is rejected.
    if (fracPart.size() > 4 || intPart.size() > 15)
        return std::nullopt;
    // Padding performs the scaling by 10000 on the digits, e.g. "12.5" becomes "12" + "5000" =
    // 125000.
    fracPart = fracPart.leftJustified(4, u'0');
    bool ok = false;
    qlonglong scaled = (intPart + fracPart).toLongLong(&ok);
    // The limit is INT64_MAX (922337203685477.5807); negating afterwards keeps negative values in
    // range as well.
    if (!ok || scaled > 922337203685477LL * 10000 + 5807)
        return std::nullopt;
    return Currency{negative ? -scaled : scaled};
}

QString CurrencyToDecimalText(Currency value)
{
    int64_t scaled = value.scaled;
    bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the most negative value from overflowing, e.g. scaled
    // -125000 gives magnitude 125000 and then "-12.5".
    uint64_t magnitude = negative ? uint64_t(0) - uint64_t(scaled) : uint64_t(scaled);
    QString text = QString::number(magnitude / 10000);
    QString frac = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        text += u'.' + frac;
    return negative ? u'-' + text : text;
}

} // namespace velmora
