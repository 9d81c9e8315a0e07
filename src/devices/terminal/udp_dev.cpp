/*
 * Drives the classroom terminals over two transports: a TQ8UdpThread that broadcasts and answers
 * datagrams on the channel port, and a TerminalTcpServer on the port one above it. Open builds
 * both once, wires the server's opened, closed and lineReceived signals to this object and applies
 * the settings; Close tears both down. The question setup write and the command methods fill the
 * shared StateMsg. broadcastState then queues its text for UDP and sends it to every TCP
 * connection in delayed groups. Requests from either transport pass through respond, which parses
 * them, limits each terminal's rate, lets m_handler build the reply and carries out its side
 * effects.
 */
#include "devices/terminal/udp_dev.h"

#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "devices/terminal/sheet_fields.h"
#include "devices/terminal/terminal_tcp_server.h"
#include "devices/udp/udp_thread.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"
#include "model/signed_in_teacher.h"

#include <QDateTime>
#include <QHostAddress>

using namespace Qt::Literals::StringLiterals;

namespace {

// The question setup report of the receiver, which the session also writes to this device.
const QByteArray kQuestionSetup("\x00\xB1\x01", 3);
// Index of the mode byte in the setup report; Write needs more than kModeByte bytes.
constexpr int kModeByte = 4;
// The bits are tested in Write to choose RunMode and qtype.
constexpr quint8 kSeveralLetters = 0x01;
constexpr quint8 kSeveralQuestions = 0x02;
constexpr quint8 kCollectStored = 0x08;

const QString kIsAnswerTag = u"[isAnswer="_s;

// Example: " 6000" gives 6000; "abc", "0", "-5" and "65535" give kDefaultPort.
quint16 portOf(const QString &channel)
{
    bool ok = false;
    const int port = channel.trimmed().toInt(&ok);
    // The TCP port lies one above, so the highest port is not usable.
    return ok && port > 0 && port < 0xFFFF ? quint16(port) : TQ8UdpDev::kDefaultPort;
}

QString now()
{
    return TQ8CMsg::FormatTime(QDateTime::currentDateTime());
}

const SystemClock kSystemClock;

} // namespace

const Clock &TQ8UdpDev::systemClock()
{
    return kSystemClock;
}

TQ8UdpDev::TQ8UdpDev(const SessionSettings &settings, const SignedInTeacher &teacher, QObject *parent)
    : TQ8DevIntf(parent), m_settings(settings), m_teacher(teacher),
      m_terminalLimit(kMaxRequestsPerTerminal, u"来自终端"_s)
{
    // Times passed to the terminal rate limit are taken from this timer.
    m_monotonic.start();
    DeviceName = kDeviceName;
    Channel = QString::number(kDefaultPort);
}

TQ8UdpDev::~TQ8UdpDev()
{
    Close({});
}

bool TQ8UdpDev::Open(const QString &parameter)
{
    const SessionSettings &settings = m_settings;
    // The thread and the server are made once and reused by later Open calls, so send settings are
    // copied only at creation.
    if (!m_sendThread) {
        m_sendThread = std::make_unique<TQ8UdpThread>();
        m_sendThread->CmdDelay = settings.udpCmdDelayMs;
        m_sendThread->RepeatTimes = settings.udpRepeatTimes;
        m_sendThread->PkgSize = settings.udpPkgSize;
        m_sendThread->PkgDelay = settings.udpPkgDelayMs;
        m_sendThread->RepeatDelay = settings.udpRepeatDelayMs;
        m_sendThread->IdleRepeatCycles = settings.udpIdleRepeatDelayCycle;
        if (!settings.udpBroadcastAddress.isEmpty())
            m_sendThread->BroadcastAddress = settings.udpBroadcastAddress;
    }
    if (!m_tcpServer) {
        m_tcpServer = std::make_unique<TerminalTcpServer>();
        connect(m_tcpServer.get(), &TerminalTcpServer::lineReceived, this, &TQ8UdpDev::handleTcpLine);
        connect(m_tcpServer.get(), &TerminalTcpServer::opened, this,
                [this](TerminalConnection connection) { m_tcpConnections.insert(connection); });
        connect(m_tcpServer.get(), &TerminalTcpServer::closed, this, &TQ8UdpDev::forgetConnection);
    }
    // With an empty channel, nothing is wired or opened, but the send thread is still started.
    if (!Channel.isEmpty()) {
        const bool noSheet = parameter == kNoSheet;
        if (!noSheet) {
            // Thrown before anything is started or listening.
            if (!Sheet || !Class)
                throw LecternError(u"Q8UdpDev.Open: Sheet and Class info not found"_s);
            ClassId = QString::number(Class->Id);
        }
        if (Class)
            Class->Students.Terminals.SetSizes(settings.deviceIndexCount, settings.tcpGroupCount);
        TeacherId = QString::number(m_teacher.userId);
        // Rebound on each Open, so datagrams reach OnDatagram.
        m_sendThread->OnReceive = [this](QByteArrayView bytes, const QHostAddress &peer, quint16 port) {
            OnDatagram(bytes, peer, port);
        };
        // With kNoSheet, only the ports are set and no standby is sent.
        if (noSheet)
            setPorts();
        else
            ApplySettings();
        m_sendThread->SetActive(true);
        if (!m_tcpServer->IsActive())
            m_tcpServer->Listen(m_tcpPort);
        Active = m_sendThread->IsActive() && m_tcpServer->IsActive();
    }
    m_sendThread->SetState(TQ8UdpThread::State::Running);
    m_sendThread->Start();
    return Active;
}

bool TQ8UdpDev::Close(const QString &)
{
    if (m_sendThread) {
        m_sendThread->SetActive(false);
        m_sendThread->SetState(TQ8UdpThread::State::Stopping);
        // Stopped first, so no more datagrams are handled during teardown.
        m_sendThread.reset();
    }
    m_tcpServer.reset(); // stops it
    // The server's Stop emits no closed for the open connections, so they are forgotten here.
    forgetConnections();
    // The activity's terminals end with it; bindings stay with the students.
    if (Class)
        Class->Students.Terminals.Clear();
    ClassId.clear();
    TeacherId.clear();
    Active = false;
    return true;
}

void TQ8UdpDev::setPorts()
{
    if (!m_sendThread || !m_tcpServer)
        return;
    // Example: Channel "6000" gives UDP 6000 and TCP 6001.
    const quint16 port = portOf(Channel);
    m_sendThread->SetPort(QString::number(port));
    const quint16 tcpPort = port + 1;
    if (tcpPort == m_tcpPort)
        return;
    m_tcpPort = tcpPort;
    // While not listening, only the new port is stored; the next Listen uses it.
    if (!m_tcpServer->IsActive())
        return;
    m_tcpServer->Stop();
    // Stop drops every connection without closed signals, so their ids are cleared before
    // listening again.
    forgetConnections();
    m_tcpServer->Listen(m_tcpPort);
}

void TQ8UdpDev::ApplySettings()
{
    setPorts();
    StateMsg.Clear();
    SendStandby();
}

qint64 TQ8UdpDev::Write(const QByteArray &data)
{
    // Anything other than an active setup report longer than kModeByte is accepted and ignored,
    // and its full size is reported as written.
    if (!Active || data.size() <= kModeByte || !data.startsWith(kQuestionSetup))
        return data.size();
    const ClassroomState room = classroom();
    StateMsg.Clear();
    StateMsg.msgid = nextMsgId();
    StateMsg.createTime = now();
    StateMsg.msgfrom = room.TeacherAddress();
    StateMsg.msgto = room.StudentAddress(u"all"_s);
    StateMsg.cmd = u"start"_s;
    const auto mode = quint8(data.at(kModeByte));
    // Example: mode 0x02 gives AllInOne, 0x0A gives BatchCollect, and 0x08 without 0x02 gives
    // OneByOne, because the collect bit only matters with several questions.
    if (!(mode & kSeveralQuestions))
        RunMode = u"OneByOne"_s;
    else
        RunMode = mode & kCollectStored ? u"BatchCollect"_s : u"AllInOne"_s;
    StateMsg.runmode = RunMode;
    const QString override = Sheet ? Sheet->QuesTypeOverride : QString();
    // The sheet's override wins; otherwise the several-letters bit chooses "2" and its absence
    // "1".
    StateMsg.qtype = !override.isEmpty() ? override : mode & kSeveralLetters ? u"2"_s : u"1"_s;
    const SheetFields fields = sheetFields();
    fields.FillSheet(StateMsg);
    if (Sheet) {
        StateMsg.sheetno = QString::number(Sheet->Id);
        if (RunMode == u"OneByOne"_s)
            fields.FillCurrentQuestion(StateMsg);
    }
    fields.AddShowSlidesTag(StateMsg);
    // true lets the UDP queue replace what it holds.
    broadcastState(true);
    return data.size();
}

void TQ8UdpDev::Pause(const QString &)
{
    if (m_sendThread)
        m_sendThread->SetState(TQ8UdpThread::State::Paused);
}

void TQ8UdpDev::RefreshState()
{
    StateText = StateMsg.ToText();
}

void TQ8UdpDev::stampCommand(const QString &cmd, const QString &msgto, const QString &param)
{
    const ClassroomState room = classroom();
    StateMsg.msgid = nextMsgId();
    StateMsg.createTime = now();
    // StateMsg is not cleared, so fields that are not overwritten here or by the caller keep their
    // earlier values.
    StateMsg.cmd = cmd.isEmpty() ? u"standby"_s : cmd;
    StateMsg.msgfrom = room.TeacherAddress();
    StateMsg.msgto = msgto.isEmpty() ? room.StudentAddress(u"all"_s) : msgto;
    StateMsg.custom_param1 = param;
}

void TQ8UdpDev::SendCommand(const QString &cmd, const QString &msgto, const QString &param)
{
    const SheetFields fields = sheetFields();
    stampCommand(cmd, msgto, param);
    fields.AddShowSlidesTag(StateMsg);
    const TQ8ExamQuestion *current = fields.CurrentQuestion();
    // An explanation shown with no current question is marked as not an answer, and the tag is
    // added only once.
    if (StateMsg.cmd == u"showanswer"_s && !current && (param == u"PPT讲解"_s || param == u"图片讲解"_s)
        && !StateMsg.custom_param3.contains(kIsAnswerTag))
        StateMsg.custom_param3 += kIsAnswerTag + u"False]"_s;
    fields.FillSheet(StateMsg);
    // Unlike Write, qtype here is just the sheet's override, empty without one.
    StateMsg.qtype = Sheet ? Sheet->QuesTypeOverride : QString();
    if (current)
        fields.FillQuestion(*current, StateMsg);
    // A non-blank param is written again last, so it stands over whatever the fill calls put in
    // custom_param1; a blank one leaves their value.
    if (!param.trimmed().isEmpty())
        StateMsg.custom_param1 = param;
    broadcastState(false);
}

void TQ8UdpDev::SendSimple(const QString &cmd, const QString &msgto, const QString &param)
{
    // Sends only the stamped header fields, without sheet or question fields.
    stampCommand(cmd, msgto, param);
    broadcastState(false);
}

void TQ8UdpDev::SendStandby()
{
    SendCommand({}, {}, {});
}

void TQ8UdpDev::broadcastState(bool replace)
{
    StateText = StateMsg.ToText();
    // replace affects only the UDP queue; TCP always gets the text.
    QueueText(StateText, kTextKind, replace);
    TcpSendAll(StateText);
}

void TQ8UdpDev::QueueText(const QString &text, int kind, bool replace)
{
    // With UDP broadcast disabled, nothing is queued; TCP sending is decided separately.
    if (m_sendThread && m_settings.useUdpBroadcast)
        m_sendThread->QueueText(text, kind, replace);
}

void TQ8UdpDev::QueueStream(const QByteArray &stream, int kind, bool replace)
{
    if (m_sendThread && m_settings.useUdpBroadcast)
        m_sendThread->QueueStream(stream, kind, replace);
}

void TQ8UdpDev::TcpSendAll(const QString &text)
{
    if (!m_settings.enableTcpServer || !m_tcpServer || !m_tcpServer->IsActive())
        return;
    std::vector<std::vector<TerminalConnection>> groups;
    for (const TerminalConnection connection : std::as_const(m_tcpConnections)) {
        // A connection with no group, or a negative one, goes to group 0. Example: connections in
        // groups 2 and 0 give three groups with group 1 empty, which WriteGroups skips without
        // adding a pause.
        const int group = Class ? std::max(0, Class->Students.Terminals.ConnectionGroup(connection).value_or(0)) : 0;
        if (size_t(group) >= groups.size())
            groups.resize(size_t(group) + 1);
        groups[size_t(group)].push_back(connection);
    }
    // The newline ends the line that terminals read.
    m_tcpServer->WriteGroups(std::move(groups), text.toUtf8() + '\n', m_settings.tcpGroupDelayMs);
}

void TQ8UdpDev::FillQuestion(const TQ8ExamQuestion &question, TQ8CMsg &msg) const
{
    sheetFields().FillQuestion(question, msg);
}

TQ8CStudentInfo *TQ8UdpDev::FindStudent(const QString &msgfrom, bool allowAnyClass) const
{
    return classroom().FindStudent(msgfrom, allowAnyClass);
}

ClassroomState TQ8UdpDev::classroom() const
{
    return {.classId = ClassId,
            .teacherId = TeacherId,
            .schoolClass = Class,
            .sheet = Sheet,
            .activity = Activity,
            .state = StateMsg,
            .runMode = RunMode,
            .answerMode = AnswerMode};
}

SheetFields TQ8UdpDev::sheetFields() const
{
    return {Sheet, Activity};
}

QString TQ8UdpDev::nextMsgId()
{
    return QString::number(++MsgCounter);
}

void TQ8UdpDev::OnDatagram(QByteArrayView bytes, const QHostAddress &peer, quint16 peerPort)
{
    const TQ8CMsg reply = respond(QString::fromUtf8(bytes), {});
    // An empty cmd means there is nothing to send: the parse failed, the terminal was over its
    // rate, or carrying out the reply failed.
    if (reply.cmd.isEmpty() || !m_sendThread)
        return;
    try {
        m_sendThread->SendTo(peer, peerPort, reply.ToText());
    } catch (const LecternError &error) {
        WriteLog(u"UDP回复出错："_s + peer.toString() + u' ' + error.text());
    }
}

void TQ8UdpDev::handleTcpLine(TerminalConnection connection, const QString &peer, const QByteArray &line)
{
    WriteLog(u"TcpServerExec 1: "_s + peer);
    // Unlike the UDP path, a reply is written even when its cmd is empty.
    const TQ8CMsg reply = respond(QString::fromUtf8(line), connection, peer);
    const QString text = reply.ToText();
    WriteLog(u"TcpServerExec 3: "_s + peer + u' ' + TerminalRequestHandler::LogText(reply));
    if (m_tcpServer)
        m_tcpServer->Write(connection, text.toUtf8() + '\n');
    WriteLog(u"TcpServerExec 4: "_s);
}

TQ8CMsg TQ8UdpDev::respond(const QString &text, TerminalConnection connection, const QString &tcpPeer)
{
    QString errorLine;
    // One request time serves both parsing and handling.
    const RequestTime time = m_handler.TimeOfRequest();
    const std::optional<TQ8CMsg> request = TerminalRequestHandler::Parse(text, time, errorLine);
    if (!tcpPeer.isEmpty())
        WriteLog(u"TcpServerExec 2: "_s + tcpPeer + u' '
                 + (request ? TerminalRequestHandler::LogText(*request)
                            : text.left(TerminalRequestHandler::kMaxLoggedFieldChars)));
    if (!request) {
        WriteLog(errorLine);
        return {};
    }
    // The limit is keyed by the terminal text cut to kMaxTerminalTextChars; requests without
    // terminal text are not limited.
    const QString terminal = request->custom_param2.left(TerminalRequestHandler::kMaxTerminalTextChars);
    if (!terminal.isEmpty() && !m_terminalLimit.Allow(terminal, m_monotonic.elapsed()))
        return {};
    TerminalResponse response = m_handler.Handle(*request, connection, classroom(), time);
    carryOutSafely(response);
    return std::move(response.reply);
}

void TQ8UdpDev::ReleaseTerminal(TQ8CStudentInfo &student)
{
    WriteLog(u"教师解除终端绑定:"_s + student.StudentNo + u" deviceId="_s + student.TerminalId);
    m_handler.Release(student);
}

void TQ8UdpDev::Handle(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    // Errors from carryOut leave this method; HandleSafely catches them instead.
    const TerminalResponse response = m_handler.Handle(request, connection, classroom());
    carryOut(response);
    reply = response.reply;
}

void TQ8UdpDev::HandleSafely(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    TerminalResponse response = m_handler.Handle(request, connection, classroom());
    carryOutSafely(response);
    reply = response.reply;
}

void TQ8UdpDev::carryOut(const TerminalResponse &response)
{
    for (const QString &line : response.log)
        WriteLog(line);
    for (const TerminalReading &reading : response.readings)
        DoReadData(reading.podText, reading.data);
    // One rebroadcast is requested from the send thread.
    if (response.resendPicture && m_sendThread)
        m_sendThread->RebroadcastCount = 1;
}

void TQ8UdpDev::carryOutSafely(TerminalResponse &response)
{
    try {
        carryOut(response);
        return;
    } catch (const LecternError &error) {
        WriteLog(TerminalRequestHandler::ErrorLine(&response.request, error.text()));
    } catch (const std::exception &error) {
        WriteLog(TerminalRequestHandler::ErrorLine(&response.request, QString::fromUtf8(error.what())));
    }
    // Reached only after an error: it is logged and the reply's cmd is cleared, so OnDatagram
    // sends nothing.
    response.reply.cmd.clear();
}

void TQ8UdpDev::forgetConnection(TerminalConnection connection)
{
    // Runs on the server's closed signal and drops the connection's binding to a terminal.
    m_tcpConnections.remove(connection);
    if (Class)
        Class->Students.Terminals.ForgetConnection(connection);
}

void TQ8UdpDev::forgetConnections()
{
    for (const TerminalConnection connection : std::as_const(m_tcpConnections))
        if (Class)
            Class->Students.Terminals.ForgetConnection(connection);
    m_tcpConnections.clear();
}
