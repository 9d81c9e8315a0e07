/*
 * Helpers shared by the terminal service tests. TestTerminal plays one terminal, either on its own
 * UDP socket on loopback or as a TCP client on the service port plus one, and queues what it
 * receives. BroadcastListener hears the service's broadcasts. TestLesson supplies the class, sheet
 * and activity. TerminalServiceTest points a TQ8UdpDev at them, opens it on free ports and records
 * each OnReadData as "pod|data". UDP replies arrive wrapped in a "^C00\n … \nC$" frame, while TCP
 * lines carry the bare message text.
 */
#include "terminal_service_fixture.h"

#include "model/exam_question.h"
#include "model/signed_in_teacher.h"
#include "model/student_info.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

using namespace Qt::Literals::StringLiterals;


TQ8CMsg messageOfFrame(const QByteArray &frame)
{
    TQ8CMsg message;
    // mid(5, size - 8) strips the 5-byte "^C00\n" head and the 3-byte "\nC$" tail.
    EXPECT_TRUE(frame.startsWith("^C00\n") && frame.endsWith("\nC$")) << frame.toStdString();
    message.FromText(QString::fromUtf8(frame.mid(5, frame.size() - 8)));
    // Re-encoding must reproduce the frame byte for byte, so the service's field order and
    // escaping have to match ToText.
    EXPECT_EQ(frame, QByteArray("^C00\n" + message.ToText().toUtf8() + "\nC$"));
    return message;
}

TestTerminal::TestTerminal(quint16 servicePort, Transport transport) : m_servicePort(servicePort)
{
    if (transport == Udp) {
        m_udp = std::make_unique<QUdpSocket>();
        // Port 0 takes an ephemeral port; the service replies to whatever address and port the
        // datagram came from.
        EXPECT_TRUE(m_udp->bind(QHostAddress(QHostAddress::LocalHost), 0));
        QObject::connect(m_udp.get(), &QUdpSocket::readyRead, [this] {
            while (m_udp->hasPendingDatagrams())
                m_received << m_udp->receiveDatagram().data();
        });
        return;
    }
    m_tcp = std::make_unique<QTcpSocket>();
    QObject::connect(m_tcp.get(), &QTcpSocket::readyRead, [this] {
        // Only complete lines are taken; chopped(1) drops the '\n'.
        while (m_tcp->canReadLine())
            m_received << m_tcp->readLine().chopped(1);
    });
    // The service's TCP side listens one port above its UDP port.
    m_tcp->connectToHost(QHostAddress(QHostAddress::LocalHost), servicePort + 1);
    EXPECT_TRUE(waitUntil([this] { return m_tcp->state() == QAbstractSocket::ConnectedState; }));
}

TestTerminal::~TestTerminal() = default;

void TestTerminal::send(const TQ8CMsg &request)
{
    sendRaw(request.ToText().toUtf8());
}

void TestTerminal::sendRaw(const QByteArray &bytes)
{
    // Over TCP a '\n' ends each message; over UDP each message is one datagram to the service
    // port.
    if (m_tcp)
        m_tcp->write(bytes + '\n');
    else
        m_udp->writeDatagram(bytes, QHostAddress(QHostAddress::LocalHost), m_servicePort);
}

std::optional<QByteArray> TestTerminal::next(int timeoutMs)
{
    // Gives nullopt when nothing arrives within the timeout; otherwise it returns the oldest item
    // first.
    if (!waitUntil([this] { return !m_received.isEmpty(); }, timeoutMs))
        return std::nullopt;
    return m_received.takeFirst();
}

TQ8CMsg TestTerminal::nextMessage()
{
    const std::optional<QByteArray> bytes = next();
    EXPECT_TRUE(bytes.has_value());
    if (!bytes)
        return {};
    if (m_udp)
        return messageOfFrame(*bytes);
    TQ8CMsg message;
    message.FromText(QString::fromUtf8(*bytes));
    return message;
}

BroadcastListener::BroadcastListener(quint16 servicePort) : m_socket(std::make_unique<QUdpSocket>())
{
    // The share flags allow binding this port number alongside other sockets that use it.
    EXPECT_TRUE(m_socket->bind(QHostAddress(kAddress), servicePort,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        << m_socket->errorString().toStdString();
}

BroadcastListener::~BroadcastListener() = default;

std::optional<QByteArray> BroadcastListener::next(int timeoutMs)
{
    if (!waitUntil([this] { return m_socket->hasPendingDatagrams(); }, timeoutMs))
        return std::nullopt;
    return m_socket->receiveDatagram().data();
}

TQ8CMsg BroadcastListener::nextMessage()
{
    const std::optional<QByteArray> frame = next();
    EXPECT_TRUE(frame.has_value());
    return frame ? messageOfFrame(*frame) : TQ8CMsg();
}

TestLesson::TestLesson()
{
    // The class id is taken from the same string that requests use for their addresses.
    schoolClass.Id = kClassId.toInt();
    schoolClass.SchoolName = u"晨曦学校"_s;
    schoolClass.GradeName = u"七年级"_s;
    schoolClass.ClassName = u"二班"_s;
    const struct
    {
        int id;
        const char16_t *name;
        const char16_t *studentNo;
        const char16_t *userName;
        int podNo;
        const char16_t *password;
    } students[] = {
        {101, u"张三", u"1001", u"zhangsan", 5, u""},
        {102, u"李四", u"1002", u"lisi", 0, u""},
        {103, u"王五", u"1003", u"wangwu", 7, u"secret"},
    };
    for (const auto &s : students) {
        TQ8CStudentInfo *student = schoolClass.Students.Add();
        student->Id = s.id;
        student->Name = QString::fromUtf16(s.name);
        student->StudentNo = QString::fromUtf16(s.studentNo);
        student->UserName = QString::fromUtf16(s.userName);
        student->PodNo = s.podNo;
        student->StudentPwd = QString::fromUtf16(s.password);
    }

    sheet.Id = 300;
    sheet.CourseName = u"数学"_s;
    // Questions get ids 51 to 53, numbers 1 to 3 and 4 to 6 for Bak_Answer_Num.
    for (int n = 1; n <= 3; ++n) {
        TQ8ExamQuestion *question = sheet.Questions.Add();
        question->Id = 50 + n;
        question->Qno = n;
        question->Bak_Answer_Num = 3 + n;
        question->Title = u"第"_s + QString::number(n) + u"题"_s;
    }
    activity.Memo = u"ACT-GUID"_s;
    activity.Caption = u"第一课"_s;
}

TQ8CMsg terminalRequest(const QString &cmd, const QString &student, const RequestFields &fields)
{
    TQ8CMsg message;
    message.msgid = u"1"_s;
    message.cmd = cmd;
    // An explicit from replaces the class/student address; msgid is always "1" and the terminal
    // goes in custom_param2.
    message.msgfrom = !fields.from.isEmpty() ? fields.from : TQ8CMsg::FormatAddress(fields.classFrom, {}, student);
    message.msgto = TQ8CMsg::FormatAddress(fields.classTo, fields.teacherTo, {});
    message.data = fields.data;
    message.qid = fields.qid;
    message.qno = fields.qno;
    message.custom_param2 = fields.terminal;
    return message;
}

TerminalServiceTest::TerminalServiceTest()
{
    SessionSettings &settings = m_settings;
    // These edits run after m_device was built from m_settings and before Open.
    settings.udpCmdDelayMs = 1;
    settings.udpRepeatTimes = 1;
    settings.udpRepeatDelayMs = 1;
    settings.udpPkgDelayMs = 0;
    settings.udpBroadcastAddress = BroadcastListener::kAddress;
    settings.useUdpBroadcast = true;
    settings.enableTcpServer = false;
    m_teacher.userId = kTeacherId.toLongLong();

    // The UDP service takes m_port, and TestTerminal reaches the TCP side at m_port + 1.
    m_port = freeServicePorts();
    m_device.Channel = QString::number(m_port);
    m_device.Sheet = &m_sheet;
    m_device.Class = &m_class;
    m_device.Activity = &m_activity;
    // Each reading is kept as "pod|data" for the tests to compare.
    m_device.install(&TQ8DevIntf::OnReadData, &m_device, [this](QObject *, const QString &pod, const QString &data) {
        m_readings << pod + u'|' + data;
    });
    EXPECT_TRUE(m_device.Open({}));
}

TerminalServiceTest::~TerminalServiceTest()
{
    // Closing here releases the ports before the next test picks free ones.
    m_device.Close({});
}

TQ8CMsg TerminalServiceTest::request(const QString &cmd, const QString &student, const QString &classTo,
                                     const QString &teacherTo)
{
    return terminalRequest(cmd, student, {.classTo = classTo, .teacherTo = teacherTo});
}

std::optional<TQ8CMsg> TerminalServiceTest::exchange(TestTerminal &terminal, const TQ8CMsg &request, int timeoutMs)
{
    terminal.send(request);
    const std::optional<QByteArray> bytes = terminal.next(timeoutMs);
    if (!bytes)
        return std::nullopt;
    // A TCP line is bare message text, while a UDP reply must be an exact frame.
    if (!terminal.tcp())
        return messageOfFrame(*bytes);
    TQ8CMsg reply;
    reply.FromText(QString::fromUtf8(*bytes));
    return reply;
}
