/*
 * Runs each SimulatedTerminal as a queue of requests. Start opens a socket per terminal and queues
 * a logon. handle matches each reply against the request at the head of the outbox, may queue
 * follow-ups such as standby, getquesinfo, answer or comment, then pops the head and sends the
 * next request. Broadcasts arrive on one shared socket, are parsed once, and are handed to every
 * terminal. Over UDP a timer resends a head request that has had no reply. A terminal counts as
 * done once it has its awaited answers, comments and pictures, and OnDone runs once when every
 * terminal has.
 */
#include "terminal_fleet.h"

#include "core/clock.h"
#include "core/lectern_error.h"
#include "datagram_sockets.h"
#include "devices/message/picture_stream.h"
#include "picture_assembler.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <deque>

using namespace Qt::Literals::StringLiterals;

namespace {

// retry runs every 20 ms, so a resend goes out at the first tick on which retryMs has passed since
// the last send.
constexpr int kRetryTickMs = 20;
const QByteArray kTextFrameStart = "^C";
const QByteArray kTextFrameEnd = "\nC$";

// The message text of a datagram or line: a text frame's text, or the text as it came.
QString messageText(QByteArrayView bytes)
{
    // Anything without the text frame start is taken whole as the message text.
    if (!bytes.startsWith(kTextFrameStart))
        return QString::fromUtf8(bytes);
    // The text lies between the first newline and the "\nC$" trailer. A frame without a newline or
    // without the trailer yields an empty string.
    const qsizetype start = bytes.indexOf('\n');
    if (start < 0 || !bytes.endsWith(kTextFrameEnd))
        return {};
    return QString::fromUtf8(bytes.sliced(start + 1, bytes.size() - start - 1 - kTextFrameEnd.size()));
}

// The local wall time from the UTC clock and the offset at start: the local clock looks at
// the time zone file at every reading, which a fleet of thousands cannot afford.
class WallClock final : public Clock
{
public:
    // The offset is read once per process, so a change of offset during a run is not followed.
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().addSecs(m_offsetS); }

private:
    const int m_offsetS = QDateTime::currentDateTime().offsetFromUtc();
};

const WallClock &wallClock()
{
    // Built on first use and shared by every message the fleet makes.
    static const WallClock clock;
    return clock;
}

} // namespace

struct SimulatedTerminal
{
    QString studentId;
    QString deviceId;
    QString address; // the msgfrom of its requests
    int udpSocket = -1; // of the fleet's DatagramSockets
    std::unique_ptr<QTcpSocket> tcp;
    // Requests are sent one at a time. Later ones wait until handle pops the head on its matching
    // reply.
    std::deque<TQ8CMsg> outbox; // the first one is in flight
    // Restarted by every transmission, including resends, and compared with retryMs in retry.
    QElapsedTimer lastSent;
    // Restarted only when a request is first sent, so latencies include the time spent on resends.
    QElapsedTimer firstSent;
    bool loggedOn = false;
    bool done = false; // has everything it waits for
    int answersOk = 0;
    int commentsOk = 0;
    // The sheetno/qid/qno of the last question answered, which keeps a repeated "start" from being
    // answered twice.
    QString answeredQuestion;
    PictureAssembler pictures;
    int picturesOk = 0;
};

TerminalFleet::TerminalFleet(FleetOptions options)
    : m_options(std::move(options)),
      m_teacherAddress(TQ8CMsg::FormatAddress(m_options.classId, m_options.teacherId, {})), m_random(m_options.seed)
{
    for (int n = 0; n < m_options.students.size(); ++n) {
        auto terminal = std::make_unique<SimulatedTerminal>();
        terminal->studentId = m_options.students.at(n);
        terminal->deviceId = u"SIM-"_s + terminal->studentId;
        terminal->address = TQ8CMsg::FormatAddress(m_options.classId, {}, terminal->studentId);
        m_terminals.push_back(std::move(terminal));
    }
}

TerminalFleet::~TerminalFleet() = default;

// Every tablet of a class has an address of its own, and the service limits what one
// address may send: on loopback each simulated one takes its own from 127.1.0.0/16.
QHostAddress TerminalFleet::terminalAddress(int n)
{
    return QHostAddress((127u << 24) | (1u << 16) | quint32(n / 250) << 8 | quint32(n % 250 + 1));
}

void TerminalFleet::Start()
{
    m_broadcasts = std::make_unique<QUdpSocket>();
    // Shared binding lets this socket take the port together with other sockets on the host.
    if (!m_broadcasts->bind(m_options.broadcastAddress, m_options.port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        throw LecternError(u"broadcast socket: "_s + m_broadcasts->errorString());
    QObject::connect(m_broadcasts.get(), &QUdpSocket::readyRead, this, [this] { receiveBroadcasts(); });

    if (!m_options.tcp)
        m_udp = std::make_unique<DatagramSockets>([this](int socket, QByteArrayView datagram) {
            receive(*m_terminals[size_t(socket)], datagram, true);
        });
    for (size_t n = 0; n < m_terminals.size(); ++n) {
        SimulatedTerminal *terminal = m_terminals[n].get();
        const QHostAddress address = terminalAddress(int(n));
        if (m_options.tcp) {
            terminal->tcp = std::make_unique<QTcpSocket>();
            QTcpSocket *socket = terminal->tcp.get();
            if (!socket->bind(address, 0))
                throw LecternError(u"terminal socket: "_s + socket->errorString());
            // Replies come as lines. trimmed strips the line end, and TCP input is passed as not
            // lossy.
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, terminal, socket] {
                while (socket->canReadLine())
                    receive(*terminal, socket->readLine().trimmed(), false);
            });
            // The service takes TCP requests one port above its UDP port.
            socket->connectToHost(m_options.server, m_options.port + 1);
        } else {
            terminal->udpSocket = m_udp->Open(address);
        }
        terminal->firstSent.start();
        // Every terminal's first request is its logon. The ones that follow are queued by handle.
        queue(*terminal, u"logon"_s);
    }
    // Parented to the fleet, so it is deleted with it.
    m_retryTimer = new QTimer(this);
    QObject::connect(m_retryTimer, &QTimer::timeout, this, [this] { retry(); });
    m_retryTimer->start(kRetryTickMs);
}

void TerminalFleet::AnswerNow(const QString &qid, const QString &qno)
{
    // A "start" is made locally with an empty sheetno. handleState skips terminals that are not
    // logged on or that already answered the same key.
    TQ8CMsg start(wallClock());
    start.cmd = u"start"_s;
    start.qid = qid;
    start.qno = qno;
    for (const auto &terminal : m_terminals)
        handleState(*terminal, start);
}

void TerminalFleet::receiveBroadcasts()
{
    while (m_broadcasts->hasPendingDatagrams()) {
        const QByteArray datagram = m_broadcasts->receiveDatagram().data();
        // A text is read once for the whole class, as each tablet reads it once for itself:
        // read for every terminal, a broadcast would cost the fleet more than the service.
        const std::optional<TQ8CMsg> message = datagram.startsWith("^H") ? std::nullopt : parse(datagram);
        for (const auto &terminal : m_terminals) {
            // Without a message, which means a picture packet or text that did not parse, each
            // terminal goes through receive on its own. A picture then reaches each terminal's
            // assembler, and unparseable text counts one failure per terminal.
            if (!message)
                receive(*terminal, datagram, true);
            else if (!dropped() && !message->cmd.isEmpty())
                handle(*terminal, *message);
        }
    }
}

std::optional<TQ8CMsg> TerminalFleet::parse(QByteArrayView bytes)
{
    // A received message's stamp is read from its text, and the fleet never looks at it: a
    // copy of a blank one spares a reading of the clock for every datagram.
    static const TQ8CMsg blank(wallClock());
    // FromText throws LecternError on text it cannot read, which becomes nullopt.
    TQ8CMsg message = blank;
    try {
        message.FromText(messageText(bytes));
    } catch (const LecternError &) {
        return std::nullopt;
    }
    return message;
}

bool TerminalFleet::dropped()
{
    if (m_options.lossPercent <= 0)
        return false;
    // A 32-bit linear congruential step whose upper bits, taken modulo 100, give 0..99. With
    // lossPercent 10, the values 0 to 9 drop the datagram.
    m_random = m_random * 1103515245u + 12345u;
    if (int((m_random >> 16) % 100) >= m_options.lossPercent)
        return false;
    ++m_droppedDatagrams;
    return true;
}

void TerminalFleet::receive(SimulatedTerminal &terminal, QByteArrayView bytes, bool lossy)
{
    // Only UDP datagrams can be dropped. TCP lines always arrive.
    if (lossy && dropped())
        return;
    if (bytes.startsWith("^H")) {
        const std::optional<QByteArray> stream = terminal.pictures.Add(bytes.toByteArray());
        // A picture counts only when the joined stream is also accepted by
        // PictureStream::FromBytes.
        if (stream && PictureStream::FromBytes(*stream)) {
            ++terminal.picturesOk;
            checkDone(terminal);
        }
        return;
    }
    const std::optional<TQ8CMsg> message = parse(bytes);
    if (!message)
        ++m_failures;
    else if (!message->cmd.isEmpty())
        handle(terminal, *message);
}

void TerminalFleet::handle(SimulatedTerminal &terminal, const TQ8CMsg &message)
{
    // Messages to "all" carry question state and are handled whatever the terminal is waiting for.
    if (TQ8CMsg::ParseAddress(message.msgto).studentId == u"all"_s) {
        handleState(terminal, message);
        return;
    }
    if (terminal.outbox.empty())
        return; // a late reply to a request already answered
    const QString asked = terminal.outbox.front().cmd;
    const double ms = double(terminal.firstSent.nsecsElapsed()) / 1e6;
    // A refused answer still pops the request below, so it is not retried.
    if (message.cmd == u"answer_failure"_s) {
        ++m_failures;
    } else if (asked == u"logon"_s && message.cmd == u"logon_ok"_s) {
        terminal.loggedOn = true;
        m_logonLatency.Add(ms);
        // Queued behind the logon still at the head, so it goes out once the pop below sends the
        // next request.
        queue(terminal, u"standby"_s);
    } else if (asked == u"answer"_s && message.cmd == u"answer_ok"_s) {
        ++terminal.answersOk;
        m_answerLatency.Add(ms);
        if (!m_options.comment.isEmpty())
            queue(terminal, u"comment"_s, &terminal.outbox.front());
    } else if (asked == u"comment"_s && message.cmd == u"answer_ok"_s) {
        ++terminal.commentsOk;
    } else if (asked == u"standby"_s) {
        handleState(terminal, message);
        if (message.qno.toInt() > 0)
            queue(terminal, u"getquesinfo"_s, &message);
    } else if (asked != u"getquesinfo"_s || message.cmd != u"quesinfo"_s) {
        // Any other pairing leaves the head in place, so UDP keeps resending it.
        return; // not the reply awaited
    }
    terminal.outbox.pop_front();
    sendNext(terminal);
    checkDone(terminal);
}

void TerminalFleet::handleState(SimulatedTerminal &terminal, const TQ8CMsg &state)
{
    if (state.cmd != u"start"_s || !terminal.loggedOn)
        return;
    const QString question = state.sheetno + u'/' + state.qid + u'/' + state.qno;
    if (question == terminal.answeredQuestion)
        return;
    terminal.answeredQuestion = question;
    queue(terminal, u"answer"_s, &state);
}

void TerminalFleet::queue(SimulatedTerminal &terminal, const QString &cmd, const TQ8CMsg *about)
{
    TQ8CMsg request(wallClock());
    request.msgfrom = terminal.address;
    // Every request goes to the teacher's address and carries the terminal's device ID and access
    // point.
    request.msgto = m_teacherAddress;
    request.cmd = cmd;
    request.custom_param2 = terminal.deviceId;
    request.custom_param4 = m_options.accessPoint;
    // Only logon, answer and comment carry data. standby and getquesinfo send none.
    if (cmd == u"logon"_s)
        request.data = m_options.password;
    else if (cmd == u"answer"_s)
        request.data = m_options.answer;
    else if (cmd == u"comment"_s)
        request.data = m_options.comment;
    if (about) {
        request.qid = about->qid;
        request.qno = about->qno;
    }
    terminal.outbox.push_back(request);
    // With more than one entry the head is still in flight, so this request waits for handle to
    // send it.
    if (terminal.outbox.size() == 1)
        sendNext(terminal);
}

void TerminalFleet::sendNext(SimulatedTerminal &terminal)
{
    if (terminal.outbox.empty())
        return;
    // A new msgid is set per request, not per transmission: a resend reuses the same msgid.
    terminal.outbox.front().msgid = QString::number(++m_msgCounter);
    terminal.firstSent.start();
    transmit(terminal);
}

void TerminalFleet::transmit(SimulatedTerminal &terminal)
{
    const QByteArray text = terminal.outbox.front().ToText().toUtf8();
    terminal.lastSent.start();
    // TCP requests are newline-ended lines. A failed UDP send is not checked, because retry
    // resends it.
    if (terminal.tcp)
        terminal.tcp->write(text + '\n');
    else
        m_udp->SendTo(terminal.udpSocket, text, m_options.server, m_options.port);
}

void TerminalFleet::retry()
{
    // TCP terminals are never resent to, since the stream carries its own delivery.
    for (const auto &terminal : m_terminals)
        if (!terminal->outbox.empty() && !terminal->tcp && terminal->lastSent.elapsed() >= m_options.retryMs)
            transmit(*terminal);
}

bool TerminalFleet::Done() const
{
    return m_doneTerminals == Count();
}

void TerminalFleet::checkDone(SimulatedTerminal &terminal)
{
    // When a comment is configured, each terminal waits for as many accepted comments as answers.
    const int comments = m_options.comment.isEmpty() ? 0 : m_options.answers;
    if (!terminal.done && terminal.loggedOn && terminal.answersOk >= m_options.answers
        && terminal.commentsOk >= comments && terminal.picturesOk >= m_options.pictures) {
        // The done flag keeps a terminal from being counted twice in m_doneTerminals.
        terminal.done = true;
        ++m_doneTerminals;
    }
    // m_doneReported makes OnDone run at most once, however many later replies call this.
    if (m_doneReported || !Done())
        return;
    m_doneReported = true;
    if (OnDone)
        OnDone();
}

int TerminalFleet::LoggedOn() const
{
    return int(std::count_if(m_terminals.begin(), m_terminals.end(), [](const auto &t) { return t->loggedOn; }));
}

int TerminalFleet::Answered() const
{
    return int(std::count_if(m_terminals.begin(), m_terminals.end(),
                             [this](const auto &t) { return t->answersOk >= m_options.answers; }));
}

bool TerminalFleet::Idle() const
{
    // True also before Start, when no request has been queued yet.
    return std::all_of(m_terminals.begin(), m_terminals.end(), [](const auto &t) { return t->outbox.empty(); });
}

QString TerminalFleet::Summary() const
{
    const auto count = [this](auto field) {
        return int(std::count_if(m_terminals.begin(), m_terminals.end(), field));
    };
    // Stays 0 when no comment is configured, even though no comments are awaited then.
    const int commented = count([this](const auto &t) { return !m_options.comment.isEmpty() && t->commentsOk >= m_options.answers; });
    // With pictures set to 0, every terminal counts as pictured.
    const int pictured = count([this](const auto &t) { return t->picturesOk >= m_options.pictures; });
    const QString total = u"/"_s + QString::number(Count());
    return u"terminals: "_s + QString::number(Count()) + u"\nlogged on: "_s + QString::number(LoggedOn()) + total
           + u"\nanswered: "_s + QString::number(Answered()) + total + u"\ncommented: "_s + QString::number(commented)
           + total + u"\npictures: "_s + QString::number(pictured) + total + u"\nfailures: "_s
           + QString::number(m_failures) + u"\ndropped datagrams: "_s + QString::number(m_droppedDatagrams)
           + u"\nlogon latency: "_s + m_logonLatency.Summary() + u"\nanswer latency: "_s + m_answerLatency.Summary()
           + u'\n';
}
