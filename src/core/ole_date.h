#pragma once

#include <QDateTime>

// A date-time as stored and exchanged everywhere: days since 1899-12-30, the time of day
// as the fraction. Before the epoch the whole part counts days back and the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00), as stored files expect.
struct OleDate
{
    double days = 0.0;

    static constexpr double kMsecsPerDay = 86'400'000.0;

    static OleDate fromDateTime(const QDateTime &dateTime);
    static OleDate fromDate(const QDate &date);
    QDateTime toDateTime() const;
    QDate date() const { return toDateTime().date(); }

    friend bool operator==(OleDate, OleDate) = default;
    friend auto operator<=>(OleDate, OleDate) = default;
};
