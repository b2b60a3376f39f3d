/*
 * Tests date and time formatting and parsing against a fixed sample value: the pattern letters of
 * FormatDateTime, the ToStr helpers, and StrToDate, StrToTime and StrToDateTime with their Def and
 * Try variants. Most cases use the default settings; two helpers build settings that change the
 * field order, the separators and the decimal mark. The parsing tests check that fields are read
 * in the order of the short date format and that two-digit years follow the century window. For
 * rejected text they check the exact error message, and that the Def and Try variants return the
 * fallback or leave the output value unchanged.
 */
#include "host/rtl/DateFormat.h"

#include "host/rtl/Exceptions.h"

#include <QDate>
#include <cmath>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Thursday, 2024-02-29 14:05:09.007.
const double Sample = EncodeDateTime(2024, 2, 29, 14, 5, 9, 7);

// Day-first settings in which '.' separates both date and time fields and ',' is the decimal mark.
// The pattern keeps '/' and ':', which formatting replaces with these separators, as the case
// expecting "29.02.2024 14.05" shows.
TFormatSettings DayMonthYear()
{
    TFormatSettings s = TFormatSettings::Default();
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.DateSeparator = u'.';
    s.TimeSeparator = u'.';
    s.DecimalSeparator = u',';
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return s;
}

// Year-first settings with '-' as the date separator, so "2024-02-29" is read year, month, day.
TFormatSettings YearMonthDay()
{
    TFormatSettings s = TFormatSettings::Default();
    s.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    s.DateSeparator = u'-';
    return s;
}

} // namespace

TEST(DateFormatFormatDateTime, PatternLetters)
{
    struct Case {
        const char* format;
        const char* expected;
    };
    // The "ddddd", "dddddd", "c" and "t" cases, and the empty format, expand to the settings' own
    // date and time formats, so their results follow the defaults.
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-02-29 14:05:09.007"},
        {"d/m/yy", "29/2/24"},
        {"y yyy", "24 2024"},
        {"dd mmm yyyy", "29 Feb 2024"},
        {"dddd, mmmm d", "Thursday, February 29"},
        {"ddd", "Thu"},
        {"DDD MMM", "Thu Feb"}, // letters are read in either case
        {"ddddd", "2/29/2024"},
        {"dddddd", "Thursday, February 29, 2024"},
        {"c", "2/29/2024 2:05:09 PM"},
        {"", "2/29/2024 2:05:09 PM"},
        {"h:mm", "14:05"}, // m right after an hour is the minute
        {"hh:mm:ss dd/mm", "14:05:09 29/02"},
        {"h mmmm", "14 February"}, // a month name stays a month
        {"m mm", "2 02"},
        {"s ss n nn z zzz", "9 09 5 05 7 007"},
        {"hh:nn am/pm", "02:05 pm"},
        {"h:nn AM/PM", "2:05 PM"},
        {"h:nn a/p", "2:05 p"},
        {"h:nn A/P", "2:05 P"},
        {"h:nn ampm", "2:05 PM"},
        {"t", "2:05 PM"},
        {"tt", "2:05:09 PM"},
        {"'at' h \"o'clock\"", "at 14 o'clock"},
        {"[d]", "[29]"},
        {"ee xq", "ee xq"}, // letters without meaning are copied
    };
    // The format is streamed with each failure so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, Sample), QString(c.expected)) << c.format;
}

TEST(DateFormatFormatDateTime, TwelveHourClockEdges)
{
    struct Case {
        int hour, minute;
        const char* expected;
    };
    // The 12-hour clock shows hour 0 as 12 am and hour 12 as 12 pm, so 0:30 gives "12:30 am" and
    // 12:00 gives "12:00 pm".
    const Case cases[] = {{0, 30, "12:30 am"}, {11, 59, "11:59 am"}, {12, 0, "12:00 pm"}, {23, 1, "11:01 pm"}};
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime("h:nn am/pm", EncodeTime(c.hour, c.minute, 0, 0)), QString(c.expected));
    // Only a marker after the hour switches that hour to the 12-hour clock.
    EXPECT_EQ(FormatDateTime("ampm h", EncodeTime(15, 0, 0, 0)), "PM 15");
}

TEST(DateFormatFormatDateTime, SeparatorsAndNamesComeFromTheSettings)
{
    TFormatSettings s = DayMonthYear();
    // Both name arrays are zero-based; the sample is a Thursday in February, so it uses short day
    // index 4 and long month index 1.
    s.LongMonthNames[1] = QStringLiteral("Februar");
    s.ShortDayNames[4] = QStringLiteral("Do");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", Sample, s), "29.02.2024 14.05");
    EXPECT_EQ(FormatDateTime("ddd d mmmm", Sample, s), "Do 29 Februar");
    // DateTimeToStr combines the short date format with the long time format, both using the '.'
    // separator.
    EXPECT_EQ(DateTimeToStr(Sample, s), "29.02.2024 14.05.09");
}

TEST(DateFormatFormatDateTime, SpecialValues)
{
    // The integer part -1 is the day before day zero, giving 1899-12-29. The fraction .25 is read
    // as its absolute value, a quarter day forward, which gives 06:00.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
    // The value is only about a millionth of a millisecond before midnight, so rounding to whole
    // milliseconds carries it into the next day.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", EncodeDate(2024, 2, 29) + 0.99999999999),
              "2024-03-01 00:00:00.000");
    EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(1, 1, 1)), "0001");
    EXPECT_THROW(FormatDateTime("yyyy", 1e300), EConvertError);

    // A pattern that names itself stops instead of recursing forever.
    TFormatSettings s = TFormatSettings::Default();
    // The short date format contains "c", which expands to the short date format again. The test
    // only requires bounded output that still contains the day.
    s.ShortDateFormat = QStringLiteral("c d");
    s.LongTimeFormat = QStringLiteral("tt");
    const QString text = FormatDateTime("c", Sample, s);
    EXPECT_TRUE(text.contains(u'9')) << text.toStdString();
    EXPECT_LT(text.size(), 200);
}

TEST(DateFormatToStr, DateTimeAndBoth)
{
    EXPECT_EQ(DateToStr(Sample), "2/29/2024");
    EXPECT_EQ(TimeToStr(Sample), "2:05:09 PM");
    EXPECT_EQ(DateTimeToStr(Sample), "2/29/2024 2:05:09 PM");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 29)), "2/29/2024"); // midnight: no time
    // 0.5 is noon on day zero, 1899-12-30, and a zero time part is still printed here because the
    // date part is not omitted.
    EXPECT_EQ(DateTimeToStr(0.5), "12/30/1899 12:00:00 PM");
    EXPECT_EQ(TimeToStr(0), "12:00:00 AM");
}

TEST(DateFormatStrToDate, ReadsInTheOrderOfTheShortFormat)
{
    struct Case {
        const char* text;
        QDate expected;
        const TFormatSettings* settings;
    };
    const TFormatSettings us = TFormatSettings::Default();
    const TFormatSettings dmy = DayMonthYear();
    const TFormatSettings ymd = YearMonthDay();
    const Case cases[] = {
        {"2/29/2024", QDate(2024, 2, 29), &us},
        {" 12/31/1999 ", QDate(1999, 12, 31), &us},
        {"1/2/2024", QDate(2024, 1, 2), &us},
        {"01/02/0100", QDate(100, 1, 2), &us}, // four digits are taken as written
        {"29.02.2024", QDate(2024, 2, 29), &dmy},
        {"1.2.2024", QDate(2024, 2, 1), &dmy},
        {"2024-02-29", QDate(2024, 2, 29), &ymd},
    };
    for (const Case& c : cases) {
        const double value = StrToDate(c.text, *c.settings);
        int y, m, d;
        DecodeDate(value, y, m, d);
        EXPECT_EQ(QDate(y, m, d), c.expected) << c.text;
        // A parsed date has no fractional part.
        EXPECT_EQ(value, std::floor(value)) << "a date has no time";
    }
}

TEST(DateFormatStrToDate, ShortFormsUseTheCurrentYearAndTheCenturyWindow)
{
    // The expected years come from the system clock, so the test holds in any year.
    const int currentYear = QDate::currentDate().year();
    int y, m, d;
    DecodeDate(StrToDate("3/4"), y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(currentYear, 3, 4));
    DecodeDate(StrToDate("4.3", DayMonthYear()), y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(currentYear, 3, 4));

    // With a window of 50, two-digit years fall in [current - 50, current + 49].
    for (int twoDigits : {0, 24, 49, 50, 75, 99}) {
        // The window spans 100 years, from the current year minus 50 to the current year plus 49,
        // so each two-digit value maps to exactly one year.
        DecodeDate(StrToDate(QStringLiteral("1/2/%1").arg(twoDigits, 2, 10, QLatin1Char('0'))), y, m, d);
        EXPECT_EQ(y % 100, twoDigits);
        EXPECT_GE(y, currentYear - 50);
        EXPECT_LE(y, currentYear + 49);
    }
    // Without a window they land in the current century.
    TFormatSettings s = TFormatSettings::Default();
    // With the window at 0, the two digits are added to the current century: currentYear / 100 *
    // 100 + 99.
    s.TwoDigitYearCenturyWindow = 0;
    DecodeDate(StrToDate("1/2/99", s), y, m, d);
    EXPECT_EQ(y, currentYear / 100 * 100 + 99);
}

TEST(DateFormatStrToDate, RejectsWithTheHostText)
{
    // The list covers an invalid day, month 13, month 0, the wrong separator, trailing text, a
    // time part, too many or empty fields, and years past four digits.
    const char* bad[] = {"", "  ", "2/30/2024", "13/1/2024", "2-29-2024", "2/29/2024x", "abc", "2/29/2024 10:00",
                         "1/2/3/4", "/1/2", "1/", "2/29/99999999999", "0/1/2024", "2/29/10000"};
    for (const char* text : bad) {
        EXPECT_EQ(
            [&] {
                // The lambda returns the error message, or "(accepted)" when nothing is thrown, so
                // one comparison reports both kinds of failure.
                try {
                    StrToDate(text);
                } catch (const EConvertError& e) {
                    return e.Message();
                }
                return QStringLiteral("(accepted)");
            }(),
            QStringLiteral("'%1' is not a valid date").arg(text));
        EXPECT_EQ(StrToDateDef(text, -3), -3) << text;
        // The Try form reports failure through its return value and leaves the output variable
        // unchanged, as the preset 11 shows.
        TDateTime value = 11;
        EXPECT_FALSE(TryStrToDate(text, value)) << text;
        EXPECT_EQ(value, 11);
    }
}

TEST(DateFormatStrToTime, HoursMinutesSecondsFractionsAndDayHalves)
{
    struct Case {
        const char* text;
        int h, m, s, ms;
    };
    // A day-half marker may come before or after the time, and digits after the seconds are a
    // fraction, so ".5" is 500 ms.
    const Case cases[] = {
        {"14:05", 14, 5, 0, 0},      {"2:05:09 PM", 14, 5, 9, 0}, {"PM 2:05", 14, 5, 0, 0},
        {"12:00 AM", 0, 0, 0, 0},    {"12:30 pm", 12, 30, 0, 0},  {"14:05:09.5", 14, 5, 9, 500},
        {"14:05:09.007", 14, 5, 9, 7}, {"2PM", 14, 0, 0, 0},      {"14", 14, 0, 0, 0},
        {" 0:00:00 ", 0, 0, 0, 0},   {"11:59:59.999 am", 11, 59, 59, 999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrToTime(c.text), EncodeTime(c.h, c.m, c.s, c.ms)) << c.text;
    // The time separator and the decimal mark come from the settings.
    EXPECT_EQ(StrToTime("14.05.09,5", DayMonthYear()), EncodeTime(14, 5, 9, 500));
}

TEST(DateFormatStrToTime, RejectsWithTheHostText)
{
    // The list covers hour 24, an hour above 12 with PM, minute 60, too many fields, four fraction
    // digits, an unknown marker, empty fields and two markers.
    const char* bad[] = {"", "24:00", "13:00 PM", "12:60", "1:2:3:4", "14:05:09.1234", "abc", "14:05 XM", ":05",
                         "14:", "14:05:09.", "AM PM 1:00"};
    for (const char* text : bad) {
        try {
            StrToTime(text);
            ADD_FAILURE() << text << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid time").arg(text));
        }
        EXPECT_EQ(StrToTimeDef(text, 0.75), 0.75);
    }
}

TEST(DateFormatStrToDateTime, DateWithOptionalTimeOrTimeAlone)
{
    EXPECT_EQ(StrToDateTime("2/29/2024 14:05:09"), EncodeDateTime(2024, 2, 29, 14, 5, 9, 0));
    EXPECT_EQ(StrToDateTime("2/29/2024   2:05 PM"), EncodeDateTime(2024, 2, 29, 14, 5, 0, 0));
    EXPECT_EQ(StrToDateTime("2/29/2024"), EncodeDate(2024, 2, 29));
    EXPECT_EQ(StrToDateTime("14:05"), EncodeTime(14, 5, 0, 0));
    // The date part reads as day -1, and the time is added as a positive fraction to give -1.25.
    EXPECT_EQ(StrToDateTime("12/29/1899 06:00"), -1.25); // before day 0 the time still counts forward
    for (const double value : {EncodeDateTime(2024, 2, 29, 14, 5, 9, 0), -1.25, EncodeDateTime(1999, 12, 31, 23, 59, 59, 0)})
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(value)), value, 0.5 / 86400000) << DateTimeToStr(value).toStdString();

    // Date and time must be separated by whitespace, and a date followed by text that is not a
    // time is refused as a whole.
    const char* bad[] = {"2/29/202414:05", "2/29/2024 25:00", "2/29/2024 x", "x 14:05", ""};
    for (const char* text : bad) {
        try {
            StrToDateTime(text);
            ADD_FAILURE() << text << " accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
        TDateTime value = 2;
        EXPECT_FALSE(TryStrToDateTime(text, value));
        EXPECT_EQ(StrToDateTimeDef(text, 4), 4);
    }
}
