/*
 * Checks the date and time conversions, which map a calendar moment to a double that counts days
 * from 1899-12-30 and holds the time of day as its fraction. The encoding tests pin known day
 * numbers and the parts that are rejected. The decoding tests compare against QDate across the
 * whole range from year 1 to 9999 and trace rounding at millisecond and midnight boundaries. The
 * calendar, IncMonth and clock tests build on the same encode and decode calls, and ConvertErrorOf
 * turns an expected EConvertError into its message for comparison.
 */
#include "host/rtl/DateUtils.h"

#include "host/rtl/Exceptions.h"

#include <QDate>
#include <cmath>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace velmora;

namespace {

// Runs fn and returns the EConvertError message, or a fixed marker text when nothing is thrown, so
// a missing throw shows up as a string mismatch instead of aborting; any other exception type
// escapes to gtest.
template <typename Fn>
QString ConvertErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

} // namespace

TEST(DateUtilsEncode, KnownDays)
{
    struct Case {
        int year, month, day;
        double expected;
    };
    // Day zero is 1899-12-30, so 1900-01-01 is day 2. For example, 2000-01-01 is 2 plus the 36524
    // days of that century, which holds only 24 leap years because 1900 is not one, giving 36526.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 31, 1},      {1900, 1, 1, 2},      {1899, 12, 29, -1},
        {2000, 1, 1, 36526},  {2024, 1, 1, 45292},    {2024, 2, 29, 45351}, {1, 1, 1, MinDateTime},
        {9999, 12, 31, MaxDateTime},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST(DateUtilsEncode, RejectsInvalidParts)
{
    const int dates[][3] = {{0, 1, 1},    {10000, 1, 1}, {2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1},
                            {2024, 0, 1}, {2024, 1, 0},  {2024, 4, 31}, {-5, 1, 1},    {2024, 1, -1}};
    for (const auto& d : dates) {
        EXPECT_EQ(ConvertErrorOf([&] { EncodeDate(d[0], d[1], d[2]); }), "Invalid argument to date encode")
            << d[0] << "-" << d[1] << "-" << d[2];
        // Seeded with 7 to show that a failed TryEncodeDate leaves its output untouched.
        TDateTime unchanged = 7;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], unchanged));
        EXPECT_EQ(unchanged, 7);
    }
    const int times[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const auto& t : times) {
        EXPECT_EQ(ConvertErrorOf([&] { EncodeTime(t[0], t[1], t[2], t[3]); }), "Invalid argument to time encode");
        TDateTime unchanged = 7;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], unchanged));
    }
}

TEST(DateUtilsEncode, TimesAreFractionsOfTheDay)
{
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(EncodeTime(0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(EncodeTime(23, 59, 59, 999), 86399999.0 / 86400000.0);
}

TEST(DateUtilsDecode, AgreesWithAnIndependentCalendarOverTheWholeRange)
{
    const QDate origin(1899, 12, 30);
    // A stride of 997 days shifts the weekday by 3 each step (997 mod 7), so every weekday and
    // many month positions get sampled; ASSERT stops at the first mismatch instead of reporting
    // thousands.
    for (int64_t day = int64_t(MinDateTime); day <= int64_t(MaxDateTime); day += 997) {
        int year = 0, month = 0, dayOfMonth = 0;
        DecodeDate(double(day), year, month, dayOfMonth);
        const QDate expected = origin.addDays(day);
        ASSERT_EQ(QDate(year, month, dayOfMonth), expected) << day;
        ASSERT_EQ(EncodeDate(year, month, dayOfMonth), double(day));
        // Qt numbers Monday 1 to Sunday 7; modulo 7 plus 1 maps that onto Sunday 1 to Saturday 7,
        // so Saturday 6 becomes 7.
        ASSERT_EQ(DayOfWeek(double(day)), expected.dayOfWeek() % 7 + 1) << day;
    }
}

TEST(DateUtilsDecode, NegativeDatesKeepAPositiveTime)
{
    // For negative values the integer part alone is the day and the fraction is a positive time of
    // day, so -1.25 is day -1 at 06:00, not day -2 at 18:00; likewise 1899-12-28 18:00 is -2.75.
    const DateTimeParts parts = DecodeDateTime(-1.25);
    EXPECT_EQ(QDate(parts.year, parts.month, parts.day), QDate(1899, 12, 29));
    EXPECT_EQ(parts.hour, 6);
    EXPECT_EQ(parts.minute, 0);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    EXPECT_EQ(ComposeDateTime(EncodeDate(1900, 1, 1), EncodeTime(6, 0, 0, 0)), 2.25);
    EXPECT_EQ(EncodeDateTime(1899, 12, 28, 18, 0, 0, 0), -2.75);
    EXPECT_EQ(DayOfWeek(-1.25), 6); // Friday
}

TEST(DateUtilsDecode, MillisecondsRoundAndCarryIntoTheDay)
{
    int h = 0, m = 0, s = 0, ms = 0;
    const double t = EncodeTime(10, 20, 30, 456);
    // Nudging by 1e-12 either way still yields 456, so decoding rounds to the nearest millisecond
    // instead of truncating.
    DecodeTime(t + 1e-12, h, m, s, ms);
    EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{10, 20, 30, 456}));
    DecodeTime(t - 1e-12, h, m, s, ms);
    EXPECT_EQ(ms, 456);
    DecodeTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), h, m, s, ms);
    EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{23, 59, 59, 999}));

    // A value a hair before midnight reads as the next day at 00:00:00.000.
    const double almostMidnight = EncodeDate(2024, 2, 29) + 0.99999999999;
    // 0.99999999999 of a day falls 0.000864 ms short of 86400000 ms, which rounds up to a full
    // day, so DecodeDate and DecodeTime have to carry together.
    int year = 0, month = 0, day = 0;
    DecodeDate(almostMidnight, year, month, day);
    DecodeTime(almostMidnight, h, m, s, ms);
    EXPECT_EQ(QDate(year, month, day), QDate(2024, 3, 1));
    EXPECT_EQ((std::vector<int>{h, m, s, ms}), (std::vector<int>{0, 0, 0, 0}));
    // The same on the negative side moves one day further from zero.
    DecodeDate(-1.99999999999, year, month, day);
    EXPECT_EQ(QDate(year, month, day), QDate(1899, 12, 28));
}

TEST(DateUtilsDecode, RejectsValuesOutsideTheCalendar)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300,
                          -1e300, MinDateTime - 1, MaxDateTime + 1};
    for (const double value : bad) {
        EXPECT_EQ(ConvertErrorOf([&] {
                      int y, m, d;
                      DecodeDate(value, y, m, d);
                  }),
                  "Invalid argument to date decode")
            << value;
        EXPECT_THROW(DayOfWeek(value), EConvertError);
    }
    int h, m, s, ms;
    EXPECT_EQ(ConvertErrorOf([&] { DecodeTime(std::numeric_limits<double>::quiet_NaN(), h, m, s, ms); }),
              "Invalid argument to time decode");
}

TEST(DateUtilsCalendar, LeapYearsAndWeekdays)
{
    struct Case {
        int year;
        bool leap;
    };
    // Proleptic Gregorian rule: a leap year every fourth year, except centuries not divisible by
    // 400, so 1900 and 2100 are common years and 1600 and 2000 are leap years.
    for (const Case& c : {Case{1900, false}, Case{2000, true}, Case{2024, true}, Case{2023, false},
                          Case{2100, false}, Case{4, true}, Case{1600, true}})
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
    EXPECT_EQ(DayOfWeek(1), 1);                       // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5); // Thursday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);     // Monday
}

TEST(DateUtilsIncMonth, ClampsTheDayAndKeepsTheTime)
{
    struct Case {
        QDate from;
        int months;
        QDate expected;
    };
    // Days past the end of the target month are clamped, so January 31 plus one month is February
    // 29 in 2024 and February 28 in 2023; the last two cases cross day zero.
    const Case cases[] = {
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},  {QDate(2023, 1, 31), 1, QDate(2023, 2, 28)},
        {QDate(2024, 3, 31), -1, QDate(2024, 2, 29)}, {QDate(2024, 1, 15), 12, QDate(2025, 1, 15)},
        {QDate(2024, 1, 15), -13, QDate(2022, 12, 15)}, {QDate(2024, 5, 31), 0, QDate(2024, 5, 31)},
        {QDate(1899, 12, 29), 1, QDate(1900, 1, 29)}, {QDate(1900, 1, 15), -1, QDate(1899, 12, 15)},
    };
    for (const Case& c : cases) {
        const double time = EncodeTime(18, 30, 0, 0);
        // ComposeDateTime keeps 18:30 as a positive fraction on negative days too, so the same
        // time is expected on both sides of 1899-12-30.
        const double from = ComposeDateTime(EncodeDate(c.from.year(), c.from.month(), c.from.day()), time);
        const double expected =
            ComposeDateTime(EncodeDate(c.expected.year(), c.expected.month(), c.expected.day()), time);
        EXPECT_DOUBLE_EQ(IncMonth(from, c.months), expected) << c.from.toString().toStdString() << " " << c.months;
    }
}

TEST(DateUtilsIncMonth, LeavingTheCalendarIsAnError)
{
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 1), std::numeric_limits<int>::max()), EConvertError);
    EXPECT_THROW(IncMonth(EncodeDate(2024, 1, 1), std::numeric_limits<int>::min()), EConvertError);
}

TEST(DateUtilsClock, DateTimeAndNowAgree)
{
    const double date = Date();
    const double now = Now();
    const double time = Time();
    // Date() must be a whole day number and Time() a fraction below one, with no day part.
    EXPECT_EQ(date, std::floor(date));
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    EXPECT_GE(now, date);
    EXPECT_LT(now, date + 2); // Now() may have passed midnight since Date()
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    // Checked against Qt's own clock, with one day of slack.
    EXPECT_LE(std::abs(QDate(year, month, day).daysTo(QDate::currentDate())), 1);
}
