#pragma once

#include "session/session_report.h"

#include <QPointer>
#include <QString>

class Dialogs;
class LocalSettings;
class QWidget;
class TfrmQ8CReport;

// The report of a running session over its window: one report window per session window,
// made when the teacher first asks for it and kept with the session window.
class SessionReportWindow final : public SessionReportViewer
{
public:
    // programFolder: where the report finds a logo of the school's own.
    SessionReportWindow(LocalSettings &settings, Dialogs &dialogs, QString programFolder, QWidget *sessionWindow);

    void show(const SessionReport &report) override;

private:
    LocalSettings &m_settings;
    Dialogs &m_dialogs;
    const QString m_programFolder;
    QWidget *const m_sessionWindow;
    QPointer<TfrmQ8CReport> m_window; // a child of the session window
};
