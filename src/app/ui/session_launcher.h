#pragma once

#include "app/command_line.h"
#include "devices/terminal/udp_dev.h"
#include "session/activity_running_flag.h"

#include <QPointer>
#include <QString>

#include <memory>

class ActivityUploads;
class Clock;
class DataFileResults;
class Dialogs;
class LocalSettings;
class QWidget;
class SelectionMenu;
class SignedInTeacher;
class TfrmQ8CRun;
class TQ8DevIntf;
class TQ8User;

// Opens the class session window for a class and a sheet of the signed-in teacher's record,
// with the receiver and the program's terminal service; results go to the teacher's data
// file where it was read.
class SessionLauncher
{
public:
    SessionLauncher(LocalSettings &settings, const Clock &clock, Dialogs &dialogs, const SignedInTeacher &teacher,
                    TQ8DevIntf *receiver);
    ~SessionLauncher();
    SessionLauncher(const SessionLauncher &) = delete;
    SessionLauncher &operator=(const SessionLauncher &) = delete;

    // Empty when the window opened, else the teacher's text saying why not.
    QString open(const CommandLine::SessionRequest &request, TQ8User &record, QWidget *mainWindow);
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

private:
    LocalSettings &m_settings;
    const Clock &m_clock;
    Dialogs &m_dialogs;
    TQ8DevIntf *m_receiver;
    ActivityRunningFlag m_running;
    TQ8UdpDev m_network;
    std::unique_ptr<DataFileResults> m_results;
    QPointer<TfrmQ8CRun> m_window;
    SelectionMenu *m_menu = nullptr;
    QObject *m_eventTarget = nullptr;
    ActivityUploads *m_uploads = nullptr;
};
