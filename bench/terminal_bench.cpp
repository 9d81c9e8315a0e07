// The terminal service under a class's burst of answers: every simulated tablet answers at
// once, and the time runs until every reply is back at its tablet and every reading has
// reached the session, while a 1 ms timer on the service's event loop records its longest
// stall. Two references carry the same burst of datagrams through an echo on loopback: a Qt
// socket for each tablet on an event loop (what the simulated tablets cost when each has a
// socket notifier of its own, as they once had), and raw sockets with blocking calls on
// both sides and no event loop (the physical limit). Each figure is
// the median of several rounds. Then a picture broadcast's pace against its configured pacing.
//
//   terminal_bench [--sizes 75,500,2000] [--rounds 5] [--picture-kib 1000] [--rcvbuf-kib 4096]
#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/local_settings.h"
#include "core/server_clock.h"
#include "devices/message/picture_stream.h"
#include "devices/terminal/udp_dev.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/signed_in_teacher.h"
#include "model/student_info.h"
#include "terminal_fleet.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QSet>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kTimeoutMs = 30000;
constexpr int kRetryTickMs = 20;
const QString kBroadcastAddress = u"127.0.0.2"_s;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

quint16 freeServicePorts()
{
    for (;;) {
        QUdpSocket udp;
        QTcpServer tcp;
        if (udp.bind(QHostAddress::AnyIPv4, 0) && udp.localPort() < 0xFFFF
            && tcp.listen(QHostAddress::AnyIPv4, udp.localPort() + 1))
            return udp.localPort();
    }
}

// The event loop of one measured run on the current thread. It sleeps between events instead
// of spinning, so that the measuring leaves both cores to the threads it measures: done() is
// looked at after each event that may end the run (check) and once a millisecond meanwhile.
class MeasuredRun
{
public:
    // Runs start, then the event loop until done() holds; answers the milliseconds taken from
    // before start, or -1 on timeout.
    double run(std::function<bool()> done, const std::function<void()> &start)
    {
        m_done = std::move(done);
        QElapsedTimer timer;
        timer.start();
        start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &m_loop, [&] {
            if (m_done() || timer.elapsed() > kTimeoutMs)
                m_loop.quit();
        });
        tick.start(kCheckMs);
        if (!m_done())
            m_loop.exec();
        const double ms = m_done() ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
        m_done = {};
        return ms;
    }
    // On the run's thread, after a change that done() looks at.
    void check()
    {
        if (m_done && m_done())
            m_loop.quit();
    }

private:
    static constexpr int kCheckMs = 1;
    QEventLoop m_loop;
    std::function<bool()> m_done;
};

// The receive buffer of every UDP socket of this process bound to the port, so that the echo
// reference gets the buffer the service asks for, and a run can try others; 0 leaves it alone.
void setReceiveBuffer(quint16 port, int bytes)
{
    if (bytes <= 0)
        return;
    for (const QString &entry : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System)) {
        const int fd = entry.toInt();
        int type = 0;
        socklen_t typeLength = sizeof type;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_DGRAM
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0
            && address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
}

int g_receiveBufferBytes = 0;
// The settings and the teacher of this benchmark's process, as main.cpp makes them for the program.
SessionSettings g_settings;
const SignedInTeacher g_teacher;

struct ServiceSetup
{
    TQ8C_Class schoolClass;
    TQ8ExamSheet sheet;
    TQ8ExamActivity activity;
    TQ8UdpDev device{g_settings, g_teacher};
    quint16 port = freeServicePorts();

    explicit ServiceSetup(int students)
    {
        schoolClass.Id = 12;
        for (int n = 1; n <= students; ++n) {
            TQ8CStudentInfo *student = schoolClass.Students.Add();
            student->Id = 100000 + n;
            student->StudentNo = QString::number(100000 + n);
            student->PodNo = n;
        }
        TQ8ExamQuestion *question = sheet.Questions.Add();
        question->Id = 51;
        question->Qno = 1;
        sheet.Questions.SetCurrent(question);
        device.Channel = QString::number(port);
        device.Sheet = &sheet;
        device.Class = &schoolClass;
        device.Activity = &activity;
        device.Open({});
        setReceiveBuffer(port, g_receiveBufferBytes);
    }
};

// The fleet on a thread of its own, as the tablets are apart from the teacher's computer.
class FleetThread
{
public:
    // onDone runs on the fleet's thread once every terminal is done.
    FleetThread(FleetOptions options, std::function<void()> onDone) : m_fleet(new TerminalFleet(std::move(options)))
    {
        m_fleet->moveToThread(&m_thread);
        m_fleet->OnDone = [this, onDone = std::move(onDone)] {
            m_done = true;
            onDone();
        };
        m_thread.start();
        call([this] { m_fleet->Start(); });
    }
    ~FleetThread()
    {
        call([this] { delete m_fleet; });
        m_thread.quit();
        m_thread.wait();
    }
    bool settled(int terminals)
    {
        bool settled = false;
        call([&] { settled = m_fleet->LoggedOn() == terminals && m_fleet->Idle(); });
        return settled;
    }
    void answerNow()
    {
        TerminalFleet *fleet = m_fleet;
        QMetaObject::invokeMethod(fleet, [fleet] { fleet->AnswerNow(u"51"_s, u"1"_s); }, Qt::QueuedConnection);
    }
    bool done() const { return m_done; }

private:
    template <typename F>
    void call(F f)
    {
        QMetaObject::invokeMethod(m_fleet, f, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    TerminalFleet *m_fleet;
    std::atomic<bool> m_done = false;
};

// The longest lateness of a 1 ms timer on the current thread's event loop while it runs:
// how long the loop could not paint or fire the session's timers.
class StallMeter
{
public:
    StallMeter()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs - kTickNs);
            m_lastNs = now;
        });
        m_clock.start();
        m_lastNs = 0;
        m_tick.start(1);
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }

private:
    static constexpr qint64 kTickNs = 1000000;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

struct BurstResult
{
    double ms = -1;      // -1: timed out
    double stallMs = 0;  // the event loop's longest stall during the burst
    int readings = 0;    // readings that reached the session, retries included
};

// Every terminal answers at once: the time until every reply is back and every student's
// reading has reached the session.
BurstResult serviceBurst(int terminals)
{
    ServiceSetup service(terminals);
    QSet<QString> answered;
    BurstResult result;
    QObject receiver;
    MeasuredRun run;
    service.device.install(&TQ8DevIntf::OnReadData, &receiver,
                           [&](QObject *, const QString &pod, const QString &data) {
                               if (data.isEmpty())
                                   return;
                               answered.insert(pod);
                               ++result.readings;
                               run.check();
                           });
    FleetOptions options;
    options.port = service.port;
    options.broadcastAddress = QHostAddress(kBroadcastAddress);
    options.classId = u"12"_s;
    options.teacherId = service.device.TeacherId;
    for (int n = 1; n <= terminals; ++n)
        options.students << QString::number(100000 + n);
    FleetThread fleet(options, [&] { QMetaObject::invokeMethod(&receiver, [&] { run.check(); }); });
    if (run.run([&] { return fleet.settled(terminals); }, [] {}) < 0)
        return result;
    const StallMeter stalls;
    result.ms = run.run([&] { return fleet.done() && answered.size() == terminals; }, [&] { fleet.answerNow(); });
    result.stallMs = stalls.longestMs();
    return result;
}

// A socket descriptor closed with its owner.
class SocketFd
{
public:
    explicit SocketFd(int fd) : m_fd(fd) {}
    SocketFd(SocketFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    SocketFd(const SocketFd &) = delete;
    SocketFd &operator=(const SocketFd &) = delete;
    SocketFd &operator=(SocketFd &&) = delete;
    ~SocketFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A UDP socket bound to an ephemeral loopback port; invalid when that fails.
SocketFd loopbackSocket()
{
    SocketFd socket(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket.get() >= 0 && ::bind(socket.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return SocketFd(-1);
    return socket;
}

// The physical reference's server side: one thread echoing every datagram to its sender
// with blocking calls, its socket given the same receive buffer as the service's.
class RawEcho
{
public:
    RawEcho() : m_socket(loopbackSocket())
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (m_socket.get() < 0 || ::getsockname(m_socket.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_address = address;
        setReceiveBuffer(port(), g_receiveBufferBytes);
        m_thread = std::thread([fd = m_socket.get()] {
            QByteArray buffer(65536, '\0');
            for (;;) {
                sockaddr_in peer{};
                socklen_t peerLength = sizeof peer;
                const ssize_t n = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), 0,
                                             reinterpret_cast<sockaddr *>(&peer), &peerLength);
                if (n <= 0 || (n == 4 && buffer.startsWith("stop")))
                    return;
                ::sendto(fd, buffer.constData(), size_t(n), 0, reinterpret_cast<sockaddr *>(&peer), peerLength);
            }
        });
    }
    ~RawEcho()
    {
        if (!m_thread.joinable())
            return;
        const SocketFd stopper = loopbackSocket();
        ::sendto(stopper.get(), "stop", 4, 0, address(), sizeof m_address);
        m_thread.join();
    }
    RawEcho(const RawEcho &) = delete;
    RawEcho &operator=(const RawEcho &) = delete;

    bool running() const { return m_thread.joinable(); }
    quint16 port() const { return ntohs(m_address.sin_port); }
    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(&m_address); }

private:
    SocketFd m_socket;
    sockaddr_in m_address{};
    std::thread m_thread;
};

// The cost of a socket notifier per tablet: the same number of datagrams of the same size,
// each from a Qt socket of its own on this thread's event loop, through the raw echo: milliseconds until every echo
// is back, a datagram without echo being sent again after the terminals' retry time; -1 on
// timeout.
double qtEchoBurst(int terminals, const QByteArray &datagram, int retryMs)
{
    const RawEcho echo;
    if (!echo.running())
        return -1;
    const QHostAddress echoHost(QHostAddress::LocalHost);
    struct Client
    {
        QUdpSocket socket;
        QElapsedTimer sent;
        bool echoed = false;
    };
    std::vector<std::unique_ptr<Client>> clients;
    int echoed = 0;
    MeasuredRun run;
    for (int n = 0; n < terminals; ++n) {
        auto client = std::make_unique<Client>();
        client->socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        Client *c = client.get();
        QObject::connect(&c->socket, &QUdpSocket::readyRead, [c, &echoed, &run] {
            while (c->socket.hasPendingDatagrams()) {
                c->socket.receiveDatagram();
                if (!c->echoed)
                    ++echoed;
                c->echoed = true;
            }
            run.check();
        });
        clients.push_back(std::move(client));
    }
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, [&] {
        for (const auto &client : clients)
            if (!client->echoed && client->sent.elapsed() >= retryMs) {
                client->socket.writeDatagram(datagram, echoHost, echo.port());
                client->sent.start();
            }
    });
    return run.run([&] { return echoed == terminals; }, [&] {
        for (const auto &client : clients) {
            client->socket.writeDatagram(datagram, echoHost, echo.port());
            client->sent.start();
        }
        retry.start(kRetryTickMs);
    });
}

// The physical limit: the same burst from raw client sockets with blocking sendto and recv,
// no event loop on either side. A client whose echo does not come within the retry time
// sends again; -1 on timeout.
double bareEchoBurst(int terminals, const QByteArray &datagram, int retryMs)
{
    const RawEcho echo;
    if (!echo.running())
        return -1;
    std::vector<SocketFd> clients;
    clients.reserve(size_t(terminals));
    const timeval wait{retryMs / 1000, (retryMs % 1000) * 1000};
    for (int n = 0; n < terminals; ++n) {
        clients.push_back(loopbackSocket());
        if (clients.back().get() < 0
            || ::setsockopt(clients.back().get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
            return -1;
    }
    const auto send = [&](const SocketFd &client) {
        ::sendto(client.get(), datagram.constData(), size_t(datagram.size()), 0, echo.address(), sizeof(sockaddr_in));
    };
    QElapsedTimer timer;
    timer.start();
    for (const SocketFd &client : clients)
        send(client);
    QByteArray buffer(65536, '\0');
    for (const SocketFd &client : clients) {
        while (::recv(client.get(), buffer.data(), size_t(buffer.size()), 0) < 0) {
            if (timer.elapsed() > kTimeoutMs)
                return -1;
            send(client);
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Median, smallest and largest of a figure's rounds; a timed-out round makes the figure fail.
class RoundFigures
{
public:
    void add(double value) { m_values.push_back(value); }
    bool failed() const { return m_values.empty() || *std::min_element(m_values.begin(), m_values.end()) < 0; }
    double median() const
    {
        std::vector<double> sorted = m_values;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    QString text() const
    {
        if (failed())
            return u"timed out"_s;
        const auto [low, high] = std::minmax_element(m_values.begin(), m_values.end());
        return u"%1 ms [%2–%3]"_s.arg(median(), 0, 'f', 1).arg(*low, 0, 'f', 1).arg(*high, 0, 'f', 1);
    }

private:
    std::vector<double> m_values;
};

QByteArray answerDatagram()
{
    TQ8CMsg answer;
    answer.msgid = u"1"_s;
    answer.msgfrom = u"class:12/student:100001"_s;
    answer.msgto = u"class:12/teacher:0"_s;
    answer.cmd = u"answer"_s;
    answer.qid = u"51"_s;
    answer.qno = u"1"_s;
    answer.data = u"A"_s;
    answer.custom_param2 = u"SIM-100001"_s;
    answer.custom_param4 = u"sim-ap"_s;
    return answer.ToText().toUtf8();
}

// One picture through the send queue with the configured pacing: the bytes per second
// that arrive between its first and its last packet.
void pictureBroadcast(int kib)
{
    SessionSettings &settings = g_settings;
    settings.udpRepeatTimes = 1;
    ServiceSetup service(1);
    QUdpSocket listener;
    if (!listener.bind(QHostAddress(kBroadcastAddress), service.port,
                       QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        out() << "picture: cannot listen: " << listener.errorString() << '\n';
        return;
    }
    PictureStream picture;
    const int maxFile = 255 * settings.udpPkgSize - PictureStream::kHeaderSize;
    picture.File = QByteArray(std::min(kib * 1024, maxFile), 'p');
    const QByteArray stream = picture.ToBytes();
    const int packets = int((stream.size() + settings.udpPkgSize - 1) / settings.udpPkgSize);
    int received = 0;
    qint64 bytesAfterFirst = 0;
    QElapsedTimer span;
    QObject::connect(&listener, &QUdpSocket::readyRead, [&] {
        while (listener.hasPendingDatagrams()) {
            const QByteArray datagram = listener.receiveDatagram().data();
            if (!datagram.startsWith("^H"))
                continue;
            if (received++ == 0)
                span.start();
            else
                bytesAfterFirst += datagram.size();
        }
    });
    MeasuredRun run;
    const double ms = run.run([&] { return received >= packets; },
                              [&] { service.device.QueueStream(stream, PictureStream::Slide, true); });
    if (ms < 0 || packets < 2) {
        out() << "picture: " << received << " of " << packets << " packets arrived\n";
        return;
    }
    const double seconds = double(span.nsecsElapsed()) / 1e9;
    const double paced = double(settings.udpPkgSize) * 1000.0 / std::max(1, settings.udpPkgDelayMs);
    const double measured = double(bytesAfterFirst) / seconds;
    out() << "picture: " << stream.size() << " bytes in " << packets << " packets, "
          << QString::number(measured / 1024.0, 'f', 1) << " KiB/s against the pacing of "
          << QString::number(paced / 1024.0, 'f', 1) << " KiB/s (" << settings.udpPkgSize << " bytes every "
          << settings.udpPkgDelayMs << " ms), " << QString::number(measured / paced * 100.0, 'f', 1) << "%\n";
}

// Thousands of terminals and as many echo clients need more descriptors than a shell's default.
void raiseFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // As the program's main does: the local time zone kept, and the service's lines written
    // to a log of the program's.
    SystemClock::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    const QTemporaryDir logFolder;
    const SystemClock localClock;
    const ServerClock serverClock(localClock);
    DiagnosticLog log(logFolder.filePath(u"lectern.log"_s), serverClock);
    const ProcessLog::Scope logScope(log);
    raiseFileLimit();
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Answer bursts through the terminal service against UDP echoes on loopback, "
                                     "and the pace of a picture broadcast."_s);
    parser.addHelpOption();
    const QCommandLineOption sizes(u"sizes"_s, u"Terminals per burst (75,500,2000)."_s, u"list"_s,
                                   u"75,500,2000"_s);
    const QCommandLineOption pictureKib(u"picture-kib"_s, u"Size of the broadcast picture (1000)."_s, u"KiB"_s,
                                        u"1000"_s);
    const QCommandLineOption receiveBuffer(
        u"rcvbuf-kib"_s,
        u"Receive buffer of the service's and the echo's socket; the service asks for 4096 itself, "
        u"0 keeps what the sockets have (4096)."_s,
        u"KiB"_s, u"4096"_s);
    const QCommandLineOption roundCount(u"rounds"_s, u"Rounds of each figure; the median is shown (5)."_s,
                                        u"count"_s, u"5"_s);
    parser.addOptions({sizes, roundCount, pictureKib, receiveBuffer});
    parser.process(app);
    g_receiveBufferBytes = parser.value(receiveBuffer).toInt() * 1024;

    SessionSettings &settings = g_settings;
    settings.udpBroadcastAddress = kBroadcastAddress;
    const QByteArray datagram = answerDatagram();
    const int retryMs = FleetOptions().retryMs;
    const int rounds = std::max(1, parser.value(roundCount).toInt());
    for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
        const int terminals = size.toInt();
        RoundFigures service, stall, qtEcho, bareEcho;
        int readings = 0;
        for (int round = 0; round < rounds; ++round) {
            const BurstResult burst = serviceBurst(terminals);
            service.add(burst.ms);
            stall.add(burst.stallMs);
            readings = std::max(readings, burst.readings);
            qtEcho.add(qtEchoBurst(terminals, datagram, retryMs));
            bareEcho.add(bareEchoBurst(terminals, datagram, retryMs));
        }
        out() << terminals << " terminals, " << rounds << " rounds (median [min–max]):\n"
              << "  service burst   " << service.text() << ", event loop's longest stall " << stall.text()
              << ", at most " << readings << " readings for " << terminals << " answers\n"
              << "  Qt echo         " << qtEcho.text() << "  (a Qt socket per tablet on an event loop)\n"
              << "  bare echo       " << bareEcho.text() << "  (raw sockets, blocking calls: the physical limit)\n";
        if (!service.failed() && !qtEcho.failed() && !bareEcho.failed()) {
            const double costUs = (service.median() - bareEcho.median()) * 1000.0 / terminals;
            out() << "  service / bare echo " << QString::number(service.median() / bareEcho.median(), 'f', 2)
                  << " (target at most 3), service / Qt echo "
                  << QString::number(service.median() / qtEcho.median(), 'f', 2) << ", service cost per answer "
                  << QString::number(costUs, 'f', 1) << " µs\n";
        }
        out().flush();
    }
    pictureBroadcast(parser.value(pictureKib).toInt());
    return 0;
}
