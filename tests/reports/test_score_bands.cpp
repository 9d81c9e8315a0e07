/*
 * Table-driven tests of ScoreBands and ReportFormat. They cover how a full mark is split into
 * bands above a pass line, how the bands are labelled, which band a score falls into, how a full
 * mark is chosen when none is given, and how report numbers are padded and rounded.
 */
#include "reports/report_format.h"
#include "reports/score_bands.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ScoreBandsTest, BandsAndLabelsFollowTheFullMark)
{
    // bounds[i] is the upper bound of band i: a score equal to it opens the next band, except that
    // the full mark stays in the last band.
    struct Case
    {
        double fullMark;
        QList<double> bounds;
        QStringList labels;
    };
    const Case cases[] = {
        {100, {60, 70, 80, 90, 100}, {u"0-59"_s, u"60-69"_s, u"70-79"_s, u"80-89"_s, u"90-100"_s}},
        {25, {15, 25}, {u"0-14"_s, u"15-25"_s}},
        {10, {6, 7, 8, 9, 10}, {u"0-5"_s, u"6-6"_s, u"7-7"_s, u"8-8"_s, u"9-10"_s}},
        // 18 bands are halved to 9 of width 2; the pass line is 10.8.
        {18, {10.8, 12.8, 14.8, 18}, {u"0-9.8"_s, u"10.8-11.8"_s, u"12.8-13.8"_s, u"14.8-18"_s}},
        // Above 150 always ten bands.
        {200, {120, 140, 160, 180, 200}, {u"0-119"_s, u"120-139"_s, u"140-159"_s, u"160-179"_s, u"180-200"_s}},
        // A single band.
        {1, {1}, {u"0-1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fullMark);
        const ScoreBands bands(c.fullMark);
        ASSERT_EQ(bands.count(), c.bounds.size());
        for (int i = 0; i < bands.count(); ++i) {
            // Derived bounds such as 10.8 are compared within a tolerance because they are not
            // exact in binary.
            EXPECT_NEAR(bands.bounds()[i], c.bounds[i], 1e-9) << i;
            EXPECT_EQ(bands.label(i), c.labels[i]) << i;
        }
    }
}

TEST(ScoreBandsTest, ScoresFallIntoTheirBands)
{
    struct Case
    {
        double fullMark;
        double score;
        // nullopt means the score lies outside 0 to the full mark.
        std::optional<int> band;
    };
    const Case cases[] = {
        {100, 0, 0},
        {100, 59.99, 0},
        {100, 60, 1}, // the pass line opens the first band above it
        {100, 89.999, 3},
        {100, 100, 4}, // the full mark lands in the last band
        {100, -1, std::nullopt},
        {100, 100.5, std::nullopt},
        {25, 14.9, 0},
        {25, 15, 1},
        {25, 25, 1},
        {10, 5.5, 0},
        {10, 6, 1},
        {10, 9.5, 4},
        {10, 10, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fullMark << " / " << c.score);
        EXPECT_EQ(ScoreBands(c.fullMark).bandOf(c.score), c.band);
    }
}

TEST(ScoreBandsTest, FullMarkFallsBackToTheSheetThenToAHundred)
{
    // A full mark of its own comes first, then the sheet's (30), and when both are 0 it is 100.
    EXPECT_EQ(ScoreBands::fullMarkOf(12, 30), 12);
    EXPECT_EQ(ScoreBands::fullMarkOf(0, 30), 30);
    EXPECT_EQ(ScoreBands::fullMarkOf(0, 0), 100);
    EXPECT_EQ(ScoreBands(0).fullMark(), 100);
    // The pass line is 60 % of the full mark.
    EXPECT_EQ(ScoreBands(100).passLine(), 60);
}

TEST(ReportFormatTest, NumbersAreWrittenAsTheReportShowsThem)
{
    // The integer part is padded to three characters, and decimals are shown only when they are
    // not zero.
    const std::pair<double, QString> scores[] = {{0, u"  0"_s},      {5, u"  5"_s},        {9.5, u"  9.5"_s},
                                                 {10, u" 10"_s},     {99.25, u" 99.25"_s}, {100, u"100"_s},
                                                 {123.5, u"123.5"_s}};
    for (const auto &[value, text] : scores)
        EXPECT_EQ(ReportFormat::scoreText(value), text) << value;
    // At most two decimals are kept, and trailing zeros are dropped.
    EXPECT_EQ(ReportFormat::upToTwoDecimals(33.333), u"33.33"_s);
    EXPECT_EQ(ReportFormat::upToTwoDecimals(50), u"50"_s);
    EXPECT_EQ(ReportFormat::upToTwoDecimals(12.5), u"12.5"_s);
    // Band labels round halves to even.
    EXPECT_EQ(ReportFormat::upToTwoDecimalsHalfEven(0.125), u"0.12"_s);
    EXPECT_EQ(ReportFormat::fixed2(12.5), u"12.50"_s);
    // number2 pads to a width of two characters.
    EXPECT_EQ(ReportFormat::number2(3), u" 3"_s);
}
