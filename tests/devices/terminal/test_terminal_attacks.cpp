// The terminal service under a hostile class, over real sockets on loopback: while one
// student's device attacks it, the teacher's event loop keeps its turns, the log and the
// memory stay bounded, and the honest tablets' answers each reach the session once.
#include "terminal_service_fixture.h"

#include "core/gbk.h"
#include "devices/terminal/terminal_tcp_server.h"
#include "model/student_info.h"
#include "support/test_log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string_view>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kClassSize = 40;
// Students 1001 … 1038 answer from tablets of their own; 1039 stays away (its password
// is "pw39"); 1040 is the attacker's.
constexpr int kHonest = 38;
const QString kAbsent = u"1039"_s;
const QString kAttacker = u"1040"_s;
constexpr int kAttackMs = 2000;
constexpr int kStallProbeMs = 5;
const QString kAnswerReading = u"[qid=51][qno=1]A"_s;

// Only catch a regression: the figures each case prints are far below.
constexpr qint64 kStallBoundMs = 1000;
constexpr qint64 kLogGrowthBound = 4 * 1024 * 1024;
constexpr qint64 kMemoryGrowthBound = 128 * 1024 * 1024;

qint64 residentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// The longest gap between two turns of the event loop beyond the probe's own interval.
class StallMeter
{
public:
    StallMeter()
    {
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_sinceLast.restart() - kStallProbeMs);
        });
        m_probe.setTimerType(Qt::PreciseTimer);
        m_sinceLast.start();
        m_probe.start(kStallProbeMs);
    }
    qint64 longestMs() const { return m_longestMs; }

private:
    QTimer m_probe;
    QElapsedTimer m_sinceLast;
    qint64 m_longestMs = 0;
};

// The attacker's side, on a thread of its own with plain sockets so that sending never
// takes a turn of the event loop under test. It sends about as fast as one device on the
// classroom's Wi-Fi can (some ten thousand packets a second) rather than as fast as a core
// of this machine can, which would measure the machine's scheduler instead of the service.
struct Attacker
{
    static constexpr int kPacketPauseUs = 50;

    static sockaddr_in addressOf(const char *ip, quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        ::inet_pton(AF_INET, ip, &address.sin_addr);
        return address;
    }

    // A non-blocking socket bound to the attacker's own loopback address.
    static int socketFrom(int type, const char *ip = "127.0.0.66")
    {
        const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in local = addressOf(ip, 0);
        ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
        return fd;
    }

    // Sends the datagrams one after the other, round and round, until told to stop.
    void floodUdp(const std::function<QByteArray(int n)> &datagram, int pauseUs = kPacketPauseUs) const
    {
        const int fd = socketFrom(SOCK_DGRAM);
        const sockaddr_in service = addressOf("127.0.0.1", port);
        char sink[65536];
        for (int n = 0; !stop; ++n) {
            const QByteArray bytes = datagram(n);
            ::sendto(fd, bytes.constData(), size_t(bytes.size()), 0, reinterpret_cast<const sockaddr *>(&service),
                     sizeof service);
            while (::recv(fd, sink, sizeof sink, 0) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs));
        }
        ::close(fd);
    }

    std::vector<int> connectTcp(int count) const
    {
        std::vector<int> fds;
        const sockaddr_in service = addressOf("127.0.0.1", port + 1);
        for (int n = 0; n < count && !stop; ++n) {
            const int fd = socketFrom(SOCK_STREAM, "127.0.0.67");
            ::connect(fd, reinterpret_cast<const sockaddr *>(&service), sizeof service);
            fds.push_back(fd);
        }
        return fds;
    }

    // One connection, once it is established (or has failed).
    int connectedTcp() const
    {
        const int fd = socketFrom(SOCK_STREAM, "127.0.0.67");
        const sockaddr_in service = addressOf("127.0.0.1", port + 1);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&service), sizeof service);
        pollfd wait{fd, POLLOUT, 0};
        ::poll(&wait, 1, 1000);
        return fd;
    }

    void waitForStop() const
    {
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    quint16 port = 0;
    std::atomic<bool> stop = false;
};

QByteArray text(const TQ8CMsg &message)
{
    return message.ToText().toUtf8();
}

TQ8CMsg fromAttacker(const QString &cmd, const QString &student, const QString &terminal, const QString &data = {})
{
    return terminalRequest(cmd, student, {.data = data, .terminal = terminal});
}

struct Attack
{
    const char *name;
    std::function<void(Attacker &)> run;
};

const Attack kAttacks[] = {
    // No attack: the figures to hold the others against.
    {"Quiet", [](Attacker &a) { a.waitForStop(); }},
    {"ValidStandbyFlood",
     [](Attacker &a) {
         const QByteArray standby = text(fromAttacker(u"standby"_s, kAttacker, u"evil-pad"_s));
         a.floodUdp([&](int) { return standby; });
     }},
    {"GarbageFlood",
     [](Attacker &a) {
         // Built once: the attacker's own allocations would show as the service's memory.
         const QByteArray garbage[] = {"[Q8CMSG]{\"cmd\":[/Q8CMSG]", QByteArray(1400, '\x9C'),
                                       "[Q8CMSG]" + QByteArray(60000, '{') + "[/Q8CMSG]"};
         a.floodUdp([&](int n) { return garbage[n % 3]; });
     }},
    {"TcpPeerThatNeverReads",
     [](Attacker &a) {
         const QByteArray line = text(fromAttacker(u"standby"_s, kAttacker, u"evil-pad"_s)) + '\n';
         int fd = a.connectedTcp();
         while (!a.stop) {
             std::this_thread::sleep_for(std::chrono::microseconds(Attacker::kPacketPauseUs));
             if (::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL) >= 0 || errno == EAGAIN)
                 continue;
             ::close(fd); // the service closed it: come again
             fd = a.connectedTcp();
         }
         ::close(fd);
     }},
    {"FreshIdLogonFloodWithLongTexts",
     [](Attacker &a) {
         // One text whose student and terminal numbers are written over in place.
         const QString longText(12000, u'長');
         TQ8CMsg logon = fromAttacker(u"logon"_s, u"1001"_s, u"00000000"_s + longText);
         logon.custom_param4 = longText;
         QByteArray datagram = text(logon);
         const qsizetype student = datagram.indexOf("1001");
         const qsizetype terminal = datagram.indexOf("00000000");
         a.floodUdp([&](int n) {
             datagram.replace(student, 4, QByteArray::number(1001 + n % kClassSize));
             datagram.replace(terminal, 8, QByteArray::number(10000000 + n));
             return datagram;
         });
     }},
    {"RebindingAttempt",
     [](Attacker &a) {
         a.floodUdp(
             [](int n) {
                 const QString student = QString::number(1001 + n % kHonest);
                 return text(n % 2 ? fromAttacker(u"answer"_s, student, u"thief"_s, u"D"_s)
                                   : fromAttacker(u"logon"_s, student, u"thief"_s));
             },
             200);
     }},
    {"PasswordGuessing",
     [](Attacker &a) {
         a.floodUdp([](int n) {
             return text(fromAttacker(u"logon"_s, kAbsent, u"guesser-"_s + QString::number(n), QString::number(n)));
         });
     }},
    {"IdleTcpConnections",
     [](Attacker &a) {
         const std::vector<int> held = a.connectTcp(2600);
         a.waitForStop();
         for (const int fd : held)
             ::close(fd);
     }},
    {"ReplayedAnswers",
     [](Attacker &a) {
         // Copies of what the honest tablets send, message ids and all.
         a.floodUdp(
             [](int n) {
                 const int tablet = n % kHonest;
                 TQ8CMsg answer = fromAttacker(u"answer"_s, QString::number(1001 + tablet),
                                               u"pad-"_s + QString::number(tablet), u"A"_s);
                 answer.msgid = QString::number(5000 + tablet);
                 answer.qid = u"51"_s;
                 answer.qno = u"1"_s;
                 return text(answer);
             },
             2000);
     }},
};

// The service with a class of forty, its log in a file of the test's own, and the honest
// tablets logged on, each from a loopback address of its own.
class TerminalAttack : public TerminalServiceTest, public testing::WithParamInterface<Attack>
{
protected:
    TerminalAttack()
    {
        for (int n = m_class.Students.Count() + 1; n <= kClassSize; ++n) {
            TQ8CStudentInfo *student = m_class.Students.Add();
            student->Id = 100 + n;
            student->Name = u"学生"_s + QString::number(n);
            student->StudentNo = QString::number(1000 + n);
            student->PodNo = 100 + n;
        }
        m_class.Students.FindByStudentNo(kAbsent)->StudentPwd = u"pw39"_s;
        m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(0));
        m_device.Write(QByteArray::fromHex("00B101010000000000"));

        for (int n = 0; n < kHonest; ++n) {
            auto tablet = std::make_unique<QUdpSocket>();
            EXPECT_TRUE(tablet->bind(QHostAddress(u"127.1.0.%1"_s.arg(n + 1)), 0));
            m_tablets.push_back(std::move(tablet));
        }
        for (int n = 0; n < kHonest; ++n) {
            TQ8CMsg logon = terminalRequest(u"logon"_s, QString::number(1001 + n),
                                            {.data = n == 2 ? u"secret"_s : QString(), .terminal = terminal(n)});
            EXPECT_TRUE(askUntilAnswered(n, logon, u"logon_ok"_s)) << n;
        }
    }

    static QString terminal(int tablet) { return u"pad-"_s + QString::number(tablet); }

    // Sends the request again every 300 ms until the reply with that command arrives.
    bool askUntilAnswered(int tablet, const TQ8CMsg &request, const QString &replyCmd)
    {
        QUdpSocket &socket = *m_tablets[size_t(tablet)];
        QElapsedTimer sent;
        return waitUntil(
            [&] {
                while (socket.hasPendingDatagrams())
                    if (messageOfFrame(socket.receiveDatagram().data()).cmd == replyCmd)
                        return true;
                if (!sent.isValid() || sent.elapsed() >= 300) {
                    socket.writeDatagram(text(request), QHostAddress(QHostAddress::LocalHost), m_port);
                    sent.start();
                }
                return false;
            },
            30000);
    }

    // Every honest tablet answers A once (retrying as tablets do) while the attack goes on.
    void answerEverywhere()
    {
        std::vector<bool> answered(kHonest, false);
        std::vector<QElapsedTimer> sent(kHonest);
        const bool done = waitUntil(
            [&] {
                for (int n = 0; n < kHonest; ++n) {
                    QUdpSocket &socket = *m_tablets[size_t(n)];
                    while (socket.hasPendingDatagrams())
                        if (messageOfFrame(socket.receiveDatagram().data()).cmd == u"answer_ok"_s)
                            answered[size_t(n)] = true;
                    if (answered[size_t(n)] || (sent[size_t(n)].isValid() && sent[size_t(n)].elapsed() < 300))
                        continue;
                    TQ8CMsg answer = terminalRequest(u"answer"_s, QString::number(1001 + n),
                                                     {.data = u"A"_s, .qid = u"51"_s, .qno = u"1"_s, .terminal = terminal(n)});
                    answer.msgid = QString::number(5000 + n);
                    socket.writeDatagram(text(answer), QHostAddress(QHostAddress::LocalHost), m_port);
                    sent[size_t(n)].start();
                }
                return std::count(answered.begin(), answered.end(), true) == kHonest;
            },
            30000);
        EXPECT_TRUE(done) << std::count(answered.begin(), answered.end(), true) << " of " << kHonest;
    }

    // While idle connections are held, a newcomer still gets its connection answered.
    void newcomerIsAnswered()
    {
        QTcpSocket newcomer;
        newcomer.bind(QHostAddress(u"127.1.1.1"_s), 0);
        newcomer.connectToHost(QHostAddress(QHostAddress::LocalHost), m_port + 1);
        ASSERT_TRUE(waitUntil([&] { return newcomer.state() == QAbstractSocket::ConnectedState; }));
        newcomer.write(text(terminalRequest(u"standby"_s, kAbsent)) + '\n');
        EXPECT_TRUE(waitUntil([&] { return newcomer.canReadLine(); }));
    }

    qint64 logBytes()
    {
        m_log.log().flush();
        return QFileInfo(m_log.log().filePath()).size();
    }

    int logLinesStarting(const QString &start)
    {
        m_log.log().flush();
        QFile file(m_log.log().filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        int count = 0;
        for (const QByteArray &line : file.readAll().split('\n'))
            count += Gbk::decode(line.mid(24)).startsWith(start);
        return count;
    }

    QTemporaryDir m_dir;
    TestLog m_log{m_dir.filePath(u"lectern.log"_s)};
    std::vector<std::unique_ptr<QUdpSocket>> m_tablets;
};

TEST_P(TerminalAttack, TheClassGoesOnAndEveryAnswerIsReadOnce)
{
    const Attack &attack = GetParam();
    m_readings.clear();
    const qint64 logBefore = logBytes();
    const qint64 memoryBefore = residentBytes();

    Attacker attacker;
    attacker.port = m_port;
    const StallMeter stalls;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread thread([&] { attack.run(attacker); });
    waitUntil([] { return false; }, 300); // the attack is under way
    answerEverywhere();
    if (std::string_view(attack.name) == "IdleTcpConnections")
        newcomerIsAnswered();
    waitUntil([&] { return elapsed.elapsed() >= kAttackMs; }, kAttackMs);
    attacker.stop = true;
    thread.join();
    const qint64 stallMs = stalls.longestMs();
    const qint64 logGrowth = logBytes() - logBefore;
    const qint64 memoryGrowth = residentBytes() - memoryBefore;

    std::printf("[ figures  ] %s: longest stall %lld ms, log +%lld bytes, memory %+lld KiB\n", attack.name,
                static_cast<long long>(stallMs), static_cast<long long>(logGrowth),
                static_cast<long long>(memoryGrowth / 1024));
    EXPECT_LT(stallMs, kStallBoundMs);
    EXPECT_LT(logGrowth, kLogGrowthBound);
    EXPECT_LT(memoryGrowth, kMemoryGrowthBound);

    // Each honest answer once, and nothing else answered.
    QStringList expected;
    for (int n = 0; n < kHonest; ++n) {
        const TQ8CStudentInfo &student = *m_class.Students.FindByStudentNo(QString::number(1001 + n));
        expected << TerminalRequestHandler::PodTextOf(student) + u'|' + kAnswerReading;
    }
    QStringList answers;
    for (const QString &reading : std::as_const(m_readings))
        if (!reading.section(u'|', 1).isEmpty())
            answers << reading;
    answers.sort();
    expected.sort();
    EXPECT_EQ(answers, expected);

    // No student changed hands, and the guessed password opened nothing.
    for (int n = 0; n < kHonest; ++n)
        EXPECT_EQ(m_class.Students.Items(n)->TerminalId, terminal(n));
    EXPECT_TRUE(m_class.Students.FindByStudentNo(kAbsent)->TerminalId.isEmpty());
    EXPECT_LE(logLinesStarting(u"登录密码错误:"_s), 10);
    EXPECT_LE(m_class.Students.Terminals.Count(), kClassSize);
}

INSTANTIATE_TEST_SUITE_P(HostileClass, TerminalAttack, testing::ValuesIn(kAttacks),
                         [](const testing::TestParamInfo<Attack> &info) { return std::string(info.param.name); });

} // namespace
