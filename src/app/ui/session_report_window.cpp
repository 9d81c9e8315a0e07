/*
 * Shows a session's report modally. The report window is built on the first call with the session
 * window as its parent, and later calls reuse it. Each call refills the records and details,
 * refreshes the report, then blocks in exec.
 */
#include "app/ui/session_report_window.h"

#include "model/exam_activity.h"
#include "reports/ui/report_window.h"

SessionReportWindow::SessionReportWindow(LocalSettings &settings, Dialogs &dialogs, QString programFolder,
                                         QWidget *sessionWindow)
    : m_settings(settings),
      m_dialogs(dialogs),
      m_programFolder(std::move(programFolder)),
      m_sessionWindow(sessionWindow)
{
}

void SessionReportWindow::show(const SessionReport &report)
{
    // Created on the first show only.
    if (!m_window)
        m_window = new TfrmQ8CReport(m_settings, m_dialogs, m_programFolder, m_sessionWindow);
    m_window->SetRecords(
        {report.students, report.schoolClass, report.activity, &report.activity->Answers(), report.sheet});
    m_window->SetDetails(report.withKey, report.withoutKey);
    m_window->RefreshReport();
    // The question detail is set only when the report window's current page is 1.
    if (m_window->CurrentPage() == 1)
        m_window->ShowQuestionDetail(report.showKey);
    // Blocks until the report window closes.
    m_window->exec();
}
