#pragma once

#include "app/app_error_handler.h"
#include "app/app_state.h"
#include "app/sign_in_context.h"
#include "app/sign_in_controller.h"
#include "core/gbk.h"
#include "core/keyboard_state.h"
#include "core/local_settings.h"
#include "dbclient/oracle_session.h"
#include "model/answer_save_hook.h"
#include "model/signed_in_teacher.h"
#include "support/scripted_dialogs.h"
#include "support/test_log.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

// Modifier keys that a test sets directly through the public fields.
class HeldKeys final : public KeyboardState
{
public:
    bool controlHeld() const override { return control; }
    bool shiftHeld() const override { return shift; }
    bool altHeld() const override { return alt; }
    bool shift = false;
    bool control = false;
    bool alt = false;
};

// The clock never moves by itself; a test steps it by assigning time.
class SteppingClock final : public Clock
{
public:
    QDateTime now() const override { return time; }
    QDateTime time = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
};

// A sign-in with every service of its own: a temporary folder stands for the stick
// ("stick/Tutorium") and for the computer's install folder ("disk").
class SignInFixture : public testing::Test
{
protected:
    QString stick() const { return m_dir.path() + QStringLiteral("/stick/Tutorium"); }
    QString disk() const { return m_dir.path() + QStringLiteral("/disk"); }

    // A teacher's data file as a save writes it.
    void saveDataFile(const QString &folder, const QString &userName, const QString &password,
                      const QString &realName = QStringLiteral("王老师"), const QString &companyId = {})
    {
        TQ8User user;
        user.Id = 1001;
        user.OrgId = 100;
        user.UserName = userName;
        user.CompanyId = companyId;
        user.RealName = realName;
        user.SetFileAccess(m_folders, password, true);
        user.SaveToFile(folder);
    }

    // The demo teacher's data file on the stick, changed by the test first, and the
    // teacher signed in offline from it.
    void signInOffline(const std::function<void(TQ8User &)> &change = {})
    {
        TQ8User user;
        DemoUserData::Fill(user);
        if (change)
            change(user);
        user.SetFileAccess(m_folders, DemoUserData::kPassword, true);
        user.SaveToFile(stick());
        m_signIn.setOnlineChoice(OnlineChoice::Offline);
        // ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on
        // after a failure. The failure message joins every dialog shown with '|'. Clearing the
        // list afterwards leaves the test only its own dialogs.
        ASSERT_TRUE(m_signIn.SignInFromPage(DemoUserData::kLogin, DemoUserData::kPassword))
            << m_dialogs.shown.join(u'|').toStdString();
        m_dialogs.shown.clear();
    }

    QStringList logTexts()
    {
        // The flush comes first, so lines still buffered by the log reach the file before it is
        // read.
        m_log.log().flush();
        QFile file(m_dir.path() + QStringLiteral("/lectern.log"));
        QStringList texts;
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : file.readAll().split('\n')) {
                // The first 24 bytes of each line are skipped and the rest is decoded as GBK;
                // empty lines, such as the one after the last newline, are dropped.
                if (!line.isEmpty())
                    texts.append(Gbk::decode(line.mid(24)));
            }
        }
        return texts;
    }

    bool logged(const QString &text)
    {
        for (const QString &line : logTexts())
            if (line.contains(text))
                return true;
        return false;
    }

    // m_dir is declared first, because the members after it take their paths from it.
    QTemporaryDir m_dir;
    TestLog m_log {m_dir.path() + QStringLiteral("/lectern.log")};
    ScriptedDialogs m_dialogs;
    TOracleSession m_session {m_dialogs};
    AppState m_state;
    SignInContext m_context;
    SignedInTeacher m_teacher;
    LocalSettings m_settings {m_dir.path() + QStringLiteral("/lectern.ini")};
    AnswerSaveHook m_answerSaveHook;
    HeldKeys m_keys;
    SteppingClock m_clock;
    AppErrorHandler m_errors {m_session, m_state, m_dialogs, m_clock};
    DataFileFolders m_folders {stick(), disk(), disk() + QStringLiteral("/lectern")};
    // Folders come through a lambda, so a test that changes m_folders after construction is seen
    // on the next call. The other lambda makes a new session with the fixture's own dialogs each
    // time it is called.
    SignInController m_signIn {{m_session, m_state, m_context, m_teacher, m_log.clock(), m_settings, m_dialogs,
                                m_errors, m_keys, m_answerSaveHook, [this] { return m_folders; },
                                [this] { return std::make_unique<TOracleSession>(m_dialogs); }}};
};
