/*
 * Tests OleDate, a count of days from midnight of 1899-12-30 whose fraction is the time of day,
 * converted to and from QDateTime.
 */
#include "core/ole_date.h"
#include "support/test_helpers.h"

#include <gtest/gtest.h>

TEST(OleDate, ConvertsBothWays)
{
    struct Case
    {
        double days;
        QDateTime dateTime;
    };
    const Case cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {2.75, QDateTime(QDate(1900, 1, 1), QTime(18, 0))},
        {46096.0 + 30'615'250 / OleDate::kMsecsPerDay, QDateTime(QDate(2026, 3, 15), QTime(8, 30, 15, 250))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(OleDate{c.days}.toDateTime(), c.dateTime);
        EXPECT_DOUBLE_EQ(OleDate::fromDateTime(c.dateTime).days, c.days);
        EXPECT_EQ(OleDate::fromDateTime(OleDate{c.days}.toDateTime()), OleDate{c.days});
    }
    EXPECT_EQ(OleDate::fromDate(QDate(2026, 3, 15)), OleDate{46096.0});
}

TEST(OleDate, TimeRoundedUpToMidnightMovesToTheNextDay)
{
    const double almostADay = 1.0 - 1e-10;
    // 1 − 1e-10 day is under a millisecond short of a full day. Rounding to the millisecond gives
    // the next midnight rather than 23:59:59.999.
    EXPECT_EQ(OleDate{almostADay}.toDateTime(), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    // Day -1 is 1899-12-29; its time of day still counts forward.
    EXPECT_EQ(OleDate{-1.0 - almostADay}.toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}
