#pragma once

#include "app/command_line.h"
#include "devices/terminal/udp_dev.h"
#include "session/activity_running_flag.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class ActivityUploads;
class Clock;
class Dialogs;
class LocalSettings;
class QWidget;
class SelectionMenu;
class SignedInTeacher;
class TfrmQ8CRun;
class TOracleSession;
class TQ8DevIntf;
class TQ8ExamActivity;
class TQ8ExamSheet;
class TQ8C_Class;
class TQ8User;

// Opens the class session window for a class and a sheet with the receiver and the program's
// terminal service. Offline the class and the sheet are the signed-in teacher's record's and
// the results go to the teacher's data file where it was read; online both are read from the
// school database and the results are saved there.
class SessionLauncher
{
public:
    static inline const QString kSessionRunning = QStringLiteral("课堂互动正在进行，请先结束当前的互动。");

    SessionLauncher(LocalSettings &settings, const Clock &clock, Dialogs &dialogs, const SignedInTeacher &teacher,
                    TQ8DevIntf *receiver);
    ~SessionLauncher();
    SessionLauncher(const SessionLauncher &) = delete;
    SessionLauncher &operator=(const SessionLauncher &) = delete;

    // Empty when the window opened, else the teacher's text saying why not. Database errors
    // while reading an online session's class and sheet propagate.
    // Offline the class and the sheet are the teacher's record's (null: nobody signed in),
    // and reopened names an activity of the record's sheet to show again.
    QString open(const CommandLine::SessionRequest &request, TQ8User *record, QWidget *mainWindow,
                 TQ8ExamActivity *reopened = nullptr);
    // A roll call of the class on its own: the teacher's record's class offline (null:
    // nobody signed in), the school database's online.
    QString openRollCall(int classId, TQ8User *record, QWidget *mainWindow);
    // Closes the open session window (it asks and saves as when the teacher closes it);
    // false when it stays open.
    bool close();
    bool isOpen() const { return !m_window.isNull(); }
    TfrmQ8CRun *window() const;
    // Where the session picks its start question and paper number.
    void setSelectionMenu(SelectionMenu *menu) { m_menu = menu; }
    // Receives the session's start and stop messages.
    void setSessionEventTarget(QObject *target) { m_eventTarget = target; }
    // Where the sessions opened next save their activity (nothing: into the teacher's
    // data file only, at the stop and the close).
    void setActivityUploads(ActivityUploads *uploads) { m_uploads = uploads; }
    // The program's database session while the teacher works online, else null.
    void setOnlineSession(std::function<TOracleSession *()> onlineSession) { m_onlineSession = std::move(onlineSession); }

private:
    class Backing;
    struct Content;
    void showWindow(const Content &content, std::unique_ptr<Backing> backing, const CommandLine::SessionRequest &request,
                    QWidget *mainWindow);

    LocalSettings &m_settings;
    const Clock &m_clock;
    Dialogs &m_dialogs;
    const SignedInTeacher &m_teacher;
    TQ8DevIntf *m_receiver;
    ActivityRunningFlag m_running;
    TQ8UdpDev m_network;
    QPointer<TfrmQ8CRun> m_window;
    std::function<TOracleSession *()> m_onlineSession;
    SelectionMenu *m_menu = nullptr;
    QObject *m_eventTarget = nullptr;
    ActivityUploads *m_uploads = nullptr;
};
