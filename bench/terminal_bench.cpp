// The terminal service under a class's burst of answers: every simulated tablet answers at
// once, and the time runs until every reply is back at its tablet and every reading has
// reached the session. The same burst of datagrams through a bare UDP echo on loopback is
// the physical reference. Then a picture broadcast's pace against its configured pacing.
//
//   terminal_bench [--sizes 75,500,2000] [--picture-kib 1000] [--rcvbuf-kib 4096]
#include "core/local_settings.h"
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
#include <QTcpServer>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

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

// Runs start, then the event loop until done() holds; answers the milliseconds taken from
// before start, or -1 on timeout.
double runUntil(QEventLoop &loop, const std::function<bool()> &done, const std::function<void()> &start)
{
    QElapsedTimer timer;
    timer.start();
    start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || timer.elapsed() > kTimeoutMs)
            loop.quit();
    });
    check.start(0);
    loop.exec();
    return done() ? double(timer.nsecsElapsed()) / 1e6 : -1.0;
}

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
    explicit FleetThread(FleetOptions options) : m_fleet(new TerminalFleet(std::move(options)))
    {
        m_fleet->moveToThread(&m_thread);
        m_fleet->OnDone = [this] { m_done = true; };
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

// Every terminal answers at once: milliseconds until every reply is back and every
// student's reading has reached the session; -1 on timeout.
double serviceBurst(int terminals)
{
    ServiceSetup service(terminals);
    QSet<QString> readings;
    QObject receiver;
    service.device.install(&TQ8DevIntf::OnReadData, &receiver,
                           [&](QObject *, const QString &pod, const QString &data) {
                               if (!data.isEmpty())
                                   readings.insert(pod);
                           });
    FleetOptions options;
    options.port = service.port;
    options.broadcastAddress = QHostAddress(kBroadcastAddress);
    options.classId = u"12"_s;
    options.teacherId = service.device.TeacherId;
    for (int n = 1; n <= terminals; ++n)
        options.students << QString::number(100000 + n);
    FleetThread fleet(options);
    QEventLoop loop;
    if (runUntil(loop, [&] { return fleet.settled(terminals); }, [] {}) < 0)
        return -1;
    return runUntil(loop, [&] { return fleet.done() && readings.size() == terminals; }, [&] { fleet.answerNow(); });
}

// The same number of datagrams of the same size, each from a socket of its own, through a
// bare echo on loopback whose socket has the same receive buffer as the service's:
// milliseconds until every echo is back, a datagram without echo being sent again after the
// terminals' retry time; -1 on timeout.
double echoBurst(int terminals, const QByteArray &datagram, int retryMs)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    const QHostAddress echoHost(QHostAddress::LocalHost);
    const quint16 port = ntohs(address.sin_port);
    setReceiveBuffer(port, g_receiveBufferBytes);
    std::thread echo([fd] {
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
    struct Client
    {
        QUdpSocket socket;
        QElapsedTimer sent;
        bool echoed = false;
    };
    std::vector<std::unique_ptr<Client>> clients;
    int echoed = 0;
    for (int n = 0; n < terminals; ++n) {
        auto client = std::make_unique<Client>();
        client->socket.bind(QHostAddress(QHostAddress::LocalHost), 0);
        Client *c = client.get();
        QObject::connect(&c->socket, &QUdpSocket::readyRead, [c, &echoed] {
            while (c->socket.hasPendingDatagrams()) {
                c->socket.receiveDatagram();
                if (!c->echoed)
                    ++echoed;
                c->echoed = true;
            }
        });
        clients.push_back(std::move(client));
    }
    QTimer retry;
    QObject::connect(&retry, &QTimer::timeout, [&] {
        for (const auto &client : clients)
            if (!client->echoed && client->sent.elapsed() >= retryMs) {
                client->socket.writeDatagram(datagram, echoHost, port);
                client->sent.start();
            }
    });
    QEventLoop loop;
    const double ms = runUntil(loop, [&] { return echoed == terminals; }, [&] {
        for (const auto &client : clients) {
            client->socket.writeDatagram(datagram, echoHost, port);
            client->sent.start();
        }
        retry.start(kRetryTickMs);
    });
    clients.front()->socket.writeDatagram("stop", echoHost, port);
    echo.join();
    ::close(fd);
    return ms;
}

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
    QEventLoop loop;
    const double ms = runUntil(loop, [&] { return received >= packets; },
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Answer bursts through the terminal service against a bare UDP echo, "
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
    parser.addOptions({sizes, pictureKib, receiveBuffer});
    parser.process(app);
    g_receiveBufferBytes = parser.value(receiveBuffer).toInt() * 1024;

    SessionSettings &settings = g_settings;
    settings.udpBroadcastAddress = kBroadcastAddress;
    const QByteArray datagram = answerDatagram();
    for (const QString &size : parser.value(sizes).split(u',', Qt::SkipEmptyParts)) {
        const int terminals = size.toInt();
        const double service = serviceBurst(terminals);
        const double echo = echoBurst(terminals, datagram, FleetOptions().retryMs);
        out() << terminals << " terminals: ";
        if (service < 0 || echo < 0) {
            out() << "timed out (service " << service << " ms, echo " << echo << " ms)\n";
            continue;
        }
        out() << "all answered in " << QString::number(service, 'f', 1) << " ms ("
              << QString::number(terminals / service * 1000.0, 'f', 0) << " readings/s), bare echo "
              << QString::number(echo, 'f', 1) << " ms, ratio " << QString::number(service / echo, 'f', 2) << '\n';
        out().flush();
    }
    pictureBroadcast(parser.value(pictureKib).toInt());
    return 0;
}
