// The label table: names compare without regard to case (ASCII and beyond),
// labels keep their insertion order and addresses, and the index survives
// growth and clearing.

#include "engine/Labels.h"

#include <gtest/gtest.h>

#include <QSet>

namespace velmora {
namespace {

struct SameLabelCase {
    const char* name;
    QString added;
    QString looked;
    bool same;
};

class LabelNames : public ::testing::TestWithParam<SameLabelCase> {};

TEST_P(LabelNames, FindAndFindOrAddAgreeWithUpperCaseComparison)
{
    const SameLabelCase& c = GetParam();
    TLabelList labels;
    TLabelSpec& added = labels.FindOrAdd(c.added);
    EXPECT_EQ(labels.Find(c.looked), c.same ? &added : nullptr);
    TLabelSpec& again = labels.FindOrAdd(c.looked);
    EXPECT_EQ(&again == &added, c.same);
    EXPECT_EQ(labels.Count(), c.same ? 1 : 2);
    EXPECT_EQ(labels.At(0).Name, c.added);  // the first spelling is kept
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelNames,
    ::testing::Values(SameLabelCase{"AsciiCase", QStringLiteral("@EndWhile12"), QStringLiteral("@endwhile12"), true},
                      SameLabelCase{"AsciiDiffers", QStringLiteral("@Else1"), QStringLiteral("@Else10"), false},
                      SameLabelCase{"PunctuationIsExact", QStringLiteral("a_b"), QStringLiteral("a-b"), false},
                      SameLabelCase{"UmlautCase", QStringLiteral(u"Größe"), QStringLiteral(u"GRÖSSE"), true},
                      SameLabelCase{"UmlautCaseOnly", QStringLiteral(u"Über"), QStringLiteral(u"über"), true},
                      SameLabelCase{"UmlautDiffers", QStringLiteral(u"Über"), QStringLiteral(u"Uber"), false},
                      // The long s upper-cases to a plain S: the names are the same label.
                      SameLabelCase{"NonAsciiEqualToAscii", QStringLiteral(u"ſum"), QStringLiteral("SUM"), true},
                      SameLabelCase{"AsciiEqualToNonAscii", QStringLiteral("sum"), QStringLiteral(u"ſUM"), true},
                      SameLabelCase{"EmptyName", QString(), QString(), true}),
    [](const ::testing::TestParamInfo<SameLabelCase>& info) { return std::string(info.param.name); });

TEST(LabelList, ManyLabelsKeepOrderAndAddressesThroughGrowth)
{
    TLabelList labels;
    std::vector<TLabelSpec*> added;
    for (int i = 0; i < 5000; ++i)
        added.push_back(&labels.FindOrAdd(QStringLiteral("@Label%1").arg(i)));
    ASSERT_EQ(labels.Count(), 5000);
    QSet<TLabelSpec*> distinct(added.begin(), added.end());
    EXPECT_EQ(distinct.size(), 5000);
    for (int i = 0; i < 5000; ++i) {
        EXPECT_EQ(&labels.At(i), added[size_t(i)]);
        EXPECT_EQ(labels.Find(QStringLiteral("@LABEL%1").arg(i)), added[size_t(i)]) << i;
    }
    EXPECT_EQ(labels.Find(QStringLiteral("@Label5000")), nullptr);
}

TEST(LabelList, AStoredNameIsACopySoTheCallersBufferStaysItsOwn)
{
    // A compiler names its labels in one reused buffer: a stored label must
    // not share it, or every reuse would copy the buffer.
    TLabelList labels;
    QString buffer = QStringView(u"@Else1").toString();  // on the heap, not a literal
    TLabelSpec& label = labels.FindOrAdd(buffer);
    EXPECT_NE(label.Name.constData(), buffer.constData());
    const QChar* before = buffer.constData();
    buffer[5] = u'2';
    EXPECT_EQ(buffer.constData(), before);  // written in place
    EXPECT_EQ(label.Name, QStringLiteral("@Else1"));
    EXPECT_NE(&labels.FindOrAdd(buffer), &label);
}

TEST(LabelList, ClearForgetsEveryLabelAndTheTableWorksAfterwards)
{
    TLabelList labels;
    EXPECT_EQ(labels.Find(QStringLiteral("x")), nullptr);  // before any label
    for (int i = 0; i < 300; ++i)
        labels.FindOrAdd(QStringLiteral("L%1").arg(i)).Index = i;
    labels.FindOrAdd(QStringLiteral(u"Äpfel"));
    labels.Clear();
    EXPECT_EQ(labels.Count(), 0);
    EXPECT_EQ(labels.Find(QStringLiteral("L7")), nullptr);
    EXPECT_EQ(labels.Find(QStringLiteral(u"äpfel")), nullptr);
    TLabelSpec& fresh = labels.FindOrAdd(QStringLiteral("l7"));
    EXPECT_EQ(fresh.Index, -1);
    EXPECT_EQ(labels.Find(QStringLiteral("L7")), &fresh);
    EXPECT_EQ(labels.Count(), 1);
}

} // namespace
} // namespace velmora
