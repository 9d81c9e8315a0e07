#pragma once

#include "session/activity_running_flag.h"
#include "session/answer_intake.h"
#include "session/pod_pairing.h"
#include "session/reading_queue.h"
#include "session/roll_call.h"
#include "session/session_state.h"
#include "session/start_page_text.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class ActivityUploads;
class Clock;
class Dialogs;
class LocalSettings;
class ResultsStore;
class SelectionMenu;
class TQ8C_Class;
class TQ8DevIntf;
class TQ8ExamActivity;
class TQ8ExamQuestion;
class TQ8ExamSheet;
class TQ8UdpDev;
struct QuestionSetup;

// What a session is run with. Everything is owned by the caller and outlives the session.
struct SessionServices
{
    LocalSettings &settings;
    const Clock &clock;
    Dialogs &dialogs;
    ActivityRunningFlag &activityRunning;
    ResultsStore &results;
    // The synchronisation, when the program has one: it saves the running activity in the
    // background and takes the final save in place of results, keeping a backup on failure.
    ActivityUploads *uploads = nullptr;
    TQ8DevIntf *receiver = nullptr; // the USB receiver, when the program has one
    TQ8UdpDev *network = nullptr;   // the terminal service, when the program has one
    QObject *mainWindow = nullptr;  // receives the start and stop messages
    SelectionMenu *menu = nullptr;  // the start question and the paper number are picked here
    PodPairing *pairing = nullptr;  // the pairing settings, when the program has them
    bool online = false;            // for the log only: where the results go is ResultsStore's
};

// The class session: runs an activity of a class with a sheet, one question per screen or
// every question at once, keeps time on the injected clock, configures the receiver and the
// terminal service, takes every reading through its queue into the answer intake and keeps
// the activity's records until they are saved. The window shows what it reports and maps
// the teacher's actions to it. User-interface thread only, except OnReadData.
class SessionController : public QObject, private RemoteKeyTarget
{
    Q_OBJECT

public:
    static constexpr int kTimerIntervalMs = 200;
    static constexpr int kMaxReadingsPerTurn = 500;
    static constexpr int kNetworkSettleMs = 500;
    static constexpr int kMaxQuestionNumber = 255; // what the question setup report can carry
    // More questions per screen than this may not fit: the teacher is asked first.
    static constexpr int kManyQuestionsPerScreen = 10;
    // Finishing at close needs no extra question when this share of the questions has
    // answers from this share of the students.
    static constexpr double kCompleteQuestionShare = 0.2;
    static constexpr double kCompleteStudentShare = 0.2;

    // A new activity of the class with the sheet is added to the sheet's activities; a
    // continued one (of the same sheet) keeps its answers and its copy of the class, and is
    // read-only once finished or when readOnly is asked for.
    SessionController(const SessionServices &services, TQ8ExamSheet &sheet, const TQ8C_Class &schoolClass, RunKind kind,
                      TQ8ExamActivity *continued = nullptr, bool readOnly = false, QObject *parent = nullptr);
    ~SessionController() override;

    // Commands of the window.
    void Start();
    void Pause();
    // False when the teacher kept the activity running.
    bool Stop();
    void Next();
    void Previous();
    void GoTo(int questionIndex);
    // Test kind: the teacher picks the paper number whose answers the pods stored; the
    // session stops and waits on the start page for the collection.
    void CollectPaperNumber();
    void SetAnswerShown(bool shown);
    // The teacher's answer button: shows the key of a choice question with the results
    // (closing the question for answers, after asking, while its time runs), or hides both.
    // In roll call it stops the roll call.
    void ToggleAnswer();
    // The statistics button: on the start page it starts a roll call, elsewhere it shows or
    // hides the results (hiding the answer with them).
    void ToggleResults();
    // Roll call: only while nothing runs; Stop leaves it.
    void EnterRollCall();
    // A roll call of the class on its own (the session's sheet is an empty one): it starts
    // at the next tick, and the window closes after its stop.
    void StartStandaloneRollCall();
    // Several questions per screen, for a one-question-per-screen run: asks the teacher how
    // many; 0 or 1 is one question per screen again. The pods step through the screen.
    void ChooseQuestionsPerScreen();
    void SetQuestionsPerScreen(int count);
    // Asks what closing asks and releases the devices; false keeps the window open.
    bool RequestClose();
    // Only time in the session window counts, and only then readings are taken.
    void SetWindowActive(bool active);
    // The timer's work, every kTimerIntervalMs; public so that tests drive it.
    void TimerTick();
    // The teacher releases the student's terminal: another tablet may log on as the student.
    void ReleaseTerminal(int studentId);

    // Device handler: any thread. Queues the reading and asks for it to be processed.
    void OnReadData(QObject *device, const QString &podText, const QString &dataText);
    // Processes every reading queued so far (the queued request does it too).
    void ProcessQueuedReadings();
    quint64 ReadingsProcessed() const { return m_readingsProcessed; }
    quint64 ReadingsDropped() const { return m_queue.dropped(); }
    // Readings wait for a later batch.
    bool ReadingsQueued() const { return m_queue.size() > 0; }

    RunKind Kind() const { return m_groupMode ? RunKind::MultiPerScreen : m_kind; }
    SessionView View() const { return m_view; }
    RunState State() const { return m_runState; }
    PendingAction Pending() const { return m_pending; }
    int QuestionIndex() const { return m_questionIndex; }
    int Elapsed() const { return m_elapsed; }
    int QuestionLimit() const { return m_questionLimit; }
    bool ReadOnly() const { return m_readOnly; }
    int AnswersReceived() const { return m_answersReceived; }
    bool GroupMode() const { return m_groupMode; }
    // The positions of the questions on screen: the question's, or a group's first and last.
    int ScreenFirst() const { return m_questionIndex; }
    int ScreenLast() const;
    int DevActiveID() const { return m_devActiveId; }
    bool AnswerShown() const { return m_answerShown; }
    // The result panel (the distribution chart) is on screen.
    bool ResultsShown() const { return m_resultsShown; }
    bool SortedByErrorRate() const { return m_sortedByErrorRate; }
    const RollCall &RollCallState() const { return m_rollCall; }
    bool ExitAfterStop() const { return m_exitAfterStop; }
    bool WindowActive() const { return m_windowActive; }
    int CollectPaperNo() const { return m_collectPaperNo; }
    bool TimedOut(const TQ8ExamQuestion &question) const;
    // Accepted answers to the question since the session began.
    int QuestionAnswerCount(int questionId) const { return m_questionAnswerCounts.value(questionId); }
    QString StartPageText() const { return m_startPageText; }
    // What the start page and the welcome screen show.
    StartPageFacts StartFacts() const;
    // The window's status line: which question of how many, or in the test overview how
    // many students are done, in roll call how many are online.
    QString StatusLine() const;
    // Students who answered the question on screen, and who have shown a sign of life.
    int AnsweredCount() const;
    int PresentCount() const;
    QString DeviceLine() const { return m_deviceLine; }
    QString DuplicateReceiverWarning() const { return m_intake.DuplicateReceiverWarning(); }

    TQ8ExamSheet &Sheet() const { return m_sheet; }
    TQ8ExamActivity &Activity() const { return *m_activity; }
    TQ8C_Class &Class() const;
    TQ8ExamQuestion *CurrentQuestion() const;
    // What the acceptance rules see now.
    AcceptanceState Acceptance() const;
    SessionServices &Services() { return m_services; }

    bool PairingAvailable() const { return m_services.pairing; }
    // Opens the pairing settings over the session's class and receiver; afterwards the session
    // takes the receiver back and configures the devices again. Answers the background
    // picture chosen there, or nothing.
    QString OpenPairing(PodPairing::Page page, int studentId);
    // Asks whether the student's pod is to be paired again, and when so opens the pairing
    // settings for the student. Answers the background picture chosen there, or nothing.
    QString RepairPod(const TQ8CStudentInfo &student);

signals:
    // State, question or counts changed: redraw.
    void changed();
    // Readings changed students: once for a batch taken from the queue.
    void studentsChanged();
    void countdownChanged();
    // The session is done: the window closes.
    void closeRequested();
    // Remote keys the window maps itself (Up, Down, Enter, Menu, LockPods).
    void remoteKey(RemoteKey key);

protected:
    bool event(QEvent *event) override;

private:
    friend class AnswerIntake;

    void OnRemoteKey(RemoteKey key) override;
    void createActivity(const TQ8C_Class &schoolClass);
    void goToStartPage();
    std::optional<int> startQuestion();
    void showQuestion();
    void openOverview();
    void countSecond();
    void timeOut();
    void stopNow(bool tellTerminals);
    void finishActivity();
    void saveResults(const QString &failurePrefix);
    void storeResults();
    void offerForBackgroundUpload();
    void configureDevices();
    void installHandlers();
    void configureReceiver();
    void configureNetwork();
    void sendQuestionSetup();
    bool questionSetupOf(QuestionSetup &setup);
    int assignDevActiveId();
    void restoreShownAnswers();
    // The time limit of the questions on screen.
    int screenLimit() const;
    void restartTime();
    void fireRestore();
    void postToMainWindow(bool started);
    bool activityComplete() const;
    void countAnswer(int questionId);
    void process(const std::vector<TQ8ReadData> &readings);

    SessionServices m_services;
    TQ8ExamSheet &m_sheet;
    TQ8ExamActivity *m_activity = nullptr; // in the sheet's activities
    const RunKind m_kind;
    SessionView m_view = SessionView::StartPage;
    RunState m_runState = RunState::Stopped;
    PendingAction m_pending = PendingAction::PreRun;
    int m_questionIndex = 0;
    int m_elapsed = 0;
    int m_questionLimit = SessionLimits::kNoLimit;
    bool m_readOnly = false;
    int m_answersReceived = 0;
    bool m_groupMode = false;
    int m_devActiveId = 0;
    int m_collectPaperNo = 0;
    bool m_answerShown = false;
    bool m_resultsShown = false;
    bool m_sortedByErrorRate = false;
    bool m_exitAfterStop = false;
    bool m_windowActive = true;
    bool m_reopenReceiver = false;
    bool m_closed = false;
    QDateTime m_secondDue; // when the next second of the question counts
    QSet<int> m_timedOut;  // question ids
    QHash<int, int> m_questionAnswerCounts;
    QString m_startPageText;
    QString m_deviceLine;
    RollCall m_rollCall;
    AnswerIntake m_intake {*this, *this};
    ReadingQueue m_queue;
    std::atomic<bool> m_drainPosted = false;
    quint64 m_readingsProcessed = 0;
    bool m_studentsChanged = false; // by the batch being processed
    QTimer m_timer;
    std::unique_ptr<TQ8OnDataThread> m_watchdog; // last: stopped before the queue goes
};
