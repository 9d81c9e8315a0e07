/*
 * Converts between QDateTime and the day-count form, counting from the epoch date. For dates
 * before the epoch, the time fraction is subtracted from the negative whole days, so it moves the
 * value away from zero.
 */
#include "core/ole_date.h"

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);

} // namespace

OleDate OleDate::fromDate(const QDate &date)
{
    return {double(kEpoch.daysTo(date))};
}

OleDate OleDate::fromDateTime(const QDateTime &dateTime)
{
    const double wholeDays = double(kEpoch.daysTo(dateTime.date()));
    const double fraction = dateTime.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Example: two days before the epoch at 18:00 gives -2 - 0.75 = -2.75.
    return {wholeDays >= 0 ? wholeDays + fraction : wholeDays - fraction};
}

QDateTime OleDate::toDateTime() const
{
    const double wholeDays = std::trunc(days);
    const double fraction = std::fabs(days - wholeDays);
    qint64 msecs = std::llround(fraction * kMsecsPerDay);
    qint64 dayShift = 0;
    if (msecs >= qint64(kMsecsPerDay)) { // rounding reached the next midnight, also before the epoch
        msecs = 0;
        dayShift = 1;
    }
    const QDate date = kEpoch.addDays(qint64(wholeDays) + dayShift);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)));
}
