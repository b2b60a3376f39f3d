// SQL time stamps and exact decimals (the SqlTimSt and FMTBcd units).

#include "host/data/FMTBcd.h"
#include "host/data/SqlTimSt.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(SqlTimeStamps, ConvertBothWaysAndRefuseBadParts)
{
    // Text is read as year, month, day, hour, minute, second and milliseconds, with the fraction
    // taken as milliseconds.
    TSQLTimeStamp ts = StrToSQLTimeStamp(QStringLiteral("2024-02-29 13:45:10.250"));
    EXPECT_EQ(ts, (TSQLTimeStamp{2024, 2, 29, 13, 45, 10, 250}));
    EXPECT_EQ(SQLDayOfWeek(ts), 5); // a Thursday
    // Converting to a date time and back must give the same stamp, milliseconds included.
    EXPECT_EQ(DateTimeToSQLTimeStamp(SQLTimeStampToDateTime(ts)), ts);
    EXPECT_EQ(SQLTimeStampToStr(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), ts),
              QStringLiteral("2024-02-29 13:45:10.250"));
    EXPECT_EQ(VarToSQLTimeStamp(VarSQLTimeStampCreate(ts)), ts);
    // A Null variant gives NullSQLTimeStamp, which converts to a date time of 0.0.
    EXPECT_EQ(VarToSQLTimeStamp(Variant::Null()), NullSQLTimeStamp);
    EXPECT_EQ(SQLTimeStampToDateTime(NullSQLTimeStamp), 0.0);
    // Each bad part throws on its own: the leap day in a non-leap year, month 13, hour 24 and 1000
    // milliseconds.
    for (TSQLTimeStamp bad : {TSQLTimeStamp{2023, 2, 29, 0, 0, 0, 0}, TSQLTimeStamp{2024, 13, 1, 0, 0, 0, 0},
                              TSQLTimeStamp{2024, 1, 1, 24, 0, 0, 0}, TSQLTimeStamp{2024, 1, 1, 0, 0, 0, 1000}})
        EXPECT_THROW(CheckSqlTimeStamp(bad), EConvertError);
    TSQLTimeStamp out;
    // The Try form reports failure through its result, while StrToSQLTimeStamp throws
    // EConvertError for a date of impossible parts.
    EXPECT_FALSE(TryStrToSQLTimeStamp(QStringLiteral("not a date"), out));
    EXPECT_THROW(StrToSQLTimeStamp(QStringLiteral("2024-99-99")), EConvertError);
}

TEST(FMTBcd, ExactTextsConversionsAndLimits)
{
    // Spaces and leading zeros are dropped, and so is the fraction's trailing zero.
    EXPECT_EQ(StrToBcd(QStringLiteral(" 0012345678901234567890.1234567890 ")),
              QStringLiteral("12345678901234567890.123456789"));
    // Negative zero with zero decimals becomes plain "0".
    EXPECT_EQ(StrToBcd(QStringLiteral("-0.000")), QStringLiteral("0"));
    EXPECT_THROW(StrToBcd(QStringLiteral("12a")), EBcdException);
    // Sixty-five digits exceed what a BCD text may hold and raise the overflow exception, not the
    // format one.
    EXPECT_THROW(StrToBcd(QString(65, QChar(u'9'))), EBcdOverflowException);
    // Precision counts every digit (5 for 123.45) and scale only those after the point (2).
    EXPECT_EQ(BcdPrecision(QStringLiteral("123.45")), 5);
    EXPECT_EQ(BcdScale(QStringLiteral("123.45")), 2);
    // By default -2.5 gives -3, while passing true cuts toward zero and gives -2.
    EXPECT_EQ(BcdToInteger(QStringLiteral("-2.5")), -3);
    EXPECT_EQ(BcdToInteger(QStringLiteral("-2.5"), true), -2);
    EXPECT_THROW(BcdToInteger(QStringLiteral("99999999999999999999")), EBcdOverflowException);
    // A currency value holds the amount times 10000, so 19.99 becomes 199900 and -12345 becomes
    // -1.2345. Five decimals do not fit and overflow.
    EXPECT_EQ(BCDToCurr(QStringLiteral("19.99")).scaled, 199900);
    EXPECT_EQ(CurrToBCD(Currency{-12345}), QStringLiteral("-1.2345"));
    EXPECT_THROW(BCDToCurr(QStringLiteral("0.00001")), EBcdOverflowException);
    // The double 0.1 becomes its short decimal text, not its longer binary expansion.
    EXPECT_EQ(DoubleToBcd(0.1), QStringLiteral("0.1"));
    // Comparison is by numeric value, not text: 10.05 is below 10.5, -3 is above -20, and 1.50
    // equals 1.5.
    EXPECT_EQ(BcdCompare(QStringLiteral("10.05"), QStringLiteral("10.5")), -1);
    EXPECT_EQ(BcdCompare(QStringLiteral("-3"), QStringLiteral("-20")), 1);
    EXPECT_EQ(BcdCompare(QStringLiteral("1.50"), QStringLiteral("1.5")), 0);
    EXPECT_EQ(VarToBcd(Variant(int64_t(42))), QStringLiteral("42"));
    EXPECT_TRUE(IsBcdNegative(QStringLiteral("-1")));
}
