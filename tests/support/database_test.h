#pragma once

#include "dbclient/oracle_session.h"
#include "support/scripted_dialogs.h"
#include "support/suite_server.h"

#include <gtest/gtest.h>

// A suite with one real lectern-server for all its tests and a session signed in as the
// demo teacher; what a test leaves uncommitted is rolled back.
class DatabaseTest : public SuiteServer<testing::Test>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server->started()) << s_server->error().toStdString();
        signIn(m_session);
    }

    void TearDown() override
    {
        if (m_session.connected())
            m_session.Rollback();
    }

    static void signIn(TOracleSession &session)
    {
        session.setLogonUsername(QStringLiteral("teacher"));
        session.setLogonPassword(QStringLiteral("lectern"));
        session.setLogonDatabase(s_server->address());
        session.LogOn();
    }

    ScriptedDialogs m_dialogs;
    TOracleSession m_session{m_dialogs};
};
