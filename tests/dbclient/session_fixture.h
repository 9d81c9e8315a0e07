#pragma once

#include "dbclient/fake_middleware.h"
#include "dbclient/oracle_session.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

// A session pointed at a fake middleware on a loopback port.
class SessionTest : public ::testing::Test
{
protected:
    static constexpr int kSafetyWaitMs = 20'000;

    SessionTest()
    {
        session.setLogonDatabase(QStringLiteral("127.0.0.1:%1").arg(server.port()));
        session.setLogonUsername(QStringLiteral("teacher"));
        session.setLogonPassword(QStringLiteral("secret"));
    }

    // Polls a condition that another thread makes true; false only after the safety limit.
    template <typename Condition>
    static bool eventually(Condition condition)
    {
        const QDeadlineTimer deadline(kSafetyWaitMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(2);
        }
        return true;
    }

    int logonCount() const
    {
        int count = 0;
        for (const QString &command : server.commands())
            count += command.startsWith(QStringLiteral("[SESSION_LOGON]")) ? 1 : 0;
        return count;
    }

    FakeMiddleware server;
    ScriptedDialogs dialogs;
    TOracleSession session{dialogs};
};
