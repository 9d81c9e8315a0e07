// The terminal service's request dispatcher: what each terminal request does and answers.
#include "devices/terminal/udp_dev.h"

#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "devices/udp/udp_thread.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"

#include <QDateTime>
#include <QScopeGuard>

using namespace Qt::Literals::StringLiterals;

namespace {

// The run mode in which replies carry the student's own question position in qno.
const QString kAllInOne = u"AllInOne"_s;
const QString kAnswerFailure = u"answer_failure"_s;

// Reading the local time costs a look at the time zone file: one reading serves a request.
class RequestClock final : public Clock
{
public:
    // m_now is read once, when the clock is built. Every timestamp taken during one request
    // therefore agrees.
    QDateTime now() const override { return m_now; }

private:
    const QDateTime m_now = QDateTime::currentDateTime();
};

// request is null when the text did not parse, and "nil" then stands in for sender and command.
void logHandlingError(const TQ8CMsg *request, const QString &error)
{
    const QString what = request ? request->msgfrom + u' ' + request->cmd : u"nil"_s;
    WriteLog(u"处理出错:"_s + what + u" Error: "_s + error);
}

// A pod text a reading could carry: only this service's own PodTextOf produces those.
bool namesAPod(const QString &podText)
{
    // A sender text that toInt accepts, such as "12", or one starting with kPodlessPrefix, counts
    // as a pod. Handle keeps unknown commands from such senders away from the session.
    bool number = false;
    podText.toInt(&number);
    return number || podText.startsWith(TQ8UdpDev::kPodlessPrefix);
}

} // namespace

// The table is built on the first call and maps a request's cmd to its member handler. The lookup
// is exact, so "Answer" finds nothing.
const QHash<QString, TQ8UdpDev::Command> &TQ8UdpDev::commands()
{
    static const QHash<QString, Command> table{
        {u"answer"_s, &TQ8UdpDev::answer},         {u"comment"_s, &TQ8UdpDev::comment},
        {u"getquesinfo"_s, &TQ8UdpDev::questionInfo}, {u"standby"_s, &TQ8UdpDev::standby},
        {u"logon"_s, &TQ8UdpDev::logon},
    };
    return table;
}

TQ8CMsg TQ8UdpDev::respond(const QString &text, TerminalConnection connection)
{
    // The guard is declared after the clock and so is destroyed before it. m_clock is pointed back
    // at systemClock before the local clock dies, on every way out.
    const RequestClock clock;
    m_clock = &clock;
    const auto restore = qScopeGuard([this] { m_clock = &systemClock(); });
    TQ8CMsg request(clock);
    TQ8CMsg reply(clock);
    try {
        request.FromText(text);
    } catch (const LecternError &error) {
        logHandlingError(nullptr, error.text());
        // A text that does not parse gets only the freshly built reply back. Its cmd was never
        // set, so there is nothing to answer.
        return reply;
    }
    HandleSafely(request, reply, connection);
    return reply;
}

void TQ8UdpDev::HandleSafely(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    try {
        Handle(request, reply, connection);
    } catch (const LecternError &error) {
        logHandlingError(&request, error.text());
        // Clearing cmd discards any half-filled reply. Exceptions that are neither LecternError
        // nor std::exception are not caught here.
        reply.cmd.clear();
    } catch (const std::exception &error) {
        logHandlingError(&request, QString::fromUtf8(error.what()));
        reply.cmd.clear();
    }
}

void TQ8UdpDev::Handle(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    // Clearing cmd first makes every early return below mean "no answer".
    reply.cmd.clear();
    if (request.cmd.isEmpty())
        return;
    const TerminalAddress to = TQ8CMsg::ParseAddress(request.msgto);
    // The class must be ours or "any", and the teacher ours or "all". For example, with ClassId
    // "13", a request for class "12" is dropped without a log line.
    if ((to.classId != ClassId && to.classId != u"any"_s) || (to.teacherId != TeacherId && to.teacherId != u"all"_s))
        return;
    // A request whose cmd has an entry is handled by that member, which fills the reply.
    const auto command = commands().constFind(request.cmd);
    if (command != commands().cend()) {
        (this->**command)(request, reply, connection);
        return;
    }
    // Anything else goes to the session as it came, unless its sender poses as a student.
    if (!namesAPod(request.msgfrom))
        DoReadData(request.msgfrom, request.data);
}

void TQ8UdpDev::replyHeader(const TQ8CMsg &request, TQ8CMsg &reply, const TQ8CStudentInfo &student)
{
    // The reply is addressed to the student's class address, whereas failureHeader sends it back
    // to whatever address the sender wrote.
    failureHeader(request, reply);
    reply.msgto = classAddress(student.StudentNo);
}

void TQ8UdpDev::failureHeader(const TQ8CMsg &request, TQ8CMsg &reply)
{
    // Every reply uses up a new message id, failures included.
    reply.msgid = nextMsgId();
    reply.createTime = TQ8CMsg::FormatTime(m_clock->now());
    reply.msgfrom = teacherAddress();
    reply.msgto = request.msgfrom;
}

// Once a terminal has logged on as the student, only that terminal speaks for the student.
// A student with a password speaks only through a terminal that logged on.
bool TQ8UdpDev::terminalMayAnswerFor(const TQ8CMsg &request, const TQ8CStudentInfo &student) const
{
    // custom_param2 carries the device id. A student bound to "A1" refuses a request from "B2".
    // With no binding, any terminal may answer for a student without a password, while a student
    // with one must log on first.
    if (!student.TerminalId.isEmpty())
        return request.custom_param2 == student.TerminalId;
    return student.StudentPwd.isEmpty();
}

void TQ8UdpDev::registerTerminal(const TQ8CMsg &request, TQ8CStudentInfo &student, TerminalConnection connection)
{
    // Without a device id, or without a class, nothing is recorded and the student stays unbound.
    // Because logon reaches this after only a password check, logging on can rebind a student to a
    // new terminal.
    if (request.custom_param2.isEmpty() || !Class)
        return;
    student.TerminalId = request.custom_param2;
    Class->Students.Terminals.RegisterTerminal(request.custom_param2, request.custom_param4, connection);
}

void TQ8UdpDev::answer(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    submit(request, reply, connection, false);
}

void TQ8UdpDev::comment(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    submit(request, reply, connection, true);
}

void TQ8UdpDev::submit(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection, bool isComment)
{
    const QString what = isComment ? u"评论"_s : u"答案"_s;
    const QString submitted = u"提交"_s + what;
    WriteLog(submitted + u":"_s + request.msgfrom + u" qno="_s + request.qno + u" qid="_s + request.qid
             + u" data="_s + request.data);
    // This check is exact. A request addressed to class "any", which Handle lets through,
    // therefore fails here.
    const QString classId = TQ8CMsg::ParseAddress(request.msgto).classId;
    if (classId != ClassId) {
        WriteLog(submitted + u"，班号不匹配："_s + classId + u',' + ClassId);
        // Each of the three refusals is sent back to the sender's own address with cmd
        // answer_failure and the reason in data. Nothing is registered and no reading is fired.
        failureHeader(request, reply);
        reply.cmd = kAnswerFailure;
        reply.data = u"班号不匹配："_s + classId + u',' + ClassId;
        return;
    }
    TQ8CStudentInfo *student = FindStudent(request.msgfrom, false);
    if (!student) {
        WriteLog(submitted + u"，学号不匹配："_s + request.msgfrom);
        failureHeader(request, reply);
        reply.cmd = kAnswerFailure;
        reply.data = u"学号不匹配："_s + request.msgfrom;
        return;
    }
    if (!terminalMayAnswerFor(request, *student)) {
        WriteLog(submitted + u"，终端不匹配："_s + request.msgfrom + u" deviceId="_s + request.custom_param2);
        failureHeader(request, reply);
        reply.cmd = kAnswerFailure;
        reply.data = u"终端不匹配："_s + request.custom_param2;
        return;
    }
    registerTerminal(request, *student, connection);
    // The prefixes nest in order. qno "3", qid "Q9", a comment and data "B" give
    // "[comment][qid=Q9][qno=3]B".
    QString data = request.data;
    if (!request.qno.isEmpty())
        data = u"[qno="_s + request.qno + u']' + data;
    if (!request.qid.isEmpty())
        data = u"[qid="_s + request.qid + u']' + data;
    if (isComment)
        data = u"[comment]"_s + data;
    WriteLog(u"处理"_s + what + u":"_s + request.msgfrom + u" qno="_s + request.qno + u" qid="_s + request.qid
             + u" podNo="_s + QString::number(student->PodNo) + u" data="_s + data);
    // The reading is fired before the reply is built. If a handler of the reading throws,
    // HandleSafely clears cmd and the terminal gets no acknowledgement.
    DoReadData(PodTextOf(*student), data);
    replyHeader(request, reply, *student);
    reply.cmd = u"answer_ok"_s;
    reply.data = u"ok"_s;
    if (RunMode == kAllInOne)
        reply.qno = QString::number(student->QuestionPos);
    WriteLog(u"回复"_s + what + u":"_s + reply.msgto + u" qno="_s + reply.qno + u" qid="_s + reply.qid + u" data="_s
             + reply.data);
}

void TQ8UdpDev::questionInfo(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection)
{
    // Nothing is answered when the class is wrong, there is no sheet, the student is unknown, or
    // the question is not found. A qno of "0" or non-numeric text gives 0 from toInt and is never
    // looked up.
    if (TQ8CMsg::ParseAddress(request.msgto).classId != ClassId || !Sheet)
        return;
    const TQ8CStudentInfo *student = FindStudent(request.msgfrom, false);
    const int qno = request.qno.toInt();
    const TQ8ExamQuestion *question = qno > 0 ? Sheet->Questions.FindByQno(qno) : nullptr;
    if (!student || !question)
        return;
    replyHeader(request, reply, *student);
    reply.cmd = u"quesinfo"_s;
    reply.data = u"ok"_s;
    reply.qcount = QString::number(Sheet->Questions.Count());
    FillQuestion(*question, reply);
}

void TQ8UdpDev::standby(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    if (TQ8CMsg::ParseAddress(request.msgto).classId != ClassId)
        return;
    TQ8CStudentInfo *student = FindStudent(request.msgfrom, false);
    if (!student || !terminalMayAnswerFor(request, *student))
        return;
    registerTerminal(request, *student, connection);
    DoReadData(PodTextOf(*student), request.data);
    // The state is copied first so that replyHeader can then overwrite its id, time, sender and
    // recipient. In the other order, the state's header would go back to the terminal.
    reply.Assign(&StateMsg);
    replyHeader(request, reply, *student);
    // A state carrying no command is answered as "response".
    if (reply.cmd.isEmpty())
        reply.cmd = u"response"_s;
    reply.runmode = RunMode;
    if (RunMode == kAllInOne)
        reply.qno = QString::number(student->QuestionPos);
    if (Sheet)
        reply.qcount = QString::number(Sheet->Questions.Count());
    fillCurrentQuestion(reply);
    // This runs after fillCurrentQuestion, so a non-blank custom_param1 from the state takes
    // precedence over what that call left.
    if (!StateMsg.custom_param1.trimmed().isEmpty())
        reply.custom_param1 = StateMsg.custom_param1;
    WriteLog(u"回复standby "_s + request.msgfrom + u' ' + reply.ToText());
}

void TQ8UdpDev::logon(const TQ8CMsg &request, TQ8CMsg &reply, TerminalConnection connection)
{
    // This is the only handler that passes allowAnyClass, so a student may log on while the class
    // address differs. An unknown student gets no answer.
    TQ8CStudentInfo *student = FindStudent(request.msgfrom, true);
    if (!student)
        return;
    // The password travels in the logon's data.
    if (!student->StudentPwd.isEmpty() && request.data != student->StudentPwd) {
        // A wrong password is logged but gets no answer, so the terminal cannot tell it apart from
        // an unknown student.
        WriteLog(u"登录密码错误:"_s + request.msgfrom + u" deviceId="_s + request.custom_param2);
        return;
    }
    WriteLog(u"登录:"_s + request.msgfrom + u" deviceId="_s + request.custom_param2 + u" apMac="_s
             + request.custom_param4);
    // Registering comes before the reply is built, so PageIndexOf can find the device id that has
    // just been recorded.
    registerTerminal(request, *student, connection);
    const SessionSettings &settings = m_settings;
    replyHeader(request, reply, *student);
    reply.cmd = u"logon_ok"_s;
    reply.data = u"ok"_s;
    reply.custom_param1 = student->Name;
    // For example, page index 2 and a delay of 150 ms give "2,150".
    reply.custom_param2 = QString::number(Class->Students.PageIndexOf(request.custom_param2)) + u','
                          + QString::number(settings.deviceDelayMs);
    reply.custom_param3 = u"[Name="_s + student->Name + u"][SchoolName="_s + Class->SchoolName + u"][GradeName="_s
                          + Class->GradeName + u"][ClassName="_s + Class->ClassName + u']';
    // An empty reading tells the session that the student is present.
    DoReadData(PodTextOf(*student), {});
    // In answer mode 1, with automatic rebroadcast on, the send thread is asked to send the last
    // broadcast once more for the terminal that has just logged on.
    if (settings.udpAutoReBroadcast && AnswerMode == 1 && m_sendThread)
        m_sendThread->RebroadcastCount = 1;
}
