// Reconnecting after a connection loss: four quick attempts, then one every twenty seconds.
#include "app/reconnect_schedule.h"
#include "core/clock.h"

#include <gtest/gtest.h>

namespace {

class StepClock final : public Clock
{
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
};

} // namespace

TEST(ReconnectScheduleTest, FourQuickAttemptsThenOneEveryTwentySeconds)
{
    StepClock clock;
    ReconnectSchedule schedule(clock);
    // Errors arrive every 500 ms for a minute: which of them try to reconnect.
    QList<qint64> attemptsAtMs;
    for (qint64 ms = 0; ms <= 60000; ms += 500) {
        clock.time = QDateTime(QDate(2026, 12, 14), QTime(8, 0)).addMSecs(ms);
        if (schedule.attemptDue())
            attemptsAtMs << ms;
    }
    EXPECT_EQ(attemptsAtMs, (QList<qint64>{0, 1500, 3000, 4500, 25000, 45500}));

    schedule.connected();
    clock.time = clock.time.addMSecs(1001);
    EXPECT_TRUE(schedule.attemptDue()) << "a successful logon brings the quick attempts back";
    EXPECT_EQ(schedule.attempts(), 1);
}
