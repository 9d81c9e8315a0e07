#pragma once

#include "devices/message/terminal_message.h"
#include "latency_record.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DatagramSockets;
class QUdpSocket;
class QTimer;
struct SimulatedTerminal;

struct FleetOptions
{
    QHostAddress server = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 7349;
    // Where the service's broadcasts arrive on this host: one socket takes them for every
    // simulated terminal (a loopback address other than the server's, so that the server's
    // own socket on the same port does not take them).
    QHostAddress broadcastAddress = QHostAddress(QStringLiteral("127.0.0.2"));
    bool tcp = false; // requests over TCP (port + 1) instead of UDP
    QString classId;
    QString teacherId;
    QStringList students; // as the terminals name them in msgfrom
    QString password;     // sent with every logon
    QString answer = QStringLiteral("A");
    QString comment;      // when set, sent after every accepted answer
    int lossPercent = 0;  // of the datagrams each terminal receives
    int retryMs = 300;    // a request without reply is sent again after this long
    int answers = 1;      // accepted answers each terminal waits for before it is done
    int pictures = 0;     // pictures each terminal waits for
    quint32 seed = 1;
    QString accessPoint = QStringLiteral("sim-ap");
};

// A class of simulated tablets speaking terminal messages over real sockets: each logs on,
// fetches the question state, answers every "start" it sees, may comment, and puts the
// pictures of the broadcast back together. Runs on the thread that calls Start.
class TerminalFleet : public QObject
{
public:
    explicit TerminalFleet(FleetOptions options);
    ~TerminalFleet() override;

    // Opens the sockets and sends every logon; throws LecternError when a socket cannot open.
    void Start();
    // Every logged-on terminal answers at once, as if a "start" for the question had come.
    void AnswerNow(const QString &qid, const QString &qno);
    bool Done() const;
    int Count() const { return int(m_terminals.size()); }
    int LoggedOn() const;
    int Answered() const; // terminals with every awaited answer accepted
    // No terminal waits for a reply.
    bool Idle() const;
    QString Summary() const;

    // Run when every terminal is done.
    std::function<void()> OnDone;

private:
    // The loopback address the n-th terminal speaks from.
    static QHostAddress terminalAddress(int n);
    void receiveBroadcasts();
    void receive(SimulatedTerminal &terminal, QByteArrayView bytes, bool lossy);
    // The message of a text frame or line; nothing when it does not parse.
    static std::optional<TQ8CMsg> parse(QByteArrayView bytes);
    void handle(SimulatedTerminal &terminal, const TQ8CMsg &message);
    void handleState(SimulatedTerminal &terminal, const TQ8CMsg &state);
    void queue(SimulatedTerminal &terminal, const QString &cmd, const TQ8CMsg *about = nullptr);
    void sendNext(SimulatedTerminal &terminal);
    void transmit(SimulatedTerminal &terminal);
    void retry();
    bool dropped();
    // Counts the terminal once it has everything it waits for; reports when all have.
    void checkDone(SimulatedTerminal &terminal);

    const FleetOptions m_options;
    const QString m_teacherAddress; // the msgto of every request
    std::vector<std::unique_ptr<SimulatedTerminal>> m_terminals;
    std::unique_ptr<QUdpSocket> m_broadcasts;
    std::unique_ptr<DatagramSockets> m_udp; // one socket for each terminal, over UDP
    QTimer *m_retryTimer = nullptr;
    qint64 m_msgCounter = 0;
    quint32 m_random;
    int m_droppedDatagrams = 0;
    int m_failures = 0;
    int m_doneTerminals = 0;
    bool m_doneReported = false;
    LatencyRecord m_logonLatency;
    LatencyRecord m_answerLatency;
};
