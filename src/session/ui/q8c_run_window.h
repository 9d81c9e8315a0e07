#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QStackedWidget;
class SessionController;
class SessionReportViewer;
class StudentGridWidget;
class TfrmQ8CRunWelcome;
class TQ8ExamQuestion;

// The full-screen window in which the teacher runs a class activity, laid out for a
// projector: the question, the countdown in the corner, the class as a grid of answer
// cells, the status line with the counts
// and the session's actions with their keys. It draws what its controller reports and maps
// the teacher's actions to it; the controller goes with the window.
class TfrmQ8CRun final : public QWidget
{
    Q_OBJECT

public:
    // The design size the fonts are scaled from: a 1024×768 projector.
    static constexpr int kDesignHeight = 768;

    explicit TfrmQ8CRun(std::unique_ptr<SessionController> controller, QWidget *parent = nullptr);
    ~TfrmQ8CRun() override;

    SessionController &Controller() const { return *m_controller; }
    StudentGridWidget *Grid() const { return m_grid; }
    TfrmQ8CRunWelcome *Welcome() const { return m_welcome; }
    // Where the report action shows the session's report; without one the action is off.
    void setReportViewer(std::unique_ptr<SessionReportViewer> viewer);

    QAction *actStart = nullptr;
    QAction *actPause = nullptr;
    QAction *actStop = nullptr;
    QAction *actNext = nullptr;
    QAction *actPrev = nullptr;
    QAction *actShowAnswer = nullptr;
    QAction *actGoTo = nullptr;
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
    void goTo();
    void toggleFullScreen();
    void minimize();
    void exit();
    void collectPaperNumber();
    void showReport();
    void refresh();
    void refreshResults(const TQ8ExamQuestion &question);
    void refreshCountdown();
    void scaleFonts();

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
    QLabel *m_content = nullptr;
    QLabel *m_answerCount = nullptr;
    StudentGridWidget *m_grid = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_actionBar = nullptr;
    QList<QAction *> m_actions; // in the order of the context menu
};
