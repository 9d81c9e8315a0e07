#include "dbclient/keep_alive_schedule.h"
#include "dbclient/session_fixture.h"

using namespace Qt::Literals::StringLiterals;

TEST(KeepAliveSchedule, SendsOnEveryEighthTickAfterTheLastRequest)
{
    KeepAliveSchedule schedule;
    schedule.requestDone();
    EXPECT_EQ(schedule.nextIntervalMs(), 60'000);
    QList<int> sendingTicks;
    for (int tick = 1; tick <= 17; ++tick) {
        if (schedule.tick())
            sendingTicks.append(tick);
        EXPECT_EQ(schedule.nextIntervalMs(), 30'000);
    }
    EXPECT_EQ(sendingTicks, (QList<int>{8, 16}));

    for (int tick = 0; tick < 5; ++tick)
        schedule.tick();
    schedule.requestDone();
    EXPECT_EQ(schedule.nextIntervalMs(), 60'000);
    for (int tick = 1; tick < 8; ++tick)
        EXPECT_FALSE(schedule.tick()) << "a request starts the count again, tick " << tick;
    EXPECT_TRUE(schedule.tick());
}

class KeepAlive : public SessionTest
{
protected:
    KeepAlive() { session.connection().setKeepAliveTiming({20, 5, 2}); }
};

TEST_F(KeepAlive, IdleSessionSendsItsGuid)
{
    session.LogOn();
    EXPECT_TRUE(server.waitForCommand(u"[SESSION_KEEPTRACE][GUID=%1]"_s.arg(session.clientGuid())));
    EXPECT_TRUE(session.connected());
    session.Commit();
    EXPECT_TRUE(session.connected());
}

TEST_F(KeepAlive, EmptyAnswerDisconnects)
{
    server.setKeepTraceAnswer({});
    session.LogOn();
    EXPECT_TRUE(eventually([&] { return !session.connected(); }));
    EXPECT_EQ(errorText([&] { session.Commit(); }), u"Transport disconnected."_s);
}
