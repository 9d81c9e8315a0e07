/*
 * Extends the sign-in fixture with what page commands need to open class sessions: a session
 * launcher, a page session opener driven by a scripted menu, the recording window and program, and
 * a command table wired to all of them. run() executes one command as if it came from the program
 * page. Members are built in declaration order after the base, so the launcher, opener and
 * recorders exist before m_table takes references to them.
 */
#pragma once

#include "app/page_commands.h"
#include "app/ui/page_session_opener.h"
#include "app/ui/session_launcher.h"
#include "page_command_recorders.h"
#include "session/session_controller.h"
#include "session/ui/q8c_run_window.h"
#include "sign_in_fixture.h"
#include "support/scripted_menu.h"

#include <QCoreApplication>
#include <QEvent>

// The pages' way to class sessions: the command table with the program's session opener
// and launcher over a sign-in of the fixture's own; the test answers the selection menus.
class PageSessionFixture : public SignInFixture
{
protected:
    void TearDown() override
    {
        // The answers are reset before close, so closing meets the same answers whatever the test
        // left in m_dialogs.
        m_dialogs.confirmAnswer = true;
        m_dialogs.choiceAnswer = Dialogs::Choice::No;
        m_launcher.close();
        // Delivers pending deferred deletions now, so objects queued for later deletion are gone
        // before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString run(const QString &command, const QString &param1 = {}, const QString &param2 = {})
    {
        return m_table.execute({command, param1, param2, PageOrigin::ProgramPage});
    }

    // Dereferences the launcher's window without a check, so this is usable only once a session
    // window exists.
    SessionController &session() const { return m_launcher.window()->Controller(); }

    ScriptedMenu m_menu;
    SessionLauncher m_launcher {m_settings, m_clock, m_dialogs, m_teacher, nullptr};
    PageSessionOpener m_opener {{m_launcher, m_menu, m_dialogs, [this] { return m_signIn.teacherRecord(); },
                                 [this] { return m_signIn.signedInOnline(); }, nullptr}};
    RecordingWindows m_windows;
    RecordingProgram m_program;
    PageCommandTable m_table {{m_signIn, m_session, m_state, m_context, m_teacher, m_settings, m_dialogs, m_errors,
                               m_keys, m_windows, m_opener, m_program, {}, {}}};
};
