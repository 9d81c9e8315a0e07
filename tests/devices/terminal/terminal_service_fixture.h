#pragma once

#include "core/local_settings.h"
#include "devices/message/terminal_message.h"
#include "devices/terminal/udp_dev.h"
#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/signed_in_teacher.h"
#include "support/free_service_ports.h"
#include "support/wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

class QTcpSocket;
class QUdpSocket;

// A terminal under the test's control: one UDP socket of its own on loopback, or a TCP
// connection to the service.
class TestTerminal
{
public:
    enum Transport { Udp, Tcp };

    TestTerminal(quint16 servicePort, Transport transport = Udp);
    ~TestTerminal();

    void send(const TQ8CMsg &request);
    void sendRaw(const QByteArray &bytes);
    // The next datagram (or line, without its line end) that arrives.
    std::optional<QByteArray> next(int timeoutMs = 10000);
    // The next message; a datagram must be exactly one kind-0 text frame around it.
    TQ8CMsg nextMessage();
    QTcpSocket *tcp() const { return m_tcp.get(); }

private:
    quint16 m_servicePort;
    std::unique_ptr<QUdpSocket> m_udp;
    std::unique_ptr<QTcpSocket> m_tcp;
    QList<QByteArray> m_received;
};

// Receives what the service broadcasts, on the loopback address the tests broadcast to.
class BroadcastListener
{
public:
    static inline const QString kAddress = QStringLiteral("127.0.0.2");

    explicit BroadcastListener(quint16 servicePort);
    ~BroadcastListener();
    std::optional<QByteArray> next(int timeoutMs = 10000);
    TQ8CMsg nextMessage();

private:
    std::unique_ptr<QUdpSocket> m_socket;
};

// The message inside a kind-0 text frame; fails the test when the frame is not exact.
TQ8CMsg messageOfFrame(const QByteArray &frame);

// The lesson the tests teach: class 12 of teacher 77 with three students (张三 1001 on pod
// 5, 李四 1002 without pod, 王五 1003 on pod 7 with the password "secret"), and a sheet of
// three questions (ids 51-53) in an activity.
struct TestLesson
{
    static inline const QString kClassId = QStringLiteral("12");
    static inline const QString kTeacherId = QStringLiteral("77");

    TestLesson();

    TQ8C_Class schoolClass;
    TQ8ExamSheet sheet;
    TQ8ExamActivity activity;
};

// What a test request carries besides its command and student; the rest stays empty.
struct RequestFields
{
    QString data;
    QString qid;
    QString qno;
    QString terminal; // custom_param2
    QString classFrom = TestLesson::kClassId;
    QString classTo = TestLesson::kClassId;
    QString teacherTo = TestLesson::kTeacherId;
    QString from; // when set, msgfrom as it stands
};

// A request from the student (as the terminal names it).
TQ8CMsg terminalRequest(const QString &cmd, const QString &student, const RequestFields &fields = {});

// The terminal service opened on free ports for a class of three students and a sheet of
// three questions, with the send queue's pauses cut to a millisecond and its broadcasts
// going to BroadcastListener::kAddress.
class TerminalServiceTest : public ::testing::Test
{
protected:
    static inline const QString &kClassId = TestLesson::kClassId;
    static inline const QString &kTeacherId = TestLesson::kTeacherId;

    TerminalServiceTest();
    ~TerminalServiceTest() override;

    // A request from the student (as the terminal names it) to this class and teacher.
    static TQ8CMsg request(const QString &cmd, const QString &student, const QString &classTo = kClassId,
                           const QString &teacherTo = kTeacherId);
    // What the terminal hears back for the request, or nothing within the wait.
    std::optional<TQ8CMsg> exchange(TestTerminal &terminal, const TQ8CMsg &request, int timeoutMs = 10000);

    SessionSettings m_settings;
    SignedInTeacher m_teacher;
    TestLesson m_lesson;
    TQ8C_Class &m_class = m_lesson.schoolClass;
    TQ8ExamSheet &m_sheet = m_lesson.sheet;
    TQ8ExamActivity &m_activity = m_lesson.activity;
    TQ8UdpDev m_device{m_settings, m_teacher};
    quint16 m_port = 0;
    QStringList m_readings; // "pod|data"
};
