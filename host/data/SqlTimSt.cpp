/*
 * Converts SQL time stamp records to and from date values, texts and variants. The default-built
 * NullSQLTimeStamp stands for no value: CheckSqlTimeStamp accepts it, it converts to date 0, and
 * VarToSQLTimeStamp returns it for null or empty variants. Any other record must pass
 * CheckSqlTimeStamp before it is encoded. Records built from dates take each part from
 * DecodeDateTime, with Fractions in milliseconds.
 */
#include "host/data/SqlTimSt.h"

#include "host/data/FieldConvert.h"
#include "host/rtl/DateFormat.h"
#include "host/rtl/Exceptions.h"

#include <cmath>

namespace velmora {

const TSQLTimeStamp NullSQLTimeStamp{};

namespace {
[[noreturn]] void InvalidTimeStamp()
{
    throw EConvertError(QStringLiteral("Invalid SQL date/time values"));
}
} // namespace

void CheckSqlTimeStamp(const TSQLTimeStamp& v)
{
    if (v == NullSQLTimeStamp)
        return;
    // The day is checked against its own month. Example: day 31 in month 4 raises.
    if (v.Year < 1 || v.Year > 9999 || v.Month < 1 || v.Month > 12 || v.Day < 1
        || v.Day > DaysInMonth(v.Year, v.Month) || v.Hour > 23 || v.Minute > 59 || v.Second > 59
        || v.Fractions > 999)
        InvalidTimeStamp();
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value)
{
    DateTimeParts p = DecodeDateTime(value);
    return TSQLTimeStamp{uint16_t(p.year), uint16_t(p.month),  uint16_t(p.day),        uint16_t(p.hour),
                         uint16_t(p.minute), uint16_t(p.second), uint32_t(p.millisecond)};
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& v)
{
    if (v == NullSQLTimeStamp)
        return 0;
    CheckSqlTimeStamp(v);
    // Fractions goes in as milliseconds, so the date value keeps millisecond precision.
    return EncodeDateTime(v.Year, v.Month, v.Day, v.Hour, v.Minute, v.Second, int(v.Fractions));
}

QString SQLTimeStampToStr(const QString& format, const TSQLTimeStamp& value)
{
    TDateTime dt = SQLTimeStampToDateTime(value);
    return format.isEmpty() ? DateTimeToStr(dt) : FormatDateTime(format, dt);
}

bool TryStrToSQLTimeStamp(const QString& text, TSQLTimeStamp& value)
{
    auto parsed = ParseDateTimeText(text);
    if (!parsed)
        return false;
    // Text is parsed into a date value first, so the record gets at most millisecond precision.
    value = DateTimeToSQLTimeStamp(*parsed);
    return true;
}

TSQLTimeStamp StrToSQLTimeStamp(const QString& text)
{
    TSQLTimeStamp value;
    if (!TryStrToSQLTimeStamp(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return value;
}

int SQLDayOfWeek(const TSQLTimeStamp& value)
{
    return DayOfWeek(SQLTimeStampToDateTime(value));
}

Variant VarSQLTimeStampCreate(const TSQLTimeStamp& value)
{
    CheckSqlTimeStamp(value);
    // The variant holds ISO text. The null record passes the check and is written as the text of
    // date 0.
    return Variant(DateTimeToIsoText(SQLTimeStampToDateTime(value)));
}

TSQLTimeStamp VarToSQLTimeStamp(const Variant& value)
{
    // References are resolved first, so a reference to null also gives the null record.
    const Variant& v = value.DerefAll();
    if (v.IsNull() || v.IsEmpty())
        return NullSQLTimeStamp;
    // Text is parsed by StrToSQLTimeStamp and raises EConvertError when it is not a date and time.
    if (v.IsText())
        return StrToSQLTimeStamp(v.RawText());
    return DateTimeToSQLTimeStamp(v.ToDate());
}

} // namespace velmora
