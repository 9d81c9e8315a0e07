// A running session's intake under a class's burst of readings: 2000 readings (1000 pod
// presses of 200 pods, 1000 tablet answers named by student id) handed to the session from a
// device thread as fast as it can, then processed on the session's thread as the event loop
// lets it. Printed: the time from the last reading handed over to every reading recorded,
// the whole burst, and the cost per reading; then the same burst with the session window
// open (offscreen, 1024×768, the distribution chart shown; shown as the burst begins, so that
// its first paint counts in the burst, or with --window-on-screen shown and painted before
// the burst, as in a lesson) and the time until the window has painted its counts and chart
// with every answer; beside them the bare loopback echo of the same number of datagrams (raw
// sockets, blocking calls, no event loop), the physical reference, and the window's time as a
// multiple of it.
// Each figure is the median of several rounds.
//
//   session_bench [--rounds 5] [--pictures <folder>] [--window-on-screen]
#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/local_settings.h"
#include "core/server_clock.h"
#include "core/unattended_dialogs.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "model/student_info.h"
#include "session/results_store.h"
#include "session/session_controller.h"
#include "session/ui/answer_chart_widget.h"
#include "session/ui/q8c_run_window.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPods = 200;
constexpr int kPressesPerPod = 5;
constexpr int kTablets = 1000;
constexpr int kReadings = kPods * kPressesPerPod + kTablets;
constexpr int kFirstTabletId = 100000;
constexpr int kEchoBufferBytes = 8 * 1024 * 1024;
constexpr int kOnScreenMs = 100;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A clock the bench moves past the question's first second.
class SteppedClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now = QDateTime::currentDateTime();
};

class NoResults final : public ResultsStore
{
public:
    void Save(TQ8ExamActivity &) override { }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Watches the session window until it has painted the whole class as answered: the count
// label with every answer and the chart with the key's bar counting every student.
class PaintedFinal final : public QObject
{
public:
    explicit PaintedFinal(const TfrmQ8CRun &window)
        : m_answerCount(window.findChild<QLabel *>(u"answerCount"_s)), m_chart(window.Chart())
    {
        m_answerCount->installEventFilter(this);
        m_chart->viewport()->installEventFilter(this);
    }

    bool done() const { return m_countPainted && m_chartPainted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (watched == m_answerCount && m_answerCount->text() == u"已答 %1 / %1 人"_s.arg(kPods + kTablets))
            m_countPainted = true;
        if (watched == m_chart->viewport() && m_chart->barLabels().contains(u"C\n(%1人)"_s.arg(kPods + kTablets)))
            m_chartPainted = true;
        return false;
    }

private:
    QLabel *m_answerCount;
    AnswerChartWidget *m_chart;
    bool m_countPainted = false;
    bool m_chartPainted = false;
};

struct BurstFigures
{
    double afterLastMs = 0; // from the last reading handed over to all recorded
    double wholeMs = 0;     // from the first reading handed over to all recorded
    double shownMs = 0;     // from the last reading handed over to the window painted with all
};

// What the window has painted so far, as the screen shows it.
void savePainted(const QWidget &window, const QString &path)
{
    window.screen()->grabWindow(window.winId()).save(path);
}

enum class Window {
    None,
    OnScreen,     // shown and painted before the burst, as a lesson's window is
    ShownAtBurst, // shown as the burst begins: its first paint counts in the burst
};

// Lets the window be shown and painted.
void showFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// mode: whether and how the session runs in its window, which shows the distribution chart.
// pictures: a folder for what the window has painted after each turn of the burst.
BurstFigures sessionBurst(Window mode, const QString &pictures = {})
{
    QTemporaryDir folder;
    LocalSettings settings(folder.filePath(u"lectern.ini"_s));
    SteppedClock clock;
    UnattendedDialogs dialogs;
    ActivityRunningFlag running;
    NoResults results;
    TQ8ExamSheet sheet;
    TQ8ExamQuestion *question = sheet.Questions.Add();
    question->Id = 1;
    question->Qno = 1;
    question->QuestionType = QuestionType::Single;
    question->Answer = u"C"_s;
    question->TimeLimit = 600;
    TQ8C_Class schoolClass;
    for (int n = 1; n <= kPods + kTablets; ++n) {
        TQ8CStudentInfo *student = schoolClass.Students.Add();
        student->Id = n <= kPods ? n : kFirstTabletId + n;
        student->PodNo = n <= kPods ? n : 0;
    }
    auto controller = std::make_unique<SessionController>(
        SessionServices {
            .settings = settings, .clock = clock, .dialogs = dialogs, .activityRunning = running, .results = results},
        sheet, schoolClass, RunKind::Interactive);
    SessionController &session = *controller;
    session.TimerTick();
    std::unique_ptr<TfrmQ8CRun> window;
    std::unique_ptr<PaintedFinal> shown;
    if (mode != Window::None) {
        window = std::make_unique<TfrmQ8CRun>(std::move(controller));
        window->setWindowState(Qt::WindowNoState);
        window->resize(1024, 768);
        window->show();
        shown = std::make_unique<PaintedFinal>(*window);
    }
    session.Start();
    clock.advance(1);
    session.TimerTick();
    if (window)
        window->actShowChart->trigger();
    if (mode == Window::OnScreen)
        showFor(kOnScreenMs);

    QElapsedTimer timer;
    std::atomic<qint64> lastHandedNs = 0;
    timer.start();
    std::thread device([&] {
        for (int round = 0; round < kPressesPerPod; ++round)
            for (int pod = 1; pod <= kPods; ++pod)
                session.OnReadData(nullptr, QString::number(pod), u"C"_s);
        for (int n = kPods + 1; n <= kPods + kTablets; ++n)
            session.OnReadData(nullptr, u"id:"_s + QString::number(kFirstTabletId + n), u"[qid=1][qno=1]C"_s);
        lastHandedNs = timer.nsecsElapsed();
    });
    QEventLoop loop;
    QTimer poll;
    qint64 doneNs = 0;
    qint64 shownNs = 0;
    quint64 pictured = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!pictures.isEmpty() && window && session.ReadingsProcessed() != pictured) {
            pictured = session.ReadingsProcessed();
            savePainted(*window, u"%1/burst-%2.png"_s.arg(pictures).arg(pictured, 4, 10, QChar(u'0')));
        }
        if (!doneNs && session.ReadingsProcessed() >= quint64(kReadings))
            doneNs = timer.nsecsElapsed();
        if (doneNs && shown && !shownNs && shown->done())
            shownNs = timer.nsecsElapsed();
        if (doneNs && (!shown || shownNs))
            loop.quit();
    });
    poll.start(0);
    loop.exec();
    device.join();
    if (!pictures.isEmpty() && window)
        savePainted(*window, pictures + u"/burst-shown.png"_s);
    return {double(doneNs - lastHandedNs) / 1e6, double(doneNs) / 1e6, double(shownNs - lastHandedNs) / 1e6};
}

int loopbackSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int buffer = kEchoBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    return fd;
}

// The same number of answer-sized datagrams sent at once to an echo thread and all received
// back; -1 when some were lost.
double bareEchoBurst()
{
    const int server = loopbackSocket();
    const int client = loopbackSocket();
    sockaddr_in serverAddress {};
    socklen_t length = sizeof serverAddress;
    ::getsockname(server, reinterpret_cast<sockaddr *>(&serverAddress), &length);
    std::thread echo([server] {
        char buffer[2048];
        for (int n = 0; n < kReadings; ++n) {
            sockaddr_in peer {};
            socklen_t peerLength = sizeof peer;
            const ssize_t got =
                ::recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&peer), &peerLength);
            if (got <= 0)
                return;
            ::sendto(server, buffer, size_t(got), 0, reinterpret_cast<sockaddr *>(&peer), peerLength);
        }
    });
    const QByteArray datagram(300, 'x'); // about a terminal's answer message
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < kReadings; ++n)
        ::sendto(client, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&serverAddress),
                 sizeof serverAddress);
    const timeval wait {2, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char buffer[2048];
    int received = 0;
    while (received<kReadings && ::recv(client, buffer, sizeof buffer, 0)> 0)
        ++received;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    ::shutdown(server, SHUT_RDWR);
    echo.join();
    ::close(server);
    ::close(client);
    return received == kReadings ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A running session's intake of a burst of readings."_s);
    parser.addHelpOption();
    const QCommandLineOption roundsOption(u"rounds"_s, u"Rounds per figure (5)."_s, u"n"_s, u"5"_s);
    const QCommandLineOption picturesOption(
        u"pictures"_s, u"Only write what the window has painted after each turn of a burst to the folder."_s,
        u"folder"_s);
    const QCommandLineOption onScreenOption(u"window-on-screen"_s,
                                            u"Show and paint the window before the burst, as a lesson's window is."_s);
    parser.addOptions({roundsOption, picturesOption, onScreenOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const Window windowMode = parser.isSet(onScreenOption) ? Window::OnScreen : Window::ShownAtBurst;

    const SystemClock systemClock;
    ServerClock serverClock(systemClock);
    DiagnosticLog log({}, serverClock); // the intake's log lines cost their formatting, not a disk
    const ProcessLog::Scope processLog(log);
    if (parser.isSet(picturesOption)) {
        sessionBurst(windowMode, parser.value(picturesOption));
        return 0;
    }

    std::vector<double> afterLast;
    std::vector<double> whole;
    std::vector<double> windowAfterLast;
    std::vector<double> windowWhole;
    std::vector<double> windowShown;
    std::vector<double> echo;
    for (int round = 0; round < rounds; ++round) {
        const BurstFigures figures = sessionBurst(Window::None);
        afterLast.push_back(figures.afterLastMs);
        whole.push_back(figures.wholeMs);
        const BurstFigures shown = sessionBurst(windowMode);
        windowAfterLast.push_back(shown.afterLastMs);
        windowWhole.push_back(shown.wholeMs);
        windowShown.push_back(shown.shownMs);
        echo.push_back(bareEchoBurst());
    }
    const double echoMs = median(echo);
    out() << u"%1 readings (%2 pod presses, %3 tablet answers), median of %4 rounds\n"_s.arg(kReadings)
                 .arg(kPods * kPressesPerPod)
                 .arg(kTablets)
                 .arg(rounds);
    out() << u"  last reading to all recorded: %1 ms\n"_s.arg(median(afterLast), 0, 'f', 1);
    out() << u"  whole burst:                  %1 ms, %2 µs per reading\n"_s.arg(median(whole), 0, 'f', 1)
                 .arg(median(whole) * 1000 / kReadings, 0, 'f', 1);
    out() << (windowMode == Window::OnScreen ? u"  the window on screen before the burst:\n"_s
                                             : u"  the window shown as the burst begins:\n"_s);
    out() << u"  in the window, last reading to all recorded: %1 ms, whole burst %2 ms\n"_s
                 .arg(median(windowAfterLast), 0, 'f', 1)
                 .arg(median(windowWhole), 0, 'f', 1);
    out() << u"  in the window, last reading to counts and chart shown: %1 ms (%2× the echo)\n"_s
                 .arg(median(windowShown), 0, 'f', 1)
                 .arg(echoMs > 0 ? median(windowShown) / echoMs : 0, 0, 'f', 1);
    out() << u"  bare loopback echo:           %1 ms (%2× of it)\n"_s.arg(echoMs, 0, 'f', 1)
                 .arg(echoMs > 0 ? median(whole) / echoMs : 0, 0, 'f', 1);
    return 0;
}
