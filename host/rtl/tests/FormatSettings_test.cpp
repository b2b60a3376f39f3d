/*
 * Checks the format settings: the pinned US-like process-wide default, CurrencyText's positive and
 * negative currency layouts, the reading of a QLocale into separators, translated Qt patterns and
 * names, and switching the shared record between system and pinned values.
 */
#include "host/rtl/FormatSettings.h"

#include <QLocale>
#include "host/rtl/tests/QStringPrint.h"

#include <gtest/gtest.h>

using namespace velmora;

TEST(FormatSettingsDefault, IsThePinnedUsLikeRecord)
{
    // FormatSettings() hands out the shared process-wide record by reference, which the last test
    // writes through.
    const TFormatSettings& s = FormatSettings();
    EXPECT_EQ(s.DecimalSeparator, u'.');
    EXPECT_EQ(s.ThousandSeparator, u',');
    EXPECT_EQ(s.DateSeparator, u'/');
    EXPECT_EQ(s.TimeSeparator, u':');
    EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(s.CurrencyString, "$");
    EXPECT_EQ(s.LongMonthNames[11], "December");
    EXPECT_EQ(s.ShortDayNames[0], "Sun");
}

TEST(FormatSettingsCurrency, AllLayouts)
{
    TFormatSettings s = TFormatSettings::Default();
    // Positive layouts 0 to 3 and negative layouts 0 to 15 index these tables, each combining the
    // symbol position, a space and a sign or parentheses.
    const char* positive[] = {"$1.5", "1.5$", "$ 1.5", "1.5 $"};
    for (int format = 0; format < 4; ++format) {
        s.CurrencyFormat = format;
        EXPECT_EQ(CurrencyText("1.5", false, s), QString(positive[format]));
    }
    const char* negative[] = {"($1.5)", "-$1.5", "$-1.5", "$1.5-", "(1.5$)", "-1.5$", "1.5-$", "1.5$-",
                              "-1.5 $", "-$ 1.5", "1.5 $-", "$ 1.5-", "$ -1.5", "1.5- $", "($ 1.5)", "(1.5 $)"};
    for (int format = 0; format < 16; ++format) {
        s.NegCurrFormat = format;
        EXPECT_EQ(CurrencyText("1.5", true, s), QString(negative[format]));
    }
    // Layout numbers out of range are read as the nearest valid one, never out of bounds.
    s.CurrencyFormat = 99;
    // So 99 acts as layout 3 and -7 as layout 0, matching the expected texts.
    s.NegCurrFormat = -7;
    EXPECT_EQ(CurrencyText("1", false, s), "1 $");
    EXPECT_EQ(CurrencyText("1", true, s), "($1)");
}

TEST(FormatSettingsFromLocale, ReadsSeparatorsPatternsAndNames)
{
    // Checked on two locales with fixed conventions; for the date and time patterns only prefixes
    // are compared, since the rest is locale data.
    const TFormatSettings de = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.DateSeparator, u'.');
    EXPECT_EQ(de.TimeSeparator, u':');
    EXPECT_EQ(de.LongMonthNames[0], QStringLiteral("Januar"));
    EXPECT_EQ(de.LongDayNames[0], QStringLiteral("Sonntag"));
    EXPECT_EQ(de.CurrencyString, QStringLiteral("€"));
    EXPECT_EQ(de.CurrencyFormat, 3); // "1 €"
    // Qt's M (month) becomes our m, Qt's m (minute) our n.
    EXPECT_TRUE(de.ShortDateFormat.startsWith(QStringLiteral("dd.mm."))) << de.ShortDateFormat.toStdString();
    EXPECT_TRUE(de.ShortTimeFormat.startsWith(QStringLiteral("hh:nn"))) << de.ShortTimeFormat.toStdString();

    const TFormatSettings us = TFormatSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.DecimalSeparator, u'.');
    EXPECT_EQ(us.CurrencyString, "$");
    EXPECT_EQ(us.CurrencyFormat, 0);
    EXPECT_EQ(us.TimeAMString, "AM");
    EXPECT_TRUE(us.ShortTimeFormat.contains(QStringLiteral("AMPM"))) << us.ShortTimeFormat.toStdString();
    EXPECT_EQ(us.CurrencyDecimals, 2);
}

// Changes shared state, so it ends by pinning again; other tests, such as Format's case that uses
// the default settings, expect the pinned values.
TEST(FormatSettingsProcessWide, PinningRestoresTheDefaults)
{
    FormatSettings().DecimalSeparator = u'#';
    PinDefaultFormatSettings();
    EXPECT_EQ(FormatSettings().DecimalSeparator, u'.');
    // Loading from the system is only checked to be non-empty, since the host locale varies.
    InitFormatSettingsFromSystem();
    EXPECT_FALSE(FormatSettings().ShortDateFormat.isEmpty());
    PinDefaultFormatSettings();
    EXPECT_EQ(FormatSettings().ShortDateFormat, "M/d/yyyy");
}
