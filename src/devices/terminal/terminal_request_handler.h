#pragma once

#include "devices/message/terminal_message.h"
#include "devices/terminal/classroom_state.h"
#include "devices/terminal_connection.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <vector>

class Clock;
class TQ8CStudentInfo;
struct SessionSettings;

// A reading for the session: the student as the service names them, and what they sent.
struct TerminalReading
{
    QString podText;
    QString data;
};

// One request handled: the reply for the terminal and what else the service has to do.
struct TerminalResponse
{
    TQ8CMsg request;                       // as received
    TQ8CMsg reply;                         // nothing to answer while its cmd is empty
    std::vector<TerminalReading> readings; // for the session, in this order
    QStringList log;                       // lines for the program's log, in this order
    // The send queue sends the last picture once more, for a terminal that logged on late.
    bool resendPicture = false;
};

// What the terminal service does with each request: it checks the request against the
// classroom, binds the terminal to its student in the class's terminal registry, and
// answers the reply with the readings and log lines that follow. It knows no sockets and
// no threads: the service hands it every request with the classroom as it stands and
// carries out the response. Checks that every request must pass belong here, ahead of the
// dispatch on its command.
//
// Readings name the student by pod number when the student has a pod, otherwise by
// kPodlessPrefix and the student's Id: a terminal never produces a reading for pod 0,
// which belongs to the teacher's remote on the receiver.
class TerminalRequestHandler
{
public:
    static inline const QString kPodlessPrefix = QStringLiteral("id:");

    // Settings, clock and counter must outlive the handler; the settings are read at each
    // request, and the counter numbers the replies together with the service's broadcasts.
    TerminalRequestHandler(const SessionSettings &settings, const Clock &clock, std::atomic<qint32> &msgCounter);

    // Parses a received text and handles it; a text that is no message is only logged.
    TerminalResponse Respond(const QString &text, TerminalConnection connection, const ClassroomState &classroom);
    // The connection is the TCP connection the request came on, none over UDP.
    TerminalResponse Handle(const TQ8CMsg &request, TerminalConnection connection, const ClassroomState &classroom);

    // How readings name the student (see the class comment).
    static QString PodTextOf(const TQ8CStudentInfo &student);
    // The log line of a request whose handling failed; no request: the text did not parse.
    static QString ErrorLine(const TQ8CMsg *request, const QString &error);

private:
    using Command = void (TerminalRequestHandler::*)(const ClassroomState &classroom, TerminalResponse &response,
                                                     TerminalConnection connection);
    static const QHash<QString, Command> &commands();

    TerminalResponse handle(TQ8CMsg request, TerminalConnection connection, const ClassroomState &classroom,
                            const Clock &clock);
    void answer(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void comment(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void submit(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection,
                bool isComment);
    void questionInfo(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void standby(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void logon(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);

    void replyHeader(const ClassroomState &classroom, TerminalResponse &response, const TQ8CStudentInfo &student);
    void failureHeader(const ClassroomState &classroom, TerminalResponse &response);
    static bool terminalMayAnswerFor(const TQ8CMsg &request, const TQ8CStudentInfo &student);
    static void registerTerminal(const ClassroomState &classroom, const TQ8CMsg &request, TQ8CStudentInfo &student,
                                 TerminalConnection connection);

    const SessionSettings &m_settings;
    const Clock &m_clock;
    std::atomic<qint32> &m_msgCounter;
};
