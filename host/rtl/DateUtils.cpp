/*
 * Converts between TDateTime day counts and calendar parts, using integer civil-day arithmetic
 * counted from 1970-01-01 and shifted by UnixEpochDay to the 1899-12-30 origin. The raising
 * encoders wrap the Try functions, which validate the parts. Decoding goes through DayAndTime,
 * which rounds to the millisecond and carries a midnight round-up into the day, so DecodeDateTime,
 * DecodeDate and DayOfWeek agree. Negative values keep their time as an unsigned fraction, and
 * ComposeDateTime, RoundedTimeMs and IncMonth all follow that rule.
 */
#include "host/rtl/DateUtils.h"

#include "host/rtl/Exceptions.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Times are converted through this integer count, so rounding happens once, at the millisecond.
constexpr int64_t MSecsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t UnixEpochDay = 25569;

// Days from 1970-01-01 in the proleptic Gregorian calendar (exact for all
// years the encoder accepts).
int64_t DaysFromCivil(int64_t year, int month, int day)
{
    // January and February count as the last months of the previous year, so the leap day ends the
    // shifted year and dayOfYear needs no leap test; the era division floors for negative years,
    // and 146097 is the number of days in a 400-year cycle.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Months count from March: March gives 0, April (153+2)/5 = 31, May 308/5 = 61.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Inverse of DaysFromCivil, with the same March-based year and floored era.
void CivilFromDays(int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(yearOfEra + era * 400 + (month <= 2));
}

[[noreturn]] void RaiseDecode()
{
    throw EConvertError(QStringLiteral("Invalid argument to date decode"));
}

// The day number of a value (its integer part toward zero), checked.
int64_t DayOf(TDateTime value)
{
    if (!std::isfinite(value))
        RaiseDecode();
    // Truncation toward zero makes -1.25 day -1, matching the rule that the integer part is the
    // day.
    const double day = std::trunc(value);
    if (day < MinDateTime || day > MaxDateTime)
        RaiseDecode();
    return int64_t(day);
}

// Milliseconds since midnight of the value's day, rounded; may be MSecsPerDay.
int64_t RoundedTimeMs(TDateTime value)
{
    // The absolute value turns a negative value's fraction into its time: -1.25 gives 0.25, that
    // is 21600000 ms.
    const double fraction = std::fabs(value - std::trunc(value));
    return std::llround(fraction * double(MSecsPerDay));
}

void SplitDay(int64_t day, int& year, int& month, int& dayOfMonth)
{
    CivilFromDays(day - UnixEpochDay, year, month, dayOfMonth);
}

// The day and the millisecond of that day the value stands for once rounded.
void DayAndTime(TDateTime value, int64_t& day, int64_t& ms)
{
    day = DayOf(value);
    ms = RoundedTimeMs(value);
    // For example, -1.9999999999 rounds to 86400000 ms, which becomes day -2 at 0 ms.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        // The time counts away from zero on both sides of 1899-12-30.
        day += value < 0 ? -1 : 1;
    }
}

// C++ % keeps the dividend's sign, so 7 is added before the final modulo: day -1 gives (-1+13)%7 =
// 5, so 6 (Friday), and day 1 gives 1 (Sunday).
int DayOfWeekOfDay(int64_t day)
{
    // Day 0, 1899-12-30, was a Saturday (7).
    const int64_t shifted = ((day % 7) + 7 + 6) % 7;
    return int(shifted) + 1;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    // This moves the 1970 origin to 1899-12-30: 1970-01-01 becomes 25569, and 1899-12-30 becomes
    // 0.
    date = double(DaysFromCivil(year, month, day) + UnixEpochDay);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        return false;
    const int64_t ms = ((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
    // 12:00 gives 43200000 / 86400000 = 0.5.
    time = double(ms) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return time;
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // For a negative date the time is subtracted, so its fraction still counts forward through the
    // day: date -1 with 0.25 gives -1.25, which is 06:00.
    return date < 0 ? date - time : date + time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, millisecond));
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    int64_t day = 0;
    int64_t ms = 0;
    DayAndTime(value, day, ms);
    DateTimeParts parts;
    SplitDay(day, parts.year, parts.month, parts.day);
    parts.hour = int(ms / 3600000);
    parts.minute = int(ms / 60000 % 60);
    parts.second = int(ms / 1000 % 60);
    parts.millisecond = int(ms % 1000);
    parts.dayOfWeek = DayOfWeekOfDay(day);
    return parts;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const DateTimeParts parts = DecodeDateTime(value);
    year = parts.year;
    month = parts.month;
    day = parts.day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Invalid argument to time decode"));
    // The modulo turns a time that rounded up to midnight into 0; DecodeDate carries that into the
    // next day.
    const int64_t ms = RoundedTimeMs(value) % MSecsPerDay;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

int DayOfWeek(TDateTime value)
{
    return DecodeDateTime(value).dayOfWeek;
}

TDateTime IncMonth(TDateTime value, int months)
{
    const int64_t day = DayOf(value);
    int year = 0, month = 0, dayOfMonth = 0;
    SplitDay(day, year, month, dayOfMonth);
    const int64_t monthIndex = int64_t(year) * 12 + (month - 1) + months;
    const int64_t newYear = monthIndex >= 0 ? monthIndex / 12 : -1; // below year 0 is out of range anyway
    if (newYear < 1 || newYear > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    const int newMonth = int(monthIndex % 12) + 1;
    // 2024-01-31 plus one month gives monthIndex 2024*12+1, which is 2024 and February, and the
    // day clamps to min(31, 29) = 29.
    const int newDay = std::min(dayOfMonth, DaysInMonth(int(newYear), newMonth));
    const TDateTime time = std::fabs(value - std::trunc(value));
    return ComposeDateTime(EncodeDate(int(newYear), newMonth, newDay), time);
}

TDateTime Date()
{
    const QDate today = QDate::currentDate();
    return EncodeDate(today.year(), today.month(), today.day());
}

TDateTime Time()
{
    const QTime now = QTime::currentTime();
    return EncodeTime(now.hour(), now.minute(), now.second(), now.msec());
}

TDateTime Now()
{
    // One reading of the clock means the date and time cannot straddle midnight, as separate
    // Date() and Time() calls could.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                          time.msec());
}

} // namespace velmora
