/*
 * Runs an answering session for one sheet and class. Commands from the window and the remote move
 * a view (start page, question, test overview, roll call) and a run state (stopped, running,
 * paused), while a timer counts elapsed seconds against each screen's limit. Device readings
 * arrive on any thread through the reading queue and are drained on this object's thread by a
 * posted event, which the watchdog posts again while readings wait. Each view change reconfigures
 * the receiver and the network service and sends them a question setup report. Stopping and
 * closing save the results through the uploads service or the results store.
 */
#include "session/session_controller.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/selection_menu.h"
#include "devices/device_interface.h"
#include "devices/terminal/udp_dev.h"
#include "devices/usb/question_setup_report.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "model/student_info.h"
#include "session/answer_statistics.h"
#include "session/question_count_text.h"
#include "session/question_error_order.h"
#include "session/results_store.h"
#include "session/session_event.h"
#include "session/session_menus.h"
#include "session/shown_answers.h"
#include "userdata/activity_uploads.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// If the next due second falls more than this far behind the clock, TimerTick drops the backlog
// instead of counting every missed second.
constexpr int kMaxCatchUpSeconds = 10; // after a clock jump the count starts afresh
// Index 7 is the eighth byte. Reports shorter than eight bytes give a retry byte of 0.
constexpr int kRetryByte = 7;          // of the raw report: the pod's retry count
const QString kTitle = u"随堂互动"_s;

// Only question types from Single through FillIn add to a screen's time limit.
bool hasLimitType(quint8 type)
{
    return type >= QuestionType::Single && type <= QuestionType::FillIn;
}

} // namespace

SessionController::SessionController(const SessionServices &services, TQ8ExamSheet &sheet,
                                     const TQ8C_Class &schoolClass, RunKind kind, TQ8ExamActivity *continued,
                                     bool readOnly, QObject *parent)
    : QObject(parent), m_services(services), m_sheet(sheet), m_kind(kind), m_readOnly(readOnly)
{
    // Group mode needs an interactive run and more than one question per screen.
    m_groupMode = m_kind == RunKind::Interactive && m_sheet.QuesPerScreen > 1;
    if (continued) {
        m_activity = continued;
        // A continued activity that is already finished (ExamStatus 1) always opens read-only.
        m_readOnly = m_readOnly || continued->ExamStatus == 1;
    } else {
        createActivity(schoolClass);
    }
    // Built only after m_activity is set, because StartFacts reads the activity.
    m_startPageText = StartPageText::text(StartFacts());
    // m_secondDue is still invalid here, so ticks count no seconds until restartTime first runs.
    m_timer.setInterval(kTimerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SessionController::TimerTick);
    m_timer.start();
    m_watchdog = std::make_unique<TQ8OnDataThread>(m_queue, this);
    // Handlers go in last, so readings can reach this object only once the activity, queue and
    // watchdog exist.
    installHandlers();
}

SessionController::~SessionController()
{
    // The watchdog is stopped and joined before the queue is closed, so it no longer reads the
    // queue. Closing then drops pushes from device threads that come late.
    m_watchdog.reset();
    m_queue.close();
    if (m_services.uploads)
        m_services.uploads->ForgetActivity();
    // After RequestClose, or once stopped, the running flag is already false.
    if (!m_closed && m_runState != RunState::Stopped)
        m_services.activityRunning.set(false);
}

void SessionController::createActivity(const TQ8C_Class &schoolClass)
{
    m_activity = m_sheet.Activities.Add();
    m_activity->SheetID = m_sheet.Id;
    m_activity->ClassID = schoolClass.Id;
    m_activity->TypeName = m_kind == RunKind::Test ? TQ8ExamActivity::kTestType : TQ8ExamActivity::kInteractiveType;
    m_activity->Caption = schoolClass.ClassName + u' ' + m_sheet.Title;
    // The memo gets a fresh braced UUID in upper case.
    m_activity->Memo = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // The date comes from the session's clock service, not the system clock directly.
    m_activity->CreateDate = OleDate::fromDateTime(m_services.clock.now());
    m_activity->ExamClass().Assign(&schoolClass, true);
    m_activity->SetModified(true);
}

TQ8C_Class &SessionController::Class() const
{
    return m_activity->ExamClass();
}

TQ8ExamQuestion *SessionController::CurrentQuestion() const
{
    return m_sheet.Questions.Current();
}

bool SessionController::TimedOut(const TQ8ExamQuestion &question) const
{
    return m_timedOut.contains(question.Id);
}

AcceptanceState SessionController::Acceptance() const
{
    const TQ8ExamQuestion *question = CurrentQuestion();
    // commentMode is always false here.
    return {.readOnly = m_readOnly,
            .finished = m_activity->ExamStatus == 1,
            .runState = m_runState,
            .elapsed = m_elapsed,
            .limit = m_questionLimit,
            .timeoutAction = m_services.settings.session.timeoutAction,
            .answerShown = m_answerShown,
            .contentOnly = m_view == SessionView::FullContent,
            .windowActive = m_windowActive,
            .commentMode = false,
            .hasQuestion = question != nullptr,
            .questionId = question ? question->Id : 0,
            .questionQno = question ? question->Qno : 0,
            .questionCount = m_sheet.Questions.Count()};
}

QString SessionController::StatusLine() const
{
    const TQ8CStudentInfoList &students = Class().Students;
    const int count = m_sheet.Questions.Count();
    // Roll call and test overview have their own status lines and never reach the question checks
    // below.
    if (m_view == SessionView::RollCall)
        return RollCall::statusLine(students);
    if (m_view == SessionView::TestOverview)
        return QuestionCountText::testOverview(
            count, QuestionCountText::completedCount(students, m_activity->Answers(), count), students.Count(),
            m_sheet.HasMultiCharAnswers(), m_collectPaperNo);
    const TQ8ExamQuestion *question = CurrentQuestion();
    if (!question)
        return QuestionCountText::noQuestion(count);
    if (m_groupMode) {
        bool multiple = false;
        // A screen gets the multiple-choice hint if any of its questions is Multiple. Indexes are
        // 0-based and shown 1-based.
        for (int i = ScreenFirst(); i <= ScreenLast(); ++i)
            multiple = multiple || m_sheet.Questions.Items(i)->QuestionType == QuestionType::Multiple;
        return QuestionCountText::screen(ScreenFirst() + 1, ScreenLast() + 1, multiple, count, m_sortedByErrorRate);
    }
    return QuestionCountText::oneQuestion(m_questionIndex + 1, *question, count,
                                          m_sortedByErrorRate ? std::optional(question->ErrorRate) : std::nullopt);
}

int SessionController::AnsweredCount() const
{
    // Status 2 or more means the student pressed during this question or roll call.
    return int(std::count_if(Class().Students.begin(), Class().Students.end(),
                             [](const TQ8CStudentInfo &student) { return student.Status >= 2; }));
}

int SessionController::PresentCount() const
{
    return int(std::count_if(Class().Students.begin(), Class().Students.end(),
                             [](const TQ8CStudentInfo &student) { return student.Responded || student.Status != 0; }));
}

// --- commands ----------------------------------------------------------------------------

void SessionController::Start()
{
    if (m_view == SessionView::RollCall)
        return;
    if (m_runState != RunState::Stopped) {
        // Start while a test is paused returns to its overview. In every other running or paused
        // case it does nothing.
        if (m_runState == RunState::Paused && m_kind == RunKind::Test)
            openOverview();
        return;
    }
    if (m_readOnly) {
        m_services.dialogs.showMessage(kTitle, u"当前活动为只读模式，不能进行答题活动。"_s, Dialogs::Icon::Error);
        return;
    }
    // m_answersReceived counts this session's answers, so starting again after any of them needs a
    // confirmation.
    if (m_answersReceived > 0 && !m_services.dialogs.confirm(kTitle, u"确定要再次开始互动答题吗？"_s))
        return;
    if (m_sheet.Questions.Count() == 0)
        return;
    const std::optional<int> startIndex = startQuestion();
    // A menu the teacher dismissed gives no index, and nothing starts.
    if (!startIndex)
        return;
    WriteLog((m_services.online ? u"开始互动答题(在线模式)\r\n"_s : u"开始互动答题(离线模式)\r\n"_s) + m_startPageText);
    WriteLog(u"接收器版本信息："_s + (m_services.receiver && m_services.receiver->IsActive()
                                          ? m_services.receiver->DeviceName
                                          : u"未找到设备"_s));
    m_questionIndex = *startIndex;
    // Clearing the current question first leaves showQuestion to set it. In a test the overview
    // keeps it cleared.
    m_sheet.Questions.SetCurrent(nullptr);
    m_runState = RunState::Running;
    m_elapsed = 0;
    // Tells the receiver's other listeners to restore their setup; this controller's own OnRestore
    // handler ignores its own restore.
    fireRestore();
    m_timedOut.clear();
    if (m_kind == RunKind::Test)
        openOverview();
    else
        showQuestion();
    restartTime();
    m_services.activityRunning.set(true);
    postToMainWindow(true);
    emit changed();
}

std::optional<int> SessionController::startQuestion()
{
    // Tests and presentations always start at the first question.
    if (m_kind == RunKind::Test || m_kind == RunKind::Presentation)
        return 0;
    // Starting while a question is shown keeps that question.
    if (m_view == SessionView::Question)
        return m_questionIndex;
    // With no answers yet, or no menu service, there is nothing to choose from, so the session
    // starts at index 0.
    if (m_activity->Answers().Count() == 0 || !m_services.menu)
        return 0;
    return SessionMenus::chooseStartQuestion(*m_services.menu, m_sheet.Questions);
}

void SessionController::Pause()
{
    if (m_view == SessionView::RollCall)
        return;
    if (m_runState == RunState::Running) {
        m_runState = RunState::Paused;
    } else if (m_runState == RunState::Paused) {
        const TQ8ExamQuestion *question = CurrentQuestion();
        // Resuming a question that timed out asks first. Declining keeps the session paused and
        // emits nothing.
        if (m_view == SessionView::Question && question && TimedOut(*question)) {
            if (!m_services.dialogs.confirm(kTitle, u"本题已经计时结束，确定要重新开始计时吗？"_s))
                return;
            // Once the id is removed from m_timedOut, the question can time out again.
            // showQuestion also resets elapsed time and reconfigures the devices.
            m_timedOut.remove(question->Id);
            m_runState = RunState::Running;
            showQuestion();
        }
        m_runState = RunState::Running;
        restartTime();
    }
    emit changed();
    emit countdownChanged();
}

bool SessionController::Stop()
{
    // Leaving roll call logs its result before Stop decides anything else.
    if (m_view == SessionView::RollCall)
        WriteLog(RollCall::leaveLog(Class().Students));
    // A stand-alone roll call, or a stopped session outside roll call, asks the window to close
    // instead of stopping.
    if (m_exitAfterStop || (m_runState == RunState::Stopped && m_view != SessionView::RollCall)) {
        emit closeRequested();
        return true;
    }
    // Only a running session asks to confirm. A paused session, or a roll call, stops at once.
    if (m_runState == RunState::Running && !m_services.dialogs.confirm(kTitle, u"确定要停止互动答题吗？"_s))
        return false;
    stopNow(true);
    return true;
}

void SessionController::stopNow(bool tellTerminals)
{
    postToMainWindow(false);
    WriteLog(u"停止互动答题"_s);
    m_runState = RunState::Stopped;
    m_services.activityRunning.set(false);
    m_answerShown = false;
    goToStartPage();
    TQ8UdpDev *network = m_services.network;
    if (tellTerminals && network && network->IsActive()) {
        network->SendCommand(u"finish"_s, {}, {});
        // The terminals get the finish before the state goes back to standby.
        QTimer::singleShot(kNetworkSettleMs, this, [network] {
            network->StateMsg.cmd.clear();
            network->RefreshState();
        });
    }
    m_sheet.Questions.SetCurrent(nullptr);
    // The same reset of the sheet's display state that RequestClose does.
    m_sheet.QuesTypeOverride = u"-1"_s;
    m_sheet.PageNo.clear();
    // A failed save is only logged here, and the session stays stopped.
    saveResults(u"提交答题数据出错："_s);
    emit changed();
    emit countdownChanged();
}

void SessionController::Next()
{
    // Except on courseware sheets, both navigation keys fire a restore before anything else.
    if (m_sheet.TypeName != TQ8ExamSheet::kCoursewareType)
        fireRestore();
    if (m_view == SessionView::RollCall || m_sheet.Questions.Count() == 0)
        return;
    // Once answers have come in, moving on from the start page of a stopped session offers to
    // order the questions by this activity's error rates. Declining brings back the sheet's order.
    if (m_view == SessionView::StartPage && m_runState == RunState::Stopped && m_answersReceived > 0) {
        m_sortedByErrorRate = m_services.dialogs.confirm(kTitle, QuestionErrorOrder::kAskExplainWorstFirst);
        if (m_sortedByErrorRate)
            QuestionErrorOrder::SortByErrorRate(m_sheet.Questions, m_activity->Answers(), m_activity->Id);
        else
            m_sheet.Questions.RestoreOrder();
    }
    // In a test overview, Next opens the first question only when the session is stopped. While it
    // runs, the overview stays.
    if (m_kind == RunKind::Test && m_view == SessionView::TestOverview) {
        if (m_runState == RunState::Stopped) {
            m_questionIndex = 0;
            showQuestion();
        }
        return;
    }
    // From any view other than a question, Next shows the question at m_questionIndex without
    // moving on.
    if (m_view != SessionView::Question) {
        showQuestion();
        return;
    }
    // Next never wraps round. At the last screen it only offers to stop a running session, and
    // that stop does not tell the terminals to finish.
    if (ScreenLast() >= m_sheet.Questions.Count() - 1) {
        if (m_runState == RunState::Running &&
            m_services.dialogs.confirm(kTitle, u"已经是最后一题，要停止互动答题吗？"_s)) {
            WriteLog(u"停止互动答题."_s);
            stopNow(false);
        }
        return;
    }
    // Moves to the question after the screen. For example, a screen of indexes 0 to 2 is followed
    // by index 3.
    m_questionIndex = ScreenLast() + 1;
    showQuestion();
}

void SessionController::Previous()
{
    if (m_sheet.TypeName != TQ8ExamSheet::kCoursewareType)
        fireRestore();
    // Only the question view navigates.
    if (m_view == SessionView::RollCall || m_view != SessionView::Question)
        return;
    if (m_questionIndex == 0) {
        // In a stopped test, Previous from the first question goes back to the overview.
        if (m_kind == RunKind::Test && m_runState == RunState::Stopped) {
            openOverview();
            return;
        }
        if (m_runState == RunState::Running &&
            m_services.dialogs.confirm(kTitle, u"已经是第一题，要停止互动答题吗？"_s)) {
            WriteLog(u"停止互动答题."_s);
            stopNow(false);
        }
        return;
    }
    // Moves back one screen, clamped at 0. With 3 per screen, index 5 goes to 2 and index 2 goes
    // to 0.
    m_questionIndex = std::max(m_questionIndex - (m_groupMode ? m_sheet.QuesPerScreen : 1), 0);
    showQuestion();
}

void SessionController::GoTo(int questionIndex)
{
    // Indexes outside the sheet are ignored.
    if (m_view == SessionView::RollCall || questionIndex < 0 || questionIndex >= m_sheet.Questions.Count())
        return;
    m_questionIndex = questionIndex;
    showQuestion();
}

void SessionController::CollectPaperNumber()
{
    if (m_kind != RunKind::Test || !m_services.menu)
        return;
    const std::optional<int> number = SessionMenus::choosePaperNumber(*m_services.menu);
    // A dismissed menu, or the number already in use, changes nothing.
    if (!number || *number == m_collectPaperNo)
        return;
    if (m_runState != RunState::Stopped || m_view == SessionView::RollCall) {
        // A running session is stopped first. If the teacher declines to stop, the paper number
        // stays as it was.
        Stop();
        if (m_runState != RunState::Stopped)
            return;
    }
    m_collectPaperNo = *number;
    goToStartPage();
    emit changed();
    emit countdownChanged();
}

void SessionController::SetAnswerShown(bool shown)
{
    m_answerShown = shown;
    // Both flags move together here, while ToggleResults sets them apart.
    m_resultsShown = shown;
    emit changed();
    emit countdownChanged();
}

void SessionController::ToggleAnswer()
{
    if (m_view == SessionView::RollCall) {
        Stop();
        return;
    }
    // A second press hides both the answer and the results.
    if (m_answerShown && m_resultsShown) {
        SetAnswerShown(false);
        return;
    }
    const TQ8ExamQuestion *question = CurrentQuestion();
    if (m_view != SessionView::Question || !question || !AnswerStatistics::showsResults(question->QuestionType))
        return;
    // Showing the answer before a limited question's time is up closes that question: elapsed time
    // jumps to the limit. For example, a limit of 30 with 12 seconds elapsed becomes 30.
    if (m_runState != RunState::Stopped && m_questionLimit != SessionLimits::kNoLimit && m_elapsed < m_questionLimit) {
        if (!m_services.dialogs.confirm(kTitle, u"显示答案后当前题目将不再接受学生提交答案。确定要显示答案吗？"_s))
            return;
        m_elapsed = m_questionLimit;
    }
    SetAnswerShown(true);
}

void SessionController::ToggleResults()
{
    // On the start page the results key enters roll call.
    if (m_view == SessionView::StartPage) {
        EnterRollCall();
        return;
    }
    if (m_view == SessionView::RollCall)
        return;
    m_resultsShown = !m_resultsShown;
    m_answerShown = false;
    emit changed();
    emit countdownChanged();
}

void SessionController::ChooseQuestionsPerScreen()
{
    if (m_kind != RunKind::Interactive)
        return;
    // The current count, at least 1, is offered as the default.
    const int current = std::max(m_sheet.QuesPerScreen, 1);
    const std::optional<QString> answer =
        m_services.dialogs.askText(u"一屏多题"_s, u"请输入每屏显示的题目数目："_s, QString::number(current));
    if (!answer)
        return;
    bool ok = false;
    // Input that does not parse keeps the current count.
    int count = answer->trimmed().toInt(&ok);
    if (!ok)
        count = current;
    if (count > kManyQuestionsPerScreen &&
        !m_services.dialogs.confirm(kTitle, u"你输入的题目数目太大，在屏幕上可能显示不下，仍然要继续吗？"_s))
        return;
    SetQuestionsPerScreen(count);
}

void SessionController::SetQuestionsPerScreen(int count)
{
    if (m_kind != RunKind::Interactive)
        return;
    // The stored count is at least 1, and group mode needs more than 1. For example, an input of 0
    // stores 1 and ends group mode.
    m_sheet.QuesPerScreen = std::max(count, 1);
    m_groupMode = count > 1;
    // The current question is cleared so that showQuestion sets it again for the new screen
    // layout.
    m_sheet.Questions.SetCurrent(nullptr);
    if (m_view == SessionView::Question) {
        showQuestion();
        return;
    }
    emit changed();
}

void SessionController::EnterRollCall()
{
    // Roll call can start only from a stopped session, and not a second time.
    if (m_runState != RunState::Stopped || m_view == SessionView::RollCall)
        return;
    m_answerShown = false;
    m_resultsShown = false;
    m_sheet.Questions.SetCurrent(nullptr);
    m_view = SessionView::RollCall;
    m_questionLimit = SessionLimits::kNoLimit;
    m_elapsed = 0;
    m_intake.ResetQuestion();
    // Statuses are reset before the devices are configured and the roll-call setup, which reports
    // every key, is sent.
    m_rollCall.enter(Class().Students);
    configureDevices();
    sendQuestionSetup();
    WriteLog(RollCall::kEnterLog);
    emit changed();
    emit countdownChanged();
}

QString SessionController::OpenPairing(PodPairing::Page page, int studentId)
{
    if (!m_services.pairing)
        return {};
    const QString background = m_services.pairing->OpenPairing(page, studentId, Class(), m_services.receiver);
    // The pairing used the receiver on its own terms: take it back as it was.
    m_reopenReceiver = true;
    configureDevices();
    if (m_view == SessionView::RollCall)
        sendQuestionSetup();
    emit changed();
    return background;
}

QString SessionController::RepairPod(const TQ8CStudentInfo &student)
{
    const QString question = QString::number(student.PodNo) + u' ' + student.Name + u" 要重新配对吗？"_s;
    if (!m_services.pairing || !m_services.dialogs.confirm(kTitle, question))
        return {};
    return OpenPairing(PodPairing::Page::Pairing, student.Id);
}

void SessionController::StartStandaloneRollCall()
{
    // The roll call itself starts on the next timer tick through the pending action. Because
    // exit-after-stop is set, leaving the roll call closes the window.
    m_runState = RunState::Stopped;
    m_services.activityRunning.set(false);
    m_exitAfterStop = true;
    m_pending = PendingAction::CheckIn;
}

void SessionController::SetWindowActive(bool active)
{
    // While the window is inactive, countSecond counts no time.
    m_windowActive = active;
}

void SessionController::ReleaseTerminal(int studentId)
{
    TQ8CStudentInfo *student = Class().Students.FindById(studentId);
    if (student && m_services.network)
        m_services.network->ReleaseTerminal(*student);
}

void SessionController::OnRemoteKey(RemoteKey key)
{
    switch (key) {
    case RemoteKey::Previous:
        Previous();
        break;
    case RemoteKey::Next:
        Next();
        break;
    case RemoteKey::Stop:
        Stop();
        break;
    case RemoteKey::Menu:
        // The menu key goes to the receiver's menu handler if one is installed. Otherwise it falls
        // through and is emitted like any other key.
        if (m_services.receiver && m_services.receiver->installed(&TQ8DevIntf::OnMenuKey)) {
            emit m_services.receiver->OnMenuKey(this);
            break;
        }
        [[fallthrough]];
    default:
        emit remoteKey(key);
    }
}

// --- views and time ----------------------------------------------------------------------

StartPageFacts SessionController::StartFacts() const
{
    // A new activity has no answers to date it: it takes place now, by the session's clock.
    const QString time = m_activity->Answers().Count() > 0
                             ? m_activity->TimeRangeText()
                             : m_activity->CreateDate.toDateTime().toString(u"yyyy/MM/dd hh:mm"_s);
    // Feeds the start page text, which is rebuilt each time the session returns to the start page.
    return {.sheet = m_sheet,
            .kind = m_kind,
            .activityCaption = m_activity->Caption,
            .activityTime = time,
            .activityFinished = m_activity->ExamStatus == 1,
            .readOnly = m_readOnly,
            .className = Class().ClassName,
            .studentCount = Class().Students.Count(),
            .collectPaperNo = m_collectPaperNo};
}

void SessionController::goToStartPage()
{
    m_view = SessionView::StartPage;
    m_questionLimit = SessionLimits::kNoLimit;
    m_elapsed = 0;
    m_startPageText = StartPageText::text(StartFacts());
    // The start page uses answer mode 0 on both devices, and every other view uses mode 1.
    configureDevices();
}

void SessionController::showQuestion()
{
    m_view = SessionView::Question;
    m_answerShown = false;
    // m_questionIndex must be a valid index, because question is dereferenced below without a null
    // check.
    TQ8ExamQuestion *question = m_sheet.Questions.Items(m_questionIndex);
    m_sheet.Questions.SetCurrent(question);
    m_activity->CurrentQuestion = m_questionIndex;
    m_questionLimit = screenLimit();
    // A screen without a time limit pauses a running session, so no time is counted against it.
    if (m_questionLimit == SessionLimits::kNoLimit && m_runState == RunState::Running)
        m_runState = RunState::Paused;
    m_elapsed = 0;
    restartTime();
    m_intake.ResetQuestion();
    // A question shown again after its timeout keeps its devices as they are and restores no
    // answers.
    if (!TimedOut(*question)) {
        configureDevices();
        sendQuestionSetup(); // the terminals learn the question from its "start"
        restoreShownAnswers();
    } else if (m_services.network && m_services.network->IsActive()) {
        // Shown again after its time: the terminals see it, but as nothing to answer.
        m_services.network->SendStandby();
    }
    emit changed();
    emit countdownChanged();
}

int SessionController::ScreenLast() const
{
    if (!m_groupMode)
        return m_questionIndex;
    // For example, index 6 with 3 per screen on a sheet of 8 questions gives min(9, 8) - 1 = 7.
    return std::min(m_questionIndex + m_sheet.QuesPerScreen, m_sheet.Questions.Count()) - 1;
}

int SessionController::screenLimit() const
{
    // A screen of several questions takes the time of all of them.
    int limit = 0;
    // For example, two Single questions with limits of 20 and 0 and a default of 30, plus a
    // question of another type, give 20 + 30 = 50.
    for (int i = ScreenFirst(); i <= ScreenLast(); ++i) {
        const TQ8ExamQuestion &question = *m_sheet.Questions.Items(i);
        if (hasLimitType(question.QuestionType))
            limit += question.TimeLimit > 0 ? question.TimeLimit : m_sheet.DefTimeLimit;
    }
    // A total of 0 means the screen has no limit.
    return limit > 0 ? limit : SessionLimits::kNoLimit;
}

void SessionController::openOverview()
{
    m_view = SessionView::TestOverview;
    m_sheet.Questions.SetCurrent(nullptr);
    const int total = m_sheet.TotalTime();
    // The overview is timed against the sheet's total time.
    m_questionLimit = total > 0 ? total : SessionLimits::kNoLimit;
    configureDevices();
    sendQuestionSetup();
    emit changed();
    emit countdownChanged();
}

void SessionController::restartTime()
{
    // The first second is counted one second from now, and elapsed time runs from this point.
    m_secondDue = m_services.clock.now().addSecs(1);
}

void SessionController::TimerTick()
{
    // A pending action takes a whole tick, and no seconds are counted on that tick.
    switch (m_pending) {
    case PendingAction::PreRun:
        m_pending = PendingAction::None;
        goToStartPage();
        // A read-only activity with answers opens straight on the first question, with its answer
        // shown.
        if (m_readOnly && m_sheet.Questions.Count() > 0 && m_activity->Answers().Count() > 0) {
            Next();
            SetAnswerShown(true);
        }
        emit changed();
        return;
    case PendingAction::CurrentQuestion:
        m_pending = PendingAction::None;
        showQuestion();
        return;
    case PendingAction::CheckIn:
        m_pending = PendingAction::None;
        EnterRollCall();
        return;
    case PendingAction::None:
        break;
    }
    const QDateTime now = m_services.clock.now();
    // If the clock jumps ahead by more than 10 seconds, counting restarts from now. For example,
    // with a second due at 10:00:00 and a clock reading 10:00:30, only one second is counted. If
    // the clock goes back, counting waits until it catches up.
    if (m_secondDue.isValid() && m_secondDue.secsTo(now) > kMaxCatchUpSeconds)
        m_secondDue = now;
    while (m_secondDue.isValid() && m_secondDue <= now) {
        m_secondDue = m_secondDue.addSecs(1);
        // Each second that has come due is counted once, so ticks that come late still add up to
        // whole seconds.
        countSecond();
    }
}

void SessionController::countSecond()
{
    // Seconds that pass while the window is inactive are skipped for good. m_secondDue still moves
    // on, so they are never caught up.
    if (!m_windowActive)
        return;
    // While the answer is shown the question is closed and the class listens: time stands.
    if (m_runState == RunState::Running && m_view != SessionView::RollCall && !m_answerShown) {
        ++m_elapsed;
        const TQ8ExamQuestion *question = CurrentQuestion();
        const bool overview = m_view == SessionView::TestOverview;
        // A question times out once, at the first second past its limit (31 for a limit of 30).
        // The overview has no current question, so it fires on every second past its limit.
        if (m_elapsed > m_questionLimit && (overview || (question && !TimedOut(*question))))
            timeOut();
    }
    emit countdownChanged();
}

void SessionController::timeOut()
{
    if (const TQ8ExamQuestion *question = CurrentQuestion())
        m_timedOut.insert(question->Id);
    // Action 0 stops a test when its overview time runs out. Action 2 moves to the next question,
    // or stops after the last one. Any other value only records the timeout.
    switch (m_services.settings.session.timeoutAction) {
    case 0:
        if (m_view == SessionView::TestOverview) {
            WriteLog(u"课堂互动完成"_s);
            stopNow(true);
        }
        break;
    case 2:
        if (m_view != SessionView::Question)
            break;
        // The check uses m_questionIndex, not the screen's last index.
        if (m_questionIndex < m_sheet.Questions.Count() - 1) {
            Next();
        } else {
            WriteLog(u"课堂互动完成并停止"_s);
            stopNow(true);
            // Appended after stopNow has rebuilt the start page text, so the note stays.
            m_startPageText += u"\r\n课堂互动已完成并停止"_s;
            emit changed();
        }
        break;
    default:
        break;
    }
}

// --- readings ----------------------------------------------------------------------------

void SessionController::OnReadData(QObject *device, const QString &podText, const QString &dataText)
{
    // A reading counts as from the receiver only when the emitting device is the session's
    // receiver.
    TQ8ReadData reading {
        .fromReceiver = device != nullptr && device == m_services.receiver, .podText = podText, .dataText = dataText};
    if (reading.fromReceiver)
        reading.retryByte = quint8(
            m_services.receiver->RawReport.size() > kRetryByte ? m_services.receiver->RawReport.at(kRetryByte) : 0);
    // A dropped reading posts nothing.
    if (!m_queue.push(std::move(reading)))
        return;
    // exchange lets only one drain event be pending from this path. The event handler clears the
    // flag before it drains.
    if (!m_drainPosted.exchange(true))
        QCoreApplication::postEvent(this, new SessionEvent(SessionEvent::ReadingQueued));
}

bool SessionController::event(QEvent *event)
{
    if (event->type() != SessionEvent::eventType())
        return QObject::event(event);
    // The flag is cleared before the take, so a push during processing posts a new event.
    m_drainPosted = false;
    // A bounded share per turn of the event loop, so that a flood keeps the window alive.
    process(m_queue.take(kMaxReadingsPerTurn));
    // Readings left over get a new event instead of a loop, so other events run in between.
    if (m_queue.size() > 0 && !m_drainPosted.exchange(true))
        QCoreApplication::postEvent(this, new SessionEvent(SessionEvent::ReadingQueued));
    return true;
}

void SessionController::ProcessQueuedReadings()
{
    // Drains everything at once, batch by batch, until the queue is empty.
    for (std::vector<TQ8ReadData> readings = m_queue.take(kMaxReadingsPerTurn); !readings.empty();
         readings = m_queue.take(kMaxReadingsPerTurn)) {
        process(readings);
    }
}

void SessionController::process(const std::vector<TQ8ReadData> &readings)
{
    for (const TQ8ReadData &reading : readings) {
        m_intake.Process(reading);
        ++m_readingsProcessed;
    }
    offerForBackgroundUpload();
    // studentsChanged is emitted once per batch, and only if processing set the flag.
    if (std::exchange(m_studentsChanged, false))
        emit studentsChanged();
}

// New answers of the running activity go up with the synchronisation's next round.
void SessionController::offerForBackgroundUpload()
{
    // Only a running, writable, open and modified activity is offered, and never as the final
    // upload that storeResults sends.
    if (m_services.uploads && m_runState != RunState::Stopped && !m_readOnly && !m_closed && m_activity->IsModified())
        m_services.uploads->UploadActivity(m_sheet, *m_activity, false);
}

void SessionController::countAnswer(int questionId)
{
    ++m_answersReceived;
    // Answers are counted both in total and per question id.
    ++m_questionAnswerCounts[questionId];
}

void SessionController::restoreShownAnswers()
{
    // A screen of several questions shows each pod's latest press only.
    RestoreShownAnswers(Class().Students, m_activity->Answers(), m_activity->Id,
                        m_groupMode ? nullptr : CurrentQuestion(), m_sheet.DefTimeLimit, m_intake.SecondsLog());
}

// --- devices -----------------------------------------------------------------------------

void SessionController::installHandlers()
{
    // Both devices report through the same OnReadData handler.
    for (TQ8DevIntf *device : {m_services.receiver, static_cast<TQ8DevIntf *>(m_services.network)}) {
        if (!device)
            continue;
        device->install(&TQ8DevIntf::OnReadData, this, &SessionController::OnReadData);
    }
    if (TQ8DevIntf *receiver = m_services.receiver) {
        receiver->install(&TQ8DevIntf::OnError, this, [this](QObject *, int, const QString &message) {
            // The error line stays until configureDevices finds the receiver active.
            m_deviceLine = u"Error: "_s + message + u" __"_s;
            emit changed();
        });
        receiver->install(&TQ8DevIntf::OnStateChange, this, [this](QObject *) { configureDevices(); });
        receiver->install(&TQ8DevIntf::OnRestore, this, [this](QObject *sender) {
            // Restores this controller fired itself are ignored.
            if (sender != this)
                configureDevices();
        });
    }
}

void SessionController::fireRestore()
{
    if (m_services.receiver)
        emit m_services.receiver->OnRestore(this);
}

void SessionController::configureDevices()
{
    // Handlers are installed again on every configuration.
    installHandlers();
    configureReceiver();
    configureNetwork();
    TQ8DevIntf *receiver = m_services.receiver;
    // An error line is kept while the receiver is inactive. Any other line is replaced by the
    // device name, or by the text for no device found.
    if (!m_deviceLine.startsWith(u"Error: "_s) || (receiver && receiver->IsActive()))
        m_deviceLine = receiver && receiver->IsActive() ? receiver->DeviceName : u"未找到设备"_s;
}

void SessionController::configureReceiver()
{
    TQ8DevIntf *receiver = m_services.receiver;
    if (!receiver)
        return;
    const TQ8C_Class &schoolClass = Class();
    // A channel number of 0 or less means no channel, which becomes an empty string.
    const QString channel = schoolClass.PodChannelNo > 0 ? QString::number(schoolClass.PodChannelNo) : QString();
    // The receiver is retuned only when the class sets a channel or an address and one of them
    // differs. The new values are also saved as the last ones used.
    if ((!channel.isEmpty() || !schoolClass.PodAdDress.isEmpty()) &&
        (channel != receiver->Channel || schoolClass.PodAdDress != receiver->Address)) {
        receiver->Channel = channel;
        receiver->Address = schoolClass.PodAdDress;
        m_services.settings.session.lastUsbParam1 = channel;
        m_services.settings.session.lastUsbParam2 = schoolClass.PodAdDress;
        m_services.settings.SaveSessionSettings();
        m_reopenReceiver = true;
    }
    if (receiver->SupportsCompoundChannel()) {
        const int mode = m_view == SessionView::StartPage ? 0 : 1;
        if (receiver->AnswerMode != mode) {
            receiver->AnswerMode = mode;
            m_reopenReceiver = true;
        }
    }
    // The reopen stays pending until the receiver is active, so a failed open is tried again on
    // the next configuration. With an empty channel the receiver is never opened.
    if (!m_reopenReceiver || receiver->Channel.isEmpty())
        return;
    try {
        // Open errors are logged and not thrown.
        receiver->Open({});
    } catch (const LecternError &error) {
        WriteLog(u"接收器配置出错："_s + error.text());
    }
    if (receiver->IsActive())
        m_reopenReceiver = false;
}

void SessionController::configureNetwork()
{
    TQ8UdpDev *network = m_services.network;
    if (!network || !m_services.settings.session.enableUdpServer)
        return;
    const int mode = m_view == SessionView::StartPage ? 0 : 1;
    const bool wasActive = network->IsActive();
    // An active service already set to this sheet, class and answer mode is left alone.
    if (wasActive && network->Sheet == &m_sheet && network->Class == &Class() && network->AnswerMode == mode)
        return;
    network->Sheet = &m_sheet;
    network->Class = &Class();
    network->Activity = m_activity;
    network->AnswerMode = mode;
    try {
        network->Open({});
    } catch (const LecternError &error) {
        WriteLog(u"开启UDP服务出错："_s + error.text());
    }
    if (!wasActive && network->IsActive()) {
        // Sending welcome would replace the state command, so the saved command is put back before
        // RefreshState.
        const QString stateCommand = network->StateMsg.cmd;
        network->SendCommand(u"welcome"_s, {}, {});
        network->StateMsg.cmd = stateCommand;
        network->RefreshState();
    }
}

int SessionController::assignDevActiveId()
{
    // Each call advances the saved id. Every student's position restarts at the screen's first
    // question, numbered from 1, or at 1.
    m_devActiveId = m_services.settings.AdvanceDevActiveId();
    for (TQ8CStudentInfo &student : Class().Students)
        student.QuestionPos = m_groupMode ? ScreenFirst() + 1 : 1;
    return m_devActiveId;
}

bool SessionController::questionSetupOf(QuestionSetup &setup)
{
    const int count = m_sheet.Questions.Count();
    // In group mode each question screen gets a new id every time its setup is sent.
    if (m_groupMode && m_view == SessionView::Question) {
        // Every screen is a small activity of its own: the pods start on its first question.
        assignDevActiveId();
        setup.number = m_devActiveId;
        setup.mode = QuestionSetup::kSeveralQuestions;
        if (m_sheet.HasMultiCharAnswers())
            setup.mode |= QuestionSetup::kSeveralLetters;
        setup.openCount = ScreenLast() - ScreenFirst() + 1;
        return true;
    }
    if (m_view == SessionView::TestOverview) {
        // The overview keeps its id once assigned, so going back to the overview reuses it.
        if (m_devActiveId == 0)
            assignDevActiveId();
        // Collecting a stored paper sends the paper number in place of the id.
        setup.number = m_collectPaperNo > 0 ? m_collectPaperNo : m_devActiveId;
        setup.mode = QuestionSetup::kSeveralQuestions;
        if (m_sheet.HasMultiCharAnswers())
            setup.mode |= QuestionSetup::kSeveralLetters;
        if (m_collectPaperNo > 0)
            setup.mode |= QuestionSetup::kCollectStored;
        setup.openCount = count;
        if (count > kMaxQuestionNumber) {
            WriteLog(u"试卷题目数 %1 超过接收器可接收的 %2 题，只开放前 %2 题"_s.arg(count).arg(kMaxQuestionNumber));
            setup.openCount = kMaxQuestionNumber;
        }
        return true;
    }
    if (m_view == SessionView::RollCall) {
        // Every key of every pod is reported, as for a question that takes several letters.
        setup.number = std::min(m_questionIndex + 1, kMaxQuestionNumber);
        setup.mode = QuestionSetup::kSeveralLetters;
        setup.openCount = 0;
        return true;
    }
    const TQ8ExamQuestion *question = CurrentQuestion();
    if (!question)
        return false;
    setup.number = m_questionIndex + 1;
    // Multiple-choice questions report several letters, and every other type uses mode 0.
    setup.mode = question->QuestionType == QuestionType::Multiple ? QuestionSetup::kSeveralLetters : 0;
    setup.openCount = 0;
    if (setup.number > kMaxQuestionNumber) {
        // The report's byte would wrap to another question's number: the pods answer the
        // setup of the question before instead, and the intake takes their letters for this one.
        WriteLog(u"题号 %1 超过接收器可接收的 %2 题，未发送题目设置"_s.arg(setup.number).arg(kMaxQuestionNumber));
        return false;
    }
    return true;
}

void SessionController::sendQuestionSetup()
{
    QuestionSetup setup;
    if (!questionSetupOf(setup))
        return;
    const QByteArray report = BuildQuestionSetupReport(setup);
    if (TQ8DevIntf *receiver = m_services.receiver; receiver && receiver->IsActive()) {
        // Test overviews and group screens apply the receiver's settings before the report is
        // written.
        if (m_view == SessionView::TestOverview || m_groupMode)
            receiver->ApplySettings();
        // A short write shows an error, but the report still goes to the network service.
        if (receiver->Write(report) != report.size())
            m_services.dialogs.showMessage(
                kTitle,
                u"发送题目设置指令失败，可能导致无法正确收到回复，请切换题目重试。错误信息: "_s + receiver->LastMessage,
                Dialogs::Icon::Error);
    }
    // The terminals have nothing to answer in roll call: their logon is their sign of life.
    if (m_services.network && m_services.network->IsActive() && m_view != SessionView::RollCall)
        m_services.network->Write(report);
}

void SessionController::postToMainWindow(bool started)
{
    if (!m_services.mainWindow)
        return;
    // Both events carry the same started flag.
    QCoreApplication::postEvent(m_services.mainWindow, new SessionEvent(SessionEvent::ActivityRunning, started));
    QCoreApplication::postEvent(m_services.mainWindow, new SessionEvent(SessionEvent::ActivityStarted, started));
}

// --- closing -----------------------------------------------------------------------------

void SessionController::saveResults(const QString &failurePrefix)
{
    // A read-only session never saves.
    if (m_readOnly)
        return;
    try {
        storeResults();
    } catch (const LecternError &error) {
        // A failed save is only logged, with the caller's prefix.
        WriteLog(failurePrefix + error.text());
    }
}

void SessionController::storeResults()
{
    // When the uploads service exists, it takes precedence over the results store, and this upload
    // is sent as final.
    if (m_services.uploads)
        m_services.uploads->UploadActivity(m_sheet, *m_activity, true);
    else
        m_services.results.Save(*m_activity);
}

bool SessionController::activityComplete() const
{
    // Only interactive and test activities can count as complete.
    if (m_activity->TypeName != TQ8ExamActivity::kInteractiveType && m_activity->TypeName != TQ8ExamActivity::kTestType)
        return false;
    const int students = Class().Students.Count();
    const int questions = m_sheet.Questions.Count();
    int answeredQuestions = 0;
    for (const TQ8ExamQuestion &question : m_sheet.Questions) {
        const int answered = m_activity->Answers().QuestionAnsweredCount(m_activity->Id, question.Id);
        // A question counts when at least kCompleteStudentShare of the class answered it. The
        // activity is complete when at least kCompleteQuestionShare of its questions count.
        if (students > 0 && answered >= students * kCompleteStudentShare)
            ++answeredQuestions;
    }
    return questions > 0 && answeredQuestions >= questions * kCompleteQuestionShare;
}

void SessionController::finishActivity()
{
    m_activity->ExamStatus = 1;
    m_activity->SetModified(true);
}

bool SessionController::RequestClose()
{
    if (m_closed)
        return true;
    if (m_runState != RunState::Stopped && !Stop())
        return false;
    // Stop can return true after only asking to close, so the state is checked again.
    if (m_runState != RunState::Stopped)
        return false;
    if (!m_readOnly) {
        Dialogs &dialogs = m_services.dialogs;
        // For an unfinished activity with answers: if it is complete, declining cancels the close.
        // If it is not complete, the teacher's reply decides only whether it is marked finished,
        // and the close goes on either way.
        if (m_activity->Answers().Count() > 0 && m_activity->ExamStatus != 1) {
            if (activityComplete()) {
                if (!dialogs.confirm(kTitle, u"确定要结束本次答题活动回到主界面吗？"_s))
                    return false;
                finishActivity();
            } else if (dialogs.confirm(kTitle, u"本次答题活动已经结束了吗？"_s)) {
                finishActivity();
            }
        } else if (!dialogs.confirm(kTitle, u"确定要退出答题系统回到主界面吗？"_s)) {
            return false;
        }
    }
    try {
        // Unlike stopNow, a save failure here shows the error and cancels the close.
        if (!m_readOnly)
            storeResults();
    } catch (const LecternError &error) {
        WriteLog(u"退出互动时提交答题数据出错："_s + error.text());
        m_services.dialogs.showMessage(kTitle, error.text(), Dialogs::Icon::Error);
        return false;
    }
    m_sheet.Questions.SetCurrent(nullptr);
    m_sheet.QuesTypeOverride = u"-1"_s;
    m_sheet.PageNo.clear();
    if (TQ8DevIntf *receiver = m_services.receiver) {
        receiver->uninstall(&TQ8DevIntf::OnRestore);
        receiver->uninstall(&TQ8DevIntf::OnReadData);
        emit receiver->OnReleased(this);
    }
    if (TQ8UdpDev *network = m_services.network) {
        network->uninstall(&TQ8DevIntf::OnReadData);
        try {
            if (network->IsActive())
                network->SendCommand(u"close"_s, {}, {});
            network->Close({});
        } catch (const LecternError &error) {
            WriteLog(u"关闭UDP服务出错："_s + error.text());
        }
        // The service no longer holds this session's sheet, class or activity.
        network->Sheet = nullptr;
        network->Class = nullptr;
        network->Activity = nullptr;
    }
    m_services.activityRunning.set(false);
    m_timer.stop();
    // Later calls to RequestClose return at once, and the destructor skips clearing the running
    // flag.
    m_closed = true;
    return true;
}
