// Texts in a Variant: the value keeps QString's storage by block, offset and
// length, so every way a QString can hold its characters must come back
// unchanged, copies must share and appends must never change another holder.
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

#include "QStringPrint.h"

#include <QString>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// A text whose characters start far into their block: removing from the
// front only moves QString's start pointer.
QString TextFarIntoItsBlock(qsizetype skipped, const QString& kept)
{
    QString text = QString(skipped, u'-') + kept;
    text.remove(0, skipped);
    return text;
}

TEST(VariantText, EveryFormOfQStringComesBackUnchanged)
{
    static const char16_t raw[] = u"raw characters";
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        {"null", QString()},
        {"empty", QStringLiteral("")},
        {"literal", QStringLiteral("a literal")},
        {"raw data", QString::fromRawData(reinterpret_cast<const QChar*>(raw), 3)},
        {"allocated", QString::number(1234567)},
        {"offset in its block", TextFarIntoItsBlock(100, QStringLiteral("tail"))},
        {"offset beyond 16 bits", TextFarIntoItsBlock(70000, QStringLiteral("far tail"))},
        {"non-ASCII", QString::fromUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant value(c.text);
        EXPECT_EQ(value.Type(), varUString);
        EXPECT_EQ(value.RawText(), c.text);
        EXPECT_EQ(value.RawText().isNull(), c.text.isNull());
        EXPECT_EQ(value.TextView(), QStringView(c.text));
        const Variant copy = value;
        EXPECT_TRUE(copy.SharesText(value));
        EXPECT_EQ(copy.ToString(), c.text);
        EXPECT_EQ(Variant::FromString(c.text).RawText(), c.text);
    }
}

TEST(VariantText, OneCharacterTextsOfEveryCode)
{
    for (const char16_t code : {char16_t(0), char16_t('A'), char16_t(0xE4), char16_t(0xFF), char16_t(0x100), char16_t(0x20AC)}) {
        const Variant text = Variant::FromChar(code);
        EXPECT_EQ(text.Type(), varUString);
        EXPECT_EQ(text.RawText(), QString(QChar(code)));
        Variant grown = text;
        grown.AppendText(Variant(QStringLiteral("!")));
        EXPECT_EQ(grown.RawText(), QString(QChar(code)) + u'!');
        EXPECT_EQ(text.RawText().size(), 1);
    }
    // Codes below 256 share their characters.
    EXPECT_TRUE(Variant::FromChar(u'x').SharesText(Variant::FromChar(u'x')));
}

TEST(VariantText, AValueIsTwoWords)
{
    EXPECT_EQ(sizeof(Variant), 16u);
}

TEST(VariantText, AppendsGrowInPlaceAndLeaveOtherHoldersAlone)
{
    Variant text(QStringLiteral("ab"));
    const Variant before = text; // shares the storage
    text.AppendText(Variant(QStringLiteral("cd")));
    EXPECT_EQ(text.ToString(), "abcd");
    EXPECT_EQ(before.ToString(), "ab");

    // Held alone, the storage grows in place: the characters stay where they are.
    text.AppendText(Variant(QStringLiteral("e")));
    const char16_t* start = text.TextView().utf16();
    for (int i = 0; i < 3; ++i)
        text.AppendText(Variant(QStringLiteral("f")));
    EXPECT_EQ(text.ToString(), "abcdefff");
    EXPECT_EQ(text.TextView().utf16(), start);
    // Text grown in place still ends with the null QString promises.
    const QString grownText = text.RawText();
    EXPECT_EQ(grownText.utf16()[grownText.size()], 0);

    text.AppendText(text);
    EXPECT_EQ(text.ToString(), "abcdefffabcdefff");

    // Appending keeps the kind; a literal's characters are copied before growing.
    Variant eightBit = Variant::FromString(QStringLiteral("x"));
    eightBit.AppendText(Variant(QStringLiteral("y")));
    EXPECT_EQ(eightBit.Type(), varString);
    EXPECT_EQ(eightBit.ToString(), "xy");

    Variant number(5);
    EXPECT_THROW(number.AppendText(Variant(QStringLiteral("x"))), EVariantInvalidOpError);
    EXPECT_THROW(text.AppendText(Variant(5)), EVariantInvalidOpError);
    EXPECT_EQ(text.ToString(), "abcdefffabcdefff");
}

TEST(VariantText, SharingIsOfTheSameStorageNotOfEqualCharacters)
{
    const Variant a(QString::number(42));
    const Variant b(QString::number(42));
    EXPECT_FALSE(a.SharesText(b));
    EXPECT_TRUE(a == b);
    const Variant c = a;
    EXPECT_TRUE(c.SharesText(a));
    EXPECT_FALSE(Variant(42).SharesText(Variant(42)));
}

} // namespace
} // namespace velmora
