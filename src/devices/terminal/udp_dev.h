#pragma once

#include "devices/device_interface.h"
#include "devices/message/terminal_message.h"
#include "devices/terminal/terminal_request_handler.h"
#include "devices/terminal_connection.h"
#include "devices/udp/sender_rate_limit.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

class Clock;
class QHostAddress;
class SheetFields;
class TQ8C_Class;
class TQ8CStudentInfo;
class TQ8ExamActivity;
class TQ8ExamQuestion;
class TQ8ExamSheet;
class TerminalTcpServer;
class TQ8UdpThread;
struct SessionSettings;
struct SignedInTeacher;

// The answer device for tablets and phones on the local network. It listens for terminal
// messages on a UDP port and on the TCP port one above it, keeps the state message that
// tells every terminal what the classroom is doing, broadcasts it with the teacher's
// commands through the send queue, and has every request answered by its
// TerminalRequestHandler, whose readings it fires as OnReadData for the session.
//
// Every request is handled on the owner's (user-interface) thread, UDP and TCP alike: the
// network threads only read and write datagrams and lines, and hand the requests over a
// bounded number per turn of the event loop. So the state message, the sheet and the roster
// are only ever touched by that one thread. What one sender may send is capped per second,
// by its address on the network threads (DatagramIntake, TerminalTcpServer) and by its
// terminal id here; the excess is dropped before it costs more than a count.
class TQ8UdpDev : public TQ8DevIntf
{
    Q_OBJECT

public:
    static constexpr quint16 kDefaultPort = 7349;
    // Per second.
    static constexpr int kMaxRequestsPerTerminal = 20;
    static inline const QString kDeviceName = QStringLiteral("Q8C_Udp_Virtual_Device");
    static inline const QString kNoSheet = QStringLiteral("NOSHEET");
    // Send queue kinds.
    static constexpr int kTextKind = 0;

    // The settings and the teacher are read at each use and must outlive the service.
    TQ8UdpDev(const SessionSettings &settings, const SignedInTeacher &teacher, QObject *parent = nullptr);
    ~TQ8UdpDev() override;

    // "NOSHEET" opens without sheet and class; otherwise both must be set.
    bool Open(const QString &parameter) override;
    bool Close(const QString &parameter) override;
    // A question setup report becomes a "start" broadcast; anything else is ignored.
    // Answers the length of the data.
    qint64 Write(const QByteArray &data) override;
    // Ports from Channel, then a cleared state and "standby".
    void ApplySettings() override;
    void Pause(const QString &parameter) override;
    void RefreshState() override;

    void OnDatagram(QByteArrayView bytes, const QHostAddress &peer, quint16 peerPort);
    // Handle with every error caught and logged; an error leaves nothing to answer.
    void HandleSafely(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection);
    // Has the handler answer the request and carries out the response; leaves reply.cmd
    // empty when there is nothing to answer. The connection is none for UDP.
    void Handle(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection);

    // Broadcasts the state message with the command; empty cmd is "standby", empty msgto
    // the whole class.
    void SendCommand(const QString &cmd, const QString &msgto, const QString &param);
    // SendCommand without the sheet's and the question's fields.
    void SendSimple(const QString &cmd, const QString &msgto, const QString &param);
    void SendStandby();
    // Only while the UDP broadcast setting is on.
    void QueueText(const QString &text, int kind, bool replace);
    // A picture stream (PictureStream::ToBytes) with its kind; only while the UDP
    // broadcast setting is on.
    void QueueStream(const QByteArray &stream, int kind, bool replace);
    // Only while the TCP broadcast setting is on; connection groups one after the other.
    void TcpSendAll(const QString &text);
    void FillQuestion(const TQ8ExamQuestion &question, TQ8CMsg &msg) const;
    TQ8CStudentInfo *FindStudent(const QString &msgfrom, bool allowAnyClass) const;

    // The teacher releases the student's terminal: another one may log on as the student.
    void ReleaseTerminal(TQ8CStudentInfo &student);

    TQ8UdpThread *SendThread() const { return m_sendThread.get(); }
    quint16 TcpPort() const { return m_tcpPort; }

    TQ8CMsg StateMsg;
    QString StateText;   // StateMsg as last serialised
    QString ClassId;     // decimal
    QString TeacherId;   // decimal
    QString RunMode;     // of the last "start"
    std::atomic<qint32> MsgCounter = 0;
    TQ8ExamSheet *Sheet = nullptr;       // not owned
    TQ8C_Class *Class = nullptr;         // not owned
    TQ8ExamActivity *Activity = nullptr; // not owned

private:
    // The classroom as the handler sees it now.
    ClassroomState classroom() const;
    SheetFields sheetFields() const;
    QString nextMsgId();
    void setPorts();
    void broadcastState(bool replace);
    // Has the received text answered, the readings fired; a text that does not parse is
    // logged, one from a terminal over its rate is dropped. The TCP peer gets the request logged.
    TQ8CMsg respond(const QString &text, TerminalConnection connection, const QString &tcpPeer = {});
    // Writes the log lines, fires the readings and has the last picture sent again.
    void carryOut(const TerminalResponse &response);
    // carryOut with errors of the readings' handlers caught and logged: then nothing is answered.
    void carryOutSafely(TerminalResponse &response);
    void handleTcpLine(TerminalConnection connection, const QString &peer, const QByteArray &line);
    void forgetConnection(TerminalConnection connection);
    // The TCP server stopped: none of its connections is open any more.
    void forgetConnections();
    void stampCommand(const QString &cmd, const QString &msgto, const QString &param);

    static const Clock &systemClock();

    const SessionSettings &m_settings;
    const SignedInTeacher &m_teacher;
    TerminalRequestHandler m_handler{m_settings, systemClock(), MsgCounter};
    std::unique_ptr<TQ8UdpThread> m_sendThread;
    std::unique_ptr<TerminalTcpServer> m_tcpServer;
    quint16 m_tcpPort = 0;
    QSet<TerminalConnection> m_tcpConnections; // open, as the TCP server reported them
    QElapsedTimer m_monotonic;                 // for the rate limit
    SenderRateLimit m_terminalLimit;
};
