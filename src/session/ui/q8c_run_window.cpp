/*
 * A full-screen window showing a SessionController's run: a header with title and countdown, a
 * stack of start, question and roll-call pages, a status bar and a row of action buttons. Each
 * action only calls the controller, and the window redraws everything from the controller's state
 * in refresh whenever the controller emits changed. New answers come through studentsChanged and
 * are drawn at once, or after kFloodRedrawMs while readings are still queued. A repeating timer
 * turns grid pages, and fonts follow the window's height against kDesignHeight.
 */
#include "session/ui/q8c_run_window.h"

#include "core/dialogs.h"
#include "core/local_settings.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "model/question_view.h"
#include "model/student_info.h"
#include "model/student_info_list.h"
#include "session/answer_detail.h"
#include "session/answer_statistics.h"
#include "session/countdown_text.h"
#include "session/session_controller.h"
#include "session/session_report.h"
#include "session/start_page_text.h"
#include "session/student_cell.h"
#include "session/student_grid_layout.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/answer_detail_panel.h"
#include "session/ui/projector_style.h"
#include "session/ui/roll_call_view.h"
#include "session/ui/run_welcome.h"
#include "session/ui/student_grid_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Family of each font this window sets through fontOf.
const QString kFontFamily = u"Noto Sans CJK SC"_s;

// The welcome screen's pictures with the background the settings name, found from the
// program's folder.
WelcomePictures welcomePictures(const QString &configuredBackground)
{
    // The program's folder is passed with a trailing slash; the configured background is looked up
    // from there.
    return WelcomePictures::find(QCoreApplication::applicationDirPath() + u'/', configuredBackground);
}
constexpr int kCountdownPixels = 35; // at the design height, as every copy of the window has it
// Pixel sizes at kDesignHeight; fontOf scales them by the window's height.
constexpr int kTitlePixels = 30;
constexpr int kContentPixels = 34;
constexpr int kCountPixels = 30;
constexpr int kStatusPixels = 22;
constexpr int kButtonPixels = 18;
// No scaled font goes below this, however small the window.
constexpr int kMinimumPixels = 12;

// Indices into m_pages, matching the positions buildLayout inserts the pages at.
enum Page { StartPage, QuestionPage, RollCallPage };
// Indices into m_questionArea: the question text label or the answer detail panel.
enum QuestionArea { QuestionText, QuestionDetail };

QFont fontOf(int designPixels, double scale, bool bold = false)
{
    QFont font(kFontFamily);
    // For example, 34 pixels at a scale of 0.5 give 17, while at 0.3 the 10 that results is raised
    // to 12.
    font.setPixelSize(std::max(kMinimumPixels, int(designPixels * scale)));
    font.setBold(bold);
    return font;
}

} // namespace

TfrmQ8CRun::TfrmQ8CRun(std::unique_ptr<SessionController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setWindowTitle(u"Lectern - 随堂互动"_s);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    // Each action is a window shortcut and, in this order, a button in the action bar and an entry
    // of the context menu.
    actStart = addSessionAction(u"开始"_s, Qt::Key_F9, &TfrmQ8CRun::start);
    actPause = addSessionAction(u"暂停"_s, Qt::Key_F8, &TfrmQ8CRun::pause);
    actStop = addSessionAction(u"停止"_s, Qt::Key_Escape, &TfrmQ8CRun::stop);
    actPrev = addSessionAction(u"上一题"_s, Qt::Key_Left, &TfrmQ8CRun::previous);
    actNext = addSessionAction(u"下一题"_s, Qt::Key_Right, &TfrmQ8CRun::next);
    // An empty key sequence leaves the action without a shortcut.
    actShowAnswer = addSessionAction(u"答案"_s, {}, &TfrmQ8CRun::toggleAnswer);
    actShowChart = addSessionAction(u"统计答题情况"_s, {}, &TfrmQ8CRun::toggleResults);
    actDetail = addSessionAction(u"明细"_s, {}, &TfrmQ8CRun::toggleDetail);
    // Checkable because refreshQuestion reads its checked state to choose between question text
    // and detail.
    actDetail->setCheckable(true);
    actGoTo = addSessionAction(u"选择题号"_s, QKeySequence(Qt::CTRL | Qt::Key_G), &TfrmQ8CRun::goTo);
    actCheckin = addSessionAction(u"点名"_s, {}, &TfrmQ8CRun::checkin);
    actGroupMode = addSessionAction(u"一屏多题"_s, Qt::Key_F7, &TfrmQ8CRun::chooseGroupMode);
    actCancelGroupMode = addSessionAction(u"取消一屏多题"_s, {}, &TfrmQ8CRun::cancelGroupMode);
    actFullScreen = addSessionAction(u"全屏"_s, Qt::Key_F11, &TfrmQ8CRun::toggleFullScreen);
    actMinimize = addSessionAction(u"最小化"_s, Qt::Key_F2, &TfrmQ8CRun::minimize);
    actExit = addSessionAction(u"退出"_s, {}, &TfrmQ8CRun::exit);
    actPodAnwserCollect = addSessionAction(u"指定试卷号收集答案"_s, {}, &TfrmQ8CRun::collectPaperNumber);
    // Collecting answers by paper number is offered only in a test run.
    actPodAnwserCollect->setVisible(m_controller->Kind() == RunKind::Test);
    actReport = addSessionAction(u"报表"_s, QKeySequence(Qt::CTRL | Qt::Key_F5), &TfrmQ8CRun::showReport);
    // Stays off until setReportViewer supplies a viewer.
    actReport->setEnabled(false);
    // Built after the actions because the welcome screen and the button row take them.
    buildLayout();

    // Kept out of m_actions: ContextActionsAt adds it only over a student with a bound terminal,
    // and its data carries that student's Id for ReleaseTerminal.
    m_releaseTerminal = new QAction(u"解除终端绑定"_s, this);
    connect(m_releaseTerminal, &QAction::triggered, this,
            [this] { m_controller->ReleaseTerminal(m_releaseTerminal->data().toInt()); });

    // Single-shot, so a flood of readings yields one redraw per kFloodRedrawMs rather than one per
    // reading.
    m_pendingRefresh.setSingleShot(true);
    m_pendingRefresh.setInterval(kFloodRedrawMs);
    connect(&m_pendingRefresh, &QTimer::timeout, this, &TfrmQ8CRun::refresh);
    m_pageTurn.setInterval(StudentGridLayout::kPageRotationMs);
    connect(&m_pageTurn, &QTimer::timeout, this, &TfrmQ8CRun::turnPage);
    // Ticks for the window's whole life; turnPage decides whether anything turns.
    m_pageTurn.start();

    SessionController &session = *m_controller;
    connect(&session, &SessionController::changed, this, &TfrmQ8CRun::refresh);
    connect(&session, &SessionController::studentsChanged, this, &TfrmQ8CRun::showNewAnswers);
    connect(&session, &SessionController::countdownChanged, this, &TfrmQ8CRun::refreshCountdown);
    // A close requested by the controller still goes through closeEvent and so through
    // RequestClose.
    connect(&session, &SessionController::closeRequested, this, &QWidget::close);
    setWindowState(windowState() | Qt::WindowFullScreen);
    // Draws the controller's current state before any of its signals arrive.
    refresh();
}

TfrmQ8CRun::~TfrmQ8CRun() = default;

QAction *TfrmQ8CRun::addSessionAction(const QString &caption, const QKeySequence &key, void (TfrmQ8CRun::*slot)())
{
    auto *action = new QAction(caption, this);
    action->setShortcut(key);
    // WindowShortcut: the key works anywhere in this window, not only in the focused widget.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    m_actions.append(action);
    return action;
}

void TfrmQ8CRun::buildLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 16, 24, 16);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    // Placeholder until the first refreshCountdown replaces it.
    m_countdown = new QLabel(u"9秒"_s, this);
    m_countdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    header->addWidget(m_countdown);
    root->addLayout(header);

    m_pages = new QStackedWidget(this);
    auto *startPage = new QWidget(m_pages);
    auto *startLayout = new QGridLayout(startPage);
    startLayout->setContentsMargins(0, 0, 0, 0);
    m_startTextPanel = new QWidget(startPage);
    auto *startTextLayout = new QVBoxLayout(m_startTextPanel);
    m_startText = new QLabel(m_startTextPanel);
    m_startText->setWordWrap(true);
    m_startText->setTextFormat(Qt::PlainText);
    m_deviceLine = new QLabel(m_startTextPanel);
    m_warning = new QLabel(m_startTextPanel);
    m_warning->setStyleSheet(u"color: red"_s);
    m_warning->setWordWrap(true);
    startTextLayout->addStretch(1);
    startTextLayout->addWidget(m_startText, 0, Qt::AlignHCenter);
    startTextLayout->addWidget(m_deviceLine, 0, Qt::AlignHCenter);
    startTextLayout->addWidget(m_warning, 0, Qt::AlignHCenter);
    startTextLayout->addStretch(2);
    startLayout->addWidget(m_startTextPanel, 0, 0);
    // The welcome screen takes the start page's place in the same cell.
    m_welcome = new TfrmQ8CRunWelcome({.start = actStart, .checkin = actCheckin, .settings = nullptr, .exit = actExit},
                                      welcomePictures(m_controller->Services().settings.session.defBackImageFile),
                                      startPage);
    // Same grid cell as the text panel; refreshStartPage keeps exactly one of the two visible.
    startLayout->addWidget(m_welcome, 0, 0);
    m_pages->insertWidget(StartPage, startPage);

    auto *questionPage = new QWidget(m_pages);
    auto *questionLayout = new QVBoxLayout(questionPage);
    m_questionArea = new QStackedWidget(questionPage);
    m_content = new QLabel(m_questionArea);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->setTextFormat(Qt::PlainText);
    m_questionArea->insertWidget(QuestionText, m_content);
    m_detail = new AnswerDetailPanel(m_questionArea);
    m_questionArea->insertWidget(QuestionDetail, m_detail);
    // The question area takes two parts of the page's height and the grid with the chart four.
    questionLayout->addWidget(m_questionArea, 2);
    m_answerCount = new QLabel(questionPage);
    m_answerCount->setObjectName(u"answerCount"_s);
    m_answerCount->setAlignment(Qt::AlignCenter);
    questionLayout->addWidget(m_answerCount);
    auto *results = new QHBoxLayout;
    m_grid = new StudentGridWidget(questionPage);
    m_grid->setAnswerAreaStyle(m_controller->Services().settings.session.answerAreaStyle);
    results->addWidget(m_grid, 3);
    m_chart = new AnswerChartWidget(questionPage);
    // Hidden until refreshResults shows the distribution of a single question.
    m_chart->hide();
    results->addWidget(m_chart, 2);
    questionLayout->addLayout(results, 4);
    m_pages->insertWidget(QuestionPage, questionPage);

    m_rollCall = new RollCallView(m_pages);
    m_rollCall->setPairingAvailable(m_controller->PairingAvailable());
    connect(m_rollCall, &RollCallView::stopRequested, this, &TfrmQ8CRun::stop);
    connect(m_rollCall, &RollCallView::podSettingsRequested, this, [this] {
        // Pairing or repairing a pod may return a background picture to show; an empty name keeps
        // the current one.
        showBackground(m_controller->OpenPairing(PodPairing::Page::Pairing, 0));
    });
    // The clicked student is repaired by the controller; the view itself only reports the click.
    connect(m_rollCall, &RollCallView::studentClicked, this,
            [this](const TQ8CStudentInfo *student) { showBackground(m_controller->RepairPod(*student)); });
    m_pages->insertWidget(RollCallPage, m_rollCall);
    root->addWidget(m_pages, 1);

    auto *statusBar = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_counts = new QLabel(this);
    m_counts->setObjectName(u"counts"_s);
    m_counts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar->addWidget(m_status, 1);
    statusBar->addWidget(m_counts);
    root->addLayout(statusBar);

    m_actionBar = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionBar);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    for (QAction *action : std::as_const(m_actions)) {
        if (action == actCheckin)
            continue; // on the welcome screen, as the statistics button on the start page is
        auto *button = new QToolButton(m_actionBar);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        // An action that is not for this kind of run, or not now, has no button.
        button->setVisible(action->isVisible());
        // Follows later visibility changes, such as refresh swapping the two group-mode actions.
        connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
        actions->addWidget(button);
    }
    root->addWidget(m_actionBar);
    // Scaled once here so fonts are set before the first resize arrives.
    scaleFonts();
}

void TfrmQ8CRun::scaleFonts()
{
    // The height is at least 1, so the scale is never 0; a window twice the design height doubles
    // every font size.
    const double scale = double(std::max(height(), 1)) / kDesignHeight;
    m_title->setFont(fontOf(kTitlePixels, scale, true));
    m_countdown->setFont(fontOf(kCountdownPixels, scale, true));
    m_startText->setFont(fontOf(kContentPixels, scale));
    m_deviceLine->setFont(fontOf(kStatusPixels, scale));
    m_warning->setFont(fontOf(kStatusPixels, scale, true));
    m_content->setFont(fontOf(kContentPixels, scale));
    m_answerCount->setFont(fontOf(kCountPixels, scale, true));
    m_status->setFont(fontOf(kStatusPixels, scale));
    m_counts->setFont(fontOf(kStatusPixels, scale));
    // The buttons are found as children of the bar, hidden ones included, so a button shown later
    // already has its font.
    for (QToolButton *button : m_actionBar->findChildren<QToolButton *>())
        button->setFont(fontOf(kButtonPixels, scale));
}

void TfrmQ8CRun::refresh()
{
    // Cancels a pending flood redraw: this one already draws every reading.
    m_pendingRefresh.stop();
    const SessionController &session = *m_controller;
    const TQ8C_Class &schoolClass = session.Class();
    m_title->setText(schoolClass.ClassName + u' ' + session.Sheet().Title);
    const TQ8ExamQuestion *question = session.CurrentQuestion();
    const bool rollCall = session.View() == SessionView::RollCall;
    // Roll call wins over any question; the question page needs both a current question and the
    // Question view, and every other case, the test overview included, shows the start page.
    if (rollCall) {
        m_pages->setCurrentIndex(RollCallPage);
        refreshRollCall();
    } else if (question && session.View() == SessionView::Question) {
        m_pages->setCurrentIndex(QuestionPage);
        refreshQuestion(*question);
    } else {
        m_pages->setCurrentIndex(StartPage);
        refreshStartPage();
    }
    m_status->setText(session.StatusLine());
    m_status->setVisible(!rollCall); // the roll call's own bar shows it
    m_counts->setText(rollCall ? QString()
                               : u"在线 %1/%2人"_s.arg(session.PresentCount()).arg(schoolClass.Students.Count()));
    // Any state other than Stopped counts as running.
    const bool running = session.State() != RunState::Stopped;
    // Starting needs a stopped, writable session outside roll call.
    actStart->setEnabled(!running && !session.ReadOnly() && !rollCall);
    actPause->setEnabled(running);
    // While the answer is shown the same action reads "返回" and hides it again.
    actShowAnswer->setText(session.AnswerShown() ? u"返回"_s : u"答案"_s);
    actShowChart->setText(rollCall ? u"点名"_s : u"统计答题情况"_s);
    actCheckin->setEnabled(!running && !rollCall);
    // One of the two, where several questions per screen may be chosen at all.
    const bool oneByOne = session.Kind() == RunKind::Interactive || session.Kind() == RunKind::MultiPerScreen;
    // In those two kinds exactly one of the pair is visible, in other kinds neither.
    actGroupMode->setVisible(oneByOne && !session.GroupMode());
    actCancelGroupMode->setVisible(oneByOne && session.GroupMode());
    refreshCountdown();
}

void TfrmQ8CRun::showNewAnswers()
{
    // With no readings left in the queue the window redraws at once; otherwise one redraw is
    // armed, and answers arriving before it fires wait for it.
    if (!m_controller->ReadingsQueued())
        refresh();
    else if (!m_pendingRefresh.isActive())
        m_pendingRefresh.start();
}

void TfrmQ8CRun::refreshQuestion(const TQ8ExamQuestion &question)
{
    const SessionController &session = *m_controller;
    // A screen of several questions has no single distribution: its detail takes the chart's part.
    const bool detail = session.ResultsShown() && (actDetail->isChecked() || session.GroupMode());
    // The detail replaces the question text only while results are shown, either by the detail
    // toggle or always in group mode.
    m_questionArea->setCurrentIndex(detail ? QuestionDetail : QuestionText);
    const AnswerDetail details(m_controller->Services().settings.session.showRealName);
    if (detail && session.GroupMode()) {
        QuestionView screen;
        // ScreenFirst to ScreenLast, both included, are the questions on screen.
        for (int i = session.ScreenFirst(); i <= session.ScreenLast(); ++i)
            screen.Append(session.Sheet().Questions.Items(i));
        m_detail->setDetail(details.BuildScreenDetail(session.Class().Students, session.Activity().Answers(),
                                                      session.Activity().Id, screen, session.AnswerShown()));
    } else if (detail) {
        m_detail->setDetail(details.BuildDetail(session.Class().Students, question, session.AnswerShown()));
    } else {
        // Without the detail the text area shows every question of the screen.
        m_content->setText(screenText());
    }
    m_answerCount->setText(u"已答 %1 / %2 人"_s.arg(session.AnsweredCount()).arg(session.Class().Students.Count()));
    // The grid and the chart are updated on every redraw, whichever upper area shows.
    refreshResults(question);
}

void TfrmQ8CRun::refreshResults(const TQ8ExamQuestion &question)
{
    const SessionController &session = *m_controller;
    const SessionSettings &settings = m_controller->Services().settings.session;
    const TQ8CStudentInfoList &students = session.Class().Students;
    m_grid->setStudents(&students);
    m_grid->setContext({.view = StudentCell::View::Question,
                        .showRealName = settings.showRealName,
                        .showResults = StudentCell::showsResults(session.AnswerShown(), settings.autoShowAnswerRes, &question),
                        .question = &question,
                        .answers = &session.Activity().Answers(),
                        .questionCount = session.Sheet().Questions.Count()});
    // Only a single question gets a chart; in group mode the detail takes its place.
    const bool chart = session.ResultsShown() && !session.GroupMode();
    m_chart->setVisible(chart);
    if (!chart)
        return;
    const bool answerShown = session.AnswerShown();
    // The question's options are merged with the class's answer distribution for its type so the
    // chart has one bar per entry; the key goes along only while the answer is shown, and that
    // marks its bar.
    m_chart->setEntries(AnswerStatistics::mergeOptions(AnswerStatistics::optionsOf(question, answerShown),
                                                       students.AnswerDistribution(question.QuestionType)),
                        answerShown ? question.Answer : QString());
}

QString TfrmQ8CRun::screenText() const
{
    const SessionController &session = *m_controller;
    QStringList texts;
    for (int i = session.ScreenFirst(); i <= session.ScreenLast(); ++i) {
        const TQ8ExamQuestion &question = *session.Sheet().Questions.Items(i);
        QString text = question.RenderText(true, session.AnswerShown(), true);
        // Multiple-choice questions carry a prefix on screen.
        if (question.QuestionType == QuestionType::Multiple)
            text.prepend(u"[多选] "_s);
        texts << text;
    }
    // Stored texts end their lines with CR LF, which a label would show as two breaks.
    return texts.join(u"\n\n"_s).replace(u"\r\n"_s, u"\n"_s);
}

void TfrmQ8CRun::refreshStartPage()
{
    const SessionController &session = *m_controller;
    // The test overview uses the start page's text panel; every other view there shows the welcome
    // screen.
    const bool overview = session.View() == SessionView::TestOverview;
    m_startText->setText(overview ? u"随堂测试进行中：请同学们按题号作答\n共 %1 题"_s.arg(session.Sheet().Questions.Count())
                                  : ProjectorStyle::displayText(session.StartPageText()));
    const QString deviceLine = u"接收器：%1"_s.arg(session.DeviceLine());
    m_deviceLine->setText(deviceLine);
    m_warning->setText(session.DuplicateReceiverWarning());
    m_welcome->setVisible(!overview);
    m_startTextPanel->setVisible(overview); // hidden, its long text does not size the window
    // Welcome texts are set even while the overview shows, so they are current when the welcome
    // returns.
    m_welcome->setTexts(StartPageText::welcome(session.StartFacts()));
    m_welcome->setDeviceLines(deviceLine, session.DuplicateReceiverWarning());
}

void TfrmQ8CRun::showBackground(const QString &picture)
{
    // An empty picture name leaves the background as it is.
    if (!picture.isEmpty())
        m_welcome->setBackground(welcomePictures(picture).background);
}

void TfrmQ8CRun::refreshRollCall()
{
    const SessionSettings &settings = m_controller->Services().settings.session;
    // The roll call gets the same name and layout settings as the question grid.
    m_rollCall->setStudents(&m_controller->Class().Students, settings.showRealName, settings.answerAreaStyle);
}

void TfrmQ8CRun::turnPage()
{
    const SessionController &session = *m_controller;
    // Only the roll call's grid, or the question grid while results are shown, turns; in other
    // views a tick does nothing.
    if (session.View() == SessionView::RollCall)
        m_rollCall->grid().showNextPage();
    else if (session.View() == SessionView::Question && session.ResultsShown())
        m_grid->showNextPage();
}

void TfrmQ8CRun::refreshCountdown()
{
    const SessionController &session = *m_controller;
    const TQ8ExamQuestion *question = session.CurrentQuestion();
    // Without a current question the countdown is given type 0.
    const CountdownText countdown = CountdownTextOf({.view = session.View(),
                                                     .runState = session.State(),
                                                     .elapsed = session.Elapsed(),
                                                     .limit = session.QuestionLimit(),
                                                     .readOnly = session.ReadOnly(),
                                                     .answerShown = session.AnswerShown(),
                                                     .questionType = question ? question->QuestionType : quint8(0)});
    m_countdown->setText(countdown.text);
    // Setting a style sheet styles the label anew, even the same one.
    const QString colour = countdown.red ? u"color: red"_s : u"color: black"_s;
    if (m_countdown->styleSheet() != colour)
        m_countdown->setStyleSheet(colour);
}

void TfrmQ8CRun::start()
{
    m_controller->Start();
}

void TfrmQ8CRun::pause()
{
    m_controller->Pause();
}

void TfrmQ8CRun::stop()
{
    m_controller->Stop();
}

void TfrmQ8CRun::next()
{
    m_controller->Next();
}

void TfrmQ8CRun::previous()
{
    m_controller->Previous();
}

void TfrmQ8CRun::toggleAnswer()
{
    m_controller->ToggleAnswer();
}

void TfrmQ8CRun::toggleResults()
{
    m_controller->ToggleResults();
}

void TfrmQ8CRun::toggleDetail()
{
    // refreshQuestion reads the checked state, so a redraw is all the toggle needs.
    refresh();
}

void TfrmQ8CRun::checkin()
{
    m_controller->EnterRollCall();
}

void TfrmQ8CRun::chooseGroupMode()
{
    m_controller->ChooseQuestionsPerScreen();
}

void TfrmQ8CRun::cancelGroupMode()
{
    // One question per screen ends group mode.
    m_controller->SetQuestionsPerScreen(1);
}

void TfrmQ8CRun::goTo()
{
    const int count = m_controller->Sheet().Questions.Count();
    // The dialog offers the current question's 1-based number as the default.
    const std::optional<QString> number = m_controller->Services().dialogs.askText(
        u"选择题号"_s, u"请输入题号(1-%1)："_s.arg(count), QString::number(m_controller->QuestionIndex() + 1));
    bool ok = false;
    // A cancelled dialog or a text that is not a number does nothing; the number is passed
    // 0-based, and no range is checked here.
    const int chosen = number ? number->trimmed().toInt(&ok) : 0;
    if (ok)
        m_controller->GoTo(chosen - 1);
}

void TfrmQ8CRun::collectPaperNumber()
{
    m_controller->CollectPaperNumber();
}

void TfrmQ8CRun::setReportViewer(std::unique_ptr<SessionReportViewer> viewer)
{
    m_reportViewer = std::move(viewer);
    // A null viewer leaves the report action disabled.
    actReport->setEnabled(m_reportViewer != nullptr);
}

void TfrmQ8CRun::showReport()
{
    // Also returns while a report is already open, because the action is disabled then.
    if (!m_reportViewer || !actReport->isEnabled())
        return;
    // Off while the report is open: one report at a time over the session.
    actReport->setEnabled(false);
    // Enables the action again however show returns.
    const auto enableAgain = qScopeGuard([this] { actReport->setEnabled(true); });
    m_reportViewer->show(SessionReport::of(*m_controller));
}

void TfrmQ8CRun::toggleFullScreen()
{
    // XOR flips only the full-screen flag and keeps the other state bits.
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void TfrmQ8CRun::minimize()
{
    showMinimized();
}

void TfrmQ8CRun::exit()
{
    close();
}

void TfrmQ8CRun::closeEvent(QCloseEvent *event)
{
    // The controller decides; a refused request keeps the window open.
    if (m_controller->RequestClose())
        event->accept();
    else
        event->ignore();
}

void TfrmQ8CRun::changeEvent(QEvent *event)
{
    // The controller is told on every gain or loss of activation.
    if (event->type() == QEvent::ActivationChange)
        m_controller->SetWindowActive(isActiveWindow());
    QWidget::changeEvent(event);
}

void TfrmQ8CRun::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scaleFonts();
}

TQ8CStudentInfo *TfrmQ8CRun::studentAt(QPoint pos) const
{
    // childAt gives the deepest widget under the point, so only a hit on a StudentGridWidget
    // itself finds a student, at the point mapped into the grid's coordinates.
    auto *grid = qobject_cast<StudentGridWidget *>(childAt(pos));
    return grid ? grid->studentAt(grid->mapFrom(this, pos)) : nullptr;
}

QList<QAction *> TfrmQ8CRun::ContextActionsAt(QPoint pos)
{
    QList<QAction *> actions;
    // Only a student with a bound terminal gets the release entry, labelled with the student's
    // name.
    if (const TQ8CStudentInfo *student = studentAt(pos); student && !student->TerminalId.isEmpty()) {
        m_releaseTerminal->setText(u"解除终端绑定：%1"_s.arg(student->Name));
        m_releaseTerminal->setData(student->Id);
        actions << m_releaseTerminal;
    }
    // The session actions always follow, so the menu is never empty.
    return actions + m_actions;
}

void TfrmQ8CRun::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const QList<QAction *> actions = ContextActionsAt(event->pos());
    menu.addActions(actions);
    // When the release entry leads, a separator goes between it and the first session action.
    if (actions.first() == m_releaseTerminal)
        menu.insertSeparator(actions.at(1));
    menu.exec(event->globalPos());
}
