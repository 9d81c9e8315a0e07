#include "session/ui/q8c_run_window.h"

#include "core/dialogs.h"
#include "core/local_settings.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "session/countdown_text.h"
#include "session/session_controller.h"
#include "session/session_report.h"
#include "session/start_page_text.h"
#include "session/student_cell.h"
#include "session/ui/projector_style.h"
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

const QString kFontFamily = u"Noto Sans CJK SC"_s;
constexpr int kCountdownPixels = 35; // at the design height, as every copy of the window has it
constexpr int kTitlePixels = 30;
constexpr int kContentPixels = 34;
constexpr int kCountPixels = 30;
constexpr int kStatusPixels = 22;
constexpr int kButtonPixels = 18;
constexpr int kMinimumPixels = 12;

enum Page { StartPage, QuestionPage };

QFont fontOf(int designPixels, double scale, bool bold = false)
{
    QFont font(kFontFamily);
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

    actStart = addSessionAction(u"开始"_s, Qt::Key_F9, &TfrmQ8CRun::start);
    actPause = addSessionAction(u"暂停"_s, Qt::Key_F8, &TfrmQ8CRun::pause);
    actStop = addSessionAction(u"停止"_s, Qt::Key_Escape, &TfrmQ8CRun::stop);
    actPrev = addSessionAction(u"上一题"_s, Qt::Key_Left, &TfrmQ8CRun::previous);
    actNext = addSessionAction(u"下一题"_s, Qt::Key_Right, &TfrmQ8CRun::next);
    actShowAnswer = addSessionAction(u"答案"_s, {}, &TfrmQ8CRun::toggleAnswer);
    actGoTo = addSessionAction(u"选择题号"_s, QKeySequence(Qt::CTRL | Qt::Key_G), &TfrmQ8CRun::goTo);
    actFullScreen = addSessionAction(u"全屏"_s, Qt::Key_F11, &TfrmQ8CRun::toggleFullScreen);
    actMinimize = addSessionAction(u"最小化"_s, Qt::Key_F2, &TfrmQ8CRun::minimize);
    actExit = addSessionAction(u"退出"_s, {}, &TfrmQ8CRun::exit);
    actPodAnwserCollect = addSessionAction(u"指定试卷号收集答案"_s, {}, &TfrmQ8CRun::collectPaperNumber);
    actPodAnwserCollect->setVisible(m_controller->Kind() == RunKind::Test);
    actReport = addSessionAction(u"报表"_s, QKeySequence(Qt::CTRL | Qt::Key_F5), &TfrmQ8CRun::showReport);
    actReport->setEnabled(false);
    buildLayout();

    SessionController &session = *m_controller;
    connect(&session, &SessionController::changed, this, &TfrmQ8CRun::refresh);
    connect(&session, &SessionController::studentChanged, this, &TfrmQ8CRun::refresh);
    connect(&session, &SessionController::countdownChanged, this, &TfrmQ8CRun::refreshCountdown);
    connect(&session, &SessionController::closeRequested, this, &QWidget::close);
    setWindowState(windowState() | Qt::WindowFullScreen);
    refresh();
}

TfrmQ8CRun::~TfrmQ8CRun() = default;

QAction *TfrmQ8CRun::addSessionAction(const QString &caption, const QKeySequence &key, void (TfrmQ8CRun::*slot)())
{
    auto *action = new QAction(caption, this);
    action->setShortcut(key);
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
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    m_welcome = new TfrmQ8CRunWelcome(
        {.start = actStart, .checkin = nullptr, .settings = nullptr, .exit = actExit},
        WelcomePictures::find(programFolder, m_controller->Services().settings.session.defBackImageFile), startPage);
    startLayout->addWidget(m_welcome, 0, 0);
    m_pages->insertWidget(StartPage, startPage);

    auto *questionPage = new QWidget(m_pages);
    auto *questionLayout = new QVBoxLayout(questionPage);
    m_content = new QLabel(questionPage);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_content->setTextFormat(Qt::PlainText);
    questionLayout->addWidget(m_content, 2);
    m_answerCount = new QLabel(questionPage);
    m_answerCount->setAlignment(Qt::AlignCenter);
    questionLayout->addWidget(m_answerCount);
    auto *results = new QHBoxLayout;
    m_grid = new StudentGridWidget(questionPage);
    m_grid->setAnswerAreaStyle(m_controller->Services().settings.session.answerAreaStyle);
    results->addWidget(m_grid);
    questionLayout->addLayout(results, 4);
    m_pages->insertWidget(QuestionPage, questionPage);
    root->addWidget(m_pages, 1);

    m_status = new QLabel(this);
    root->addWidget(m_status);

    m_actionBar = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionBar);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch(1);
    for (QAction *action : std::as_const(m_actions)) {
        if (!action->isVisible())
            continue; // not for this kind of run
        auto *button = new QToolButton(m_actionBar);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
        actions->addWidget(button);
    }
    root->addWidget(m_actionBar);
    scaleFonts();
}

void TfrmQ8CRun::scaleFonts()
{
    const double scale = double(std::max(height(), 1)) / kDesignHeight;
    m_title->setFont(fontOf(kTitlePixels, scale, true));
    m_countdown->setFont(fontOf(kCountdownPixels, scale, true));
    m_startText->setFont(fontOf(kContentPixels, scale));
    m_deviceLine->setFont(fontOf(kStatusPixels, scale));
    m_warning->setFont(fontOf(kStatusPixels, scale, true));
    m_content->setFont(fontOf(kContentPixels, scale));
    m_answerCount->setFont(fontOf(kCountPixels, scale, true));
    m_status->setFont(fontOf(kStatusPixels, scale));
    for (QToolButton *button : m_actionBar->findChildren<QToolButton *>())
        button->setFont(fontOf(kButtonPixels, scale));
}

void TfrmQ8CRun::refresh()
{
    const SessionController &session = *m_controller;
    const TQ8ExamSheet &sheet = session.Sheet();
    m_title->setText(session.Class().ClassName + u' ' + sheet.Title);
    const TQ8ExamQuestion *question = session.CurrentQuestion();
    const bool questionShown = question && session.View() == SessionView::Question;
    m_pages->setCurrentIndex(questionShown ? QuestionPage : StartPage);
    if (questionShown) {
        // Stored texts end their lines with CR LF, which a label would show as two breaks.
        QString text = question->RenderText(true, session.AnswerShown(), true).replace(u"\r\n"_s, u"\n"_s);
        if (question->QuestionType == QuestionType::Multiple)
            text.prepend(u"[多选] "_s);
        m_content->setText(text);
        m_answerCount->setText(u"已答 %1 / %2 人"_s.arg(session.AnsweredCount()).arg(session.Class().Students.Count()));
        refreshResults(*question);
    } else {
        const bool overview = session.View() == SessionView::TestOverview;
        m_startText->setText(overview ? u"随堂测试进行中：请同学们按题号作答\n共 %1 题"_s.arg(sheet.Questions.Count())
                                      : ProjectorStyle::displayText(session.StartPageText()));
        const QString deviceLine = u"接收器：%1"_s.arg(session.DeviceLine());
        m_deviceLine->setText(deviceLine);
        m_warning->setText(session.DuplicateReceiverWarning());
        m_welcome->setVisible(!overview);
        m_startTextPanel->setVisible(overview); // hidden, its long text does not size the window
        m_welcome->setTexts(StartPageText::welcome(session.StartFacts()));
        m_welcome->setDeviceLines(deviceLine, session.DuplicateReceiverWarning());
    }
    m_status->setText(session.StatusLine());
    const bool running = session.State() != RunState::Stopped;
    actStart->setEnabled(!running && !session.ReadOnly());
    actPause->setEnabled(running);
    actShowAnswer->setText(session.AnswerShown() ? u"返回"_s : u"答案"_s);
    refreshCountdown();
}

void TfrmQ8CRun::refreshResults(const TQ8ExamQuestion &question)
{
    const SessionController &session = *m_controller;
    const SessionSettings &settings = m_controller->Services().settings.session;
    m_grid->setStudents(&session.Class().Students);
    m_grid->setContext({.view = StudentCell::View::Question,
                        .showRealName = settings.showRealName,
                        .showResults = StudentCell::showsResults(session.AnswerShown(), settings.autoShowAnswerRes, &question),
                        .question = &question,
                        .answers = &session.Activity().Answers(),
                        .questionCount = session.Sheet().Questions.Count()});
}

void TfrmQ8CRun::refreshCountdown()
{
    const SessionController &session = *m_controller;
    const TQ8ExamQuestion *question = session.CurrentQuestion();
    const CountdownText countdown = CountdownTextOf({.view = session.View(),
                                                     .runState = session.State(),
                                                     .elapsed = session.Elapsed(),
                                                     .limit = session.QuestionLimit(),
                                                     .readOnly = session.ReadOnly(),
                                                     .answerShown = session.AnswerShown(),
                                                     .questionType = question ? question->QuestionType : quint8(0)});
    m_countdown->setText(countdown.text);
    m_countdown->setStyleSheet(countdown.red ? u"color: red"_s : u"color: black"_s);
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
    m_controller->SetAnswerShown(!m_controller->AnswerShown());
}

void TfrmQ8CRun::goTo()
{
    const int count = m_controller->Sheet().Questions.Count();
    const std::optional<QString> number = m_controller->Services().dialogs.askText(
        u"选择题号"_s, u"请输入题号(1-%1)："_s.arg(count), QString::number(m_controller->QuestionIndex() + 1));
    bool ok = false;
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
    actReport->setEnabled(m_reportViewer != nullptr);
}

void TfrmQ8CRun::showReport()
{
    if (!m_reportViewer || !actReport->isEnabled())
        return;
    // Off while the report is open: one report at a time over the session.
    actReport->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { actReport->setEnabled(true); });
    m_reportViewer->show(SessionReport::of(*m_controller));
}

void TfrmQ8CRun::toggleFullScreen()
{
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
    if (m_controller->RequestClose())
        event->accept();
    else
        event->ignore();
}

void TfrmQ8CRun::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange)
        m_controller->SetWindowActive(isActiveWindow());
    QWidget::changeEvent(event);
}

void TfrmQ8CRun::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scaleFonts();
}

void TfrmQ8CRun::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addActions(m_actions);
    menu.exec(event->globalPos());
}
