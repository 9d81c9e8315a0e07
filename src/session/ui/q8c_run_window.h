#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class AnswerChartWidget;
class AnswerDetailPanel;
class QAction;
class QLabel;
class QStackedWidget;
class RollCallView;
class SessionController;
class SessionReportViewer;
class StudentGridWidget;
class TfrmQ8CRunWelcome;
class TQ8CStudentInfo;
class TQ8ExamQuestion;

// The full-screen window in which the teacher runs a class activity, laid out for a
// projector: the question, the countdown in the corner, the class as a grid of answer
// cells with the distribution chart beside it on request, the per-option detail in the
// question's place, the roll call, the status line with the counts and the session's
// actions with their keys. It draws what its controller reports and maps the teacher's
// actions to it; the controller goes with the window.
class TfrmQ8CRun final : public QWidget
{
    Q_OBJECT

public:
    // The design size the fonts are scaled from: a 1024×768 projector.
    static constexpr int kDesignHeight = 768;
    // While readings keep coming, what they change is drawn this often; the last batch at once.
    static constexpr int kFloodRedrawMs = 40;

    explicit TfrmQ8CRun(std::unique_ptr<SessionController> controller, QWidget *parent = nullptr);
    ~TfrmQ8CRun() override;

    SessionController &Controller() const { return *m_controller; }
    StudentGridWidget *Grid() const { return m_grid; }
    AnswerChartWidget *Chart() const { return m_chart; }
    AnswerDetailPanel *Detail() const { return m_detail; }
    RollCallView *RollCallScreen() const { return m_rollCall; }
    TfrmQ8CRunWelcome *Welcome() const { return m_welcome; }
    // What the context menu offers at a point of the window: on a student's cell whose
    // tablet is bound, releasing the tablet first; then the session's actions.
    QList<QAction *> ContextActionsAt(QPoint pos);
    // Where the report action shows the session's report; without one the action is off.
    void setReportViewer(std::unique_ptr<SessionReportViewer> viewer);

    QAction *actStart = nullptr;
    QAction *actPause = nullptr;
    QAction *actStop = nullptr;
    QAction *actNext = nullptr;
    QAction *actPrev = nullptr;
    QAction *actShowAnswer = nullptr;
    QAction *actShowChart = nullptr;
    QAction *actDetail = nullptr;
    QAction *actGoTo = nullptr;
    QAction *actCheckin = nullptr;
    QAction *actGroupMode = nullptr;
    QAction *actCancelGroupMode = nullptr;
    QAction *actFullScreen = nullptr;
    QAction *actMinimize = nullptr;
    QAction *actExit = nullptr;
    QAction *actPodAnwserCollect = nullptr;
    QAction *actReport = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QAction *addSessionAction(const QString &caption, const QKeySequence &key, void (TfrmQ8CRun::*slot)());
    void buildLayout();
    void start();
    void pause();
    void stop();
    void next();
    void previous();
    void toggleAnswer();
    void toggleResults();
    void toggleDetail();
    void goTo();
    void checkin();
    void chooseGroupMode();
    void cancelGroupMode();
    void toggleFullScreen();
    void minimize();
    void exit();
    void collectPaperNumber();
    void showReport();
    void refresh();
    void showNewAnswers();
    void refreshQuestion(const TQ8ExamQuestion &question);
    // The text of the questions on screen, as the class reads it.
    QString screenText() const;
    void refreshResults(const TQ8ExamQuestion &question);
    void refreshStartPage();
    void refreshRollCall();
    // A background picture chosen in the pairing settings; nothing: unchanged.
    void showBackground(const QString &picture);
    void refreshCountdown();
    void turnPage();
    void scaleFonts();
    TQ8CStudentInfo *studentAt(QPoint pos) const;

    std::unique_ptr<SessionController> m_controller;
    std::unique_ptr<SessionReportViewer> m_reportViewer;
    QLabel *m_title = nullptr;
    QLabel *m_countdown = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_startTextPanel = nullptr; // under the welcome screen, shown in its place in the test overview
    QLabel *m_startText = nullptr;
    TfrmQ8CRunWelcome *m_welcome = nullptr;
    QLabel *m_deviceLine = nullptr;
    QLabel *m_warning = nullptr;
    QStackedWidget *m_questionArea = nullptr; // the question, or its detail in its place
    QLabel *m_content = nullptr;
    AnswerDetailPanel *m_detail = nullptr;
    QLabel *m_answerCount = nullptr;
    StudentGridWidget *m_grid = nullptr;
    AnswerChartWidget *m_chart = nullptr;
    RollCallView *m_rollCall = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_counts = nullptr;
    QWidget *m_actionBar = nullptr;
    QAction *m_releaseTerminal = nullptr; // offered on the cell of a student with a bound tablet
    QList<QAction *> m_actions;           // in the order of the context menu
    QTimer m_pendingRefresh;              // the next redraw of a flood of readings
    QTimer m_pageTurn;
};
