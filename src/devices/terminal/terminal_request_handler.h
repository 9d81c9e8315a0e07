#pragma once

#include "devices/message/terminal_message.h"
#include "devices/terminal/classroom_state.h"
#include "devices/terminal_connection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

class Clock;
class TQ8ExamActivity;
class TQ8CStudentInfo;
struct SessionSettings;

// A reading for the session: the student as the service names them, and what they sent.
struct TerminalReading
{
    QString podText;
    QString data;
};

// The time of one request, read once for all it needs: the stamp of the request and of its
// reply, and the milliseconds its rules go by (a reading of the local time costs a look at
// the time zone).
struct RequestTime
{
    explicit RequestTime(const Clock &clock);

    qint64 ms = 0;  // since the epoch
    QString stamp;  // as TQ8CMsg::FormatTime writes it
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
// which belongs to the teacher's remote on the receiver, nor one shaped like the
// receiver's own status reply (no pod, data starting 0xB1 0xB2).
//
// Every terminal on the network may be hostile. So a student bound to a terminal that is
// still heard from is not taken over by another terminal's logon, wrong passwords of a
// student slow further attempts down, a retried answer (same terminal, message id and
// answer) reaches the session only once within the activity, a terminal that has not
// logged on learns only the short state, texts taken from terminals are cut before they
// are kept or logged, and the lock password never reaches the log.
class TerminalRequestHandler
{
public:
    static inline const QString kPodlessPrefix = QStringLiteral("id:");
    static constexpr int kMaxTerminalTextChars = 64;   // terminal id, access point
    static constexpr int kMaxLoggedFieldChars = 256;   // of a request's field in a log line
    // A bound terminal not heard from for this long may be replaced by another one's logon.
    static constexpr qint64 kBindingTimeoutMs = 3 * 60 * 1000;
    // Wrong passwords of a student allowed before each further attempt waits, doubling
    // from kFirstPasswordDelayMs up to kMaxPasswordDelayMs.
    static constexpr int kFreePasswordAttempts = 3;
    static constexpr qint64 kFirstPasswordDelayMs = 1000;
    static constexpr qint64 kMaxPasswordDelayMs = 60 * 1000;
    // Answers remembered to recognise retries; beyond it the memory starts afresh.
    static constexpr qsizetype kMaxRememberedAnswers = 20000;

    // Settings, clock and counter must outlive the handler; the settings are read at each
    // request, and the counter numbers the replies together with the service's broadcasts.
    TerminalRequestHandler(const SessionSettings &settings, const Clock &clock, std::atomic<qint32> &msgCounter);

    // A reading of the handler's clock for a request just received.
    RequestTime TimeOfRequest() const { return RequestTime(m_clock); }
    // The request a received text carries, stamped with the time when it carries no stamp; a
    // malformed message gives nothing and its log line. A text without the message's tags is
    // a request with no command.
    static std::optional<TQ8CMsg> Parse(const QString &text, const RequestTime &time, QString &errorLine);
    // The connection is the TCP connection the request came on, none over UDP. Without a
    // time, the handler reads its clock.
    TerminalResponse Handle(const TQ8CMsg &request, TerminalConnection connection, const ClassroomState &classroom);
    TerminalResponse Handle(const TQ8CMsg &request, TerminalConnection connection, const ClassroomState &classroom,
                            const RequestTime &time);

    // The teacher releases the student's terminal: any terminal may log on as the student at
    // once, and the released one speaks for the student again only after a logon of its own.
    void Release(TQ8CStudentInfo &student);

    // How readings name the student (see the class comment).
    static QString PodTextOf(const TQ8CStudentInfo &student);
    // The log line of a request whose handling failed; no request: the text did not parse.
    static QString ErrorLine(const TQ8CMsg *request, const QString &error);
    // The message as a log line may show it: without passwords, every field cut short.
    static QString LogText(const TQ8CMsg &message);

private:
    using Command = void (TerminalRequestHandler::*)(const ClassroomState &classroom, TerminalResponse &response,
                                                     TerminalConnection connection);
    static const QHash<QString, Command> &commands();

    TerminalResponse handle(TQ8CMsg request, TerminalConnection connection, const ClassroomState &classroom,
                            const RequestTime &time);
    void answer(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void comment(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void submit(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection,
                bool isComment);
    void questionInfo(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void standby(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);
    void logon(const ClassroomState &classroom, TerminalResponse &response, TerminalConnection connection);

    void replyHeader(const ClassroomState &classroom, TerminalResponse &response, const TQ8CStudentInfo &student);
    void failureHeader(const ClassroomState &classroom, TerminalResponse &response);
    bool terminalMayAnswerFor(const TQ8CMsg &request, const TQ8CStudentInfo &student) const;
    void registerTerminal(const ClassroomState &classroom, const TQ8CMsg &request, TQ8CStudentInfo &student,
                          TerminalConnection connection);
    // Another terminal is bound to the student and still heard from.
    bool boundElsewhere(const TQ8CMsg &request, const TQ8CStudentInfo &student) const;
    bool loggedOn(const TQ8CMsg &request, const TQ8CStudentInfo &student) const;
    // While the student's wrong passwords make the next attempt wait: the milliseconds left.
    qint64 passwordWaitMs(const TQ8CStudentInfo &student) const;
    // True the first time the answer comes within the activity.
    bool firstTimeOf(const ClassroomState &classroom, const TQ8CMsg &request, const TQ8CStudentInfo &student);
    void fillShortState(const ClassroomState &classroom, TerminalResponse &response,
                        const TQ8CStudentInfo &student) const;
    // The time of the request being handled.
    qint64 nowMs() const;

    // What the handler remembers of a student's terminal.
    struct StudentTerminal
    {
        QString loggedOnTerminal; // the terminal id of the last successful logon
        QString releasedTerminal; // released by the teacher, until the next successful logon
        qint64 lastHeardMs = 0;   // from the bound terminal
        int wrongPasswords = 0;   // in a row
        qint64 lastWrongPasswordMs = 0;
    };

    const SessionSettings &m_settings;
    const Clock &m_clock;
    std::atomic<qint32> &m_msgCounter;
    qint64 m_requestTimeMs = 0;
    TerminalAddress m_requestTo; // the msgto of the request being handled
    QHash<qint64, StudentTerminal> m_students; // by student id: no more than the class has
    const TQ8ExamActivity *m_answersActivity = nullptr;
    QSet<size_t> m_answers; // hashes, of m_answersActivity
};
