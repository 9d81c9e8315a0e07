#include "devices/terminal/terminal_request_handler.h"

#include "core/clock.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "devices/terminal/sheet_fields.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAllInOne = u"AllInOne"_s;
const QString kAnswerFailure = u"answer_failure"_s;

// Reading the local time costs a look at the time zone file: one reading serves a request.
class RequestClock final : public Clock
{
public:
    explicit RequestClock(const Clock &clock) : m_now(clock.now()) {}
    QDateTime now() const override { return m_now; }

private:
    const QDateTime m_now;
};

// A pod text a reading could carry: only PodTextOf produces those.
bool namesAPod(const QString &podText)
{
    bool number = false;
    podText.toInt(&number);
    return number || podText.startsWith(TerminalRequestHandler::kPodlessPrefix);
}

} // namespace

TerminalRequestHandler::TerminalRequestHandler(const SessionSettings &settings, const Clock &clock,
                                               std::atomic<qint32> &msgCounter)
    : m_settings(settings), m_clock(clock), m_msgCounter(msgCounter)
{
}

const QHash<QString, TerminalRequestHandler::Command> &TerminalRequestHandler::commands()
{
    static const QHash<QString, Command> table{
        {u"answer"_s, &TerminalRequestHandler::answer},
        {u"comment"_s, &TerminalRequestHandler::comment},
        {u"getquesinfo"_s, &TerminalRequestHandler::questionInfo},
        {u"standby"_s, &TerminalRequestHandler::standby},
        {u"logon"_s, &TerminalRequestHandler::logon},
    };
    return table;
}

QString TerminalRequestHandler::PodTextOf(const TQ8CStudentInfo &student)
{
    return student.PodNo >= 1 ? QString::number(student.PodNo) : kPodlessPrefix + QString::number(student.Id);
}

QString TerminalRequestHandler::ErrorLine(const TQ8CMsg *request, const QString &error)
{
    const QString what = request ? request->msgfrom + u' ' + request->cmd : u"nil"_s;
    return u"处理出错:"_s + what + u" Error: "_s + error;
}

TerminalResponse TerminalRequestHandler::Respond(const QString &text, TerminalConnection connection,
                                                 const ClassroomState &classroom)
{
    const RequestClock clock(m_clock);
    TQ8CMsg request(clock);
    try {
        request.FromText(text);
    } catch (const LecternError &error) {
        TerminalResponse response{TQ8CMsg(clock), TQ8CMsg(clock)};
        response.log << ErrorLine(nullptr, error.text());
        return response;
    }
    return handle(std::move(request), connection, classroom, clock);
}

TerminalResponse TerminalRequestHandler::Handle(const TQ8CMsg &request, TerminalConnection connection,
                                                const ClassroomState &classroom)
{
    return handle(request, connection, classroom, RequestClock(m_clock));
}

TerminalResponse TerminalRequestHandler::handle(TQ8CMsg request, TerminalConnection connection,
                                                const ClassroomState &classroom, const Clock &clock)
{
    TerminalResponse response{std::move(request), TQ8CMsg(clock)};
    const TQ8CMsg &received = response.request;
    if (received.cmd.isEmpty())
        return response;
    const TerminalAddress to = TQ8CMsg::ParseAddress(received.msgto);
    if ((to.classId != classroom.classId && to.classId != u"any"_s)
        || (to.teacherId != classroom.teacherId && to.teacherId != u"all"_s))
        return response;
    const auto command = commands().constFind(received.cmd);
    if (command != commands().cend()) {
        (this->**command)(classroom, response, connection);
        return response;
    }
    // Anything else goes to the session as it came, unless its sender poses as a student.
    if (!namesAPod(received.msgfrom))
        response.readings.push_back({received.msgfrom, received.data});
    return response;
}

void TerminalRequestHandler::replyHeader(const ClassroomState &classroom, TerminalResponse &response,
                                         const TQ8CStudentInfo &student)
{
    failureHeader(classroom, response);
    response.reply.msgto = classroom.StudentAddress(student.StudentNo);
}

// The reply's createTime is the time of the request.
void TerminalRequestHandler::failureHeader(const ClassroomState &classroom, TerminalResponse &response)
{
    response.reply.msgid = QString::number(++m_msgCounter);
    response.reply.msgfrom = classroom.TeacherAddress();
    response.reply.msgto = response.request.msgfrom;
}

// Once a terminal has logged on as the student, only that terminal speaks for the student.
// A student with a password speaks only through a terminal that logged on.
bool TerminalRequestHandler::terminalMayAnswerFor(const TQ8CMsg &request, const TQ8CStudentInfo &student)
{
    if (!student.TerminalId.isEmpty())
        return request.custom_param2 == student.TerminalId;
    return student.StudentPwd.isEmpty();
}

void TerminalRequestHandler::registerTerminal(const ClassroomState &classroom, const TQ8CMsg &request,
                                              TQ8CStudentInfo &student, TerminalConnection connection)
{
    if (request.custom_param2.isEmpty() || !classroom.schoolClass)
        return;
    student.TerminalId = request.custom_param2;
    classroom.schoolClass->Students.Terminals.RegisterTerminal(request.custom_param2, request.custom_param4,
                                                               connection);
}

void TerminalRequestHandler::answer(const ClassroomState &classroom, TerminalResponse &response,
                                    TerminalConnection connection)
{
    submit(classroom, response, connection, false);
}

void TerminalRequestHandler::comment(const ClassroomState &classroom, TerminalResponse &response,
                                     TerminalConnection connection)
{
    submit(classroom, response, connection, true);
}

void TerminalRequestHandler::submit(const ClassroomState &classroom, TerminalResponse &response,
                                    TerminalConnection connection, bool isComment)
{
    const TQ8CMsg &request = response.request;
    TQ8CMsg &reply = response.reply;
    QStringList &log = response.log;
    const QString what = isComment ? u"评论"_s : u"答案"_s;
    const QString submitted = u"提交"_s + what;
    log << submitted + u":"_s + request.msgfrom + u" qno="_s + request.qno + u" qid="_s + request.qid + u" data="_s
               + request.data;
    const QString classId = TQ8CMsg::ParseAddress(request.msgto).classId;
    const auto fail = [&](const QString &logText, const QString &data) {
        log << submitted + u"，"_s + logText;
        failureHeader(classroom, response);
        reply.cmd = kAnswerFailure;
        reply.data = data;
    };
    if (classId != classroom.classId) {
        const QString mismatch = u"班号不匹配："_s + classId + u',' + classroom.classId;
        fail(mismatch, mismatch);
        return;
    }
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, false);
    if (!student) {
        const QString mismatch = u"学号不匹配："_s + request.msgfrom;
        fail(mismatch, mismatch);
        return;
    }
    if (!terminalMayAnswerFor(request, *student)) {
        fail(u"终端不匹配："_s + request.msgfrom + u" deviceId="_s + request.custom_param2,
             u"终端不匹配："_s + request.custom_param2);
        return;
    }
    registerTerminal(classroom, request, *student, connection);
    QString data = request.data;
    if (!request.qno.isEmpty())
        data = u"[qno="_s + request.qno + u']' + data;
    if (!request.qid.isEmpty())
        data = u"[qid="_s + request.qid + u']' + data;
    if (isComment)
        data = u"[comment]"_s + data;
    log << u"处理"_s + what + u":"_s + request.msgfrom + u" qno="_s + request.qno + u" qid="_s + request.qid
               + u" podNo="_s + QString::number(student->PodNo) + u" data="_s + data;
    response.readings.push_back({PodTextOf(*student), data});
    replyHeader(classroom, response, *student);
    reply.cmd = u"answer_ok"_s;
    reply.data = u"ok"_s;
    if (classroom.runMode == kAllInOne)
        reply.qno = QString::number(student->QuestionPos);
    log << u"回复"_s + what + u":"_s + reply.msgto + u" qno="_s + reply.qno + u" qid="_s + reply.qid + u" data="_s
               + reply.data;
}

void TerminalRequestHandler::questionInfo(const ClassroomState &classroom, TerminalResponse &response,
                                          TerminalConnection)
{
    const TQ8CMsg &request = response.request;
    if (TQ8CMsg::ParseAddress(request.msgto).classId != classroom.classId || !classroom.sheet)
        return;
    const TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, false);
    const int qno = request.qno.toInt();
    const TQ8ExamQuestion *question = qno > 0 ? classroom.sheet->Questions.FindByQno(qno) : nullptr;
    if (!student || !question)
        return;
    TQ8CMsg &reply = response.reply;
    replyHeader(classroom, response, *student);
    reply.cmd = u"quesinfo"_s;
    reply.data = u"ok"_s;
    reply.qcount = QString::number(classroom.sheet->Questions.Count());
    SheetFields(classroom.sheet, classroom.activity).FillQuestion(*question, reply);
}

void TerminalRequestHandler::standby(const ClassroomState &classroom, TerminalResponse &response,
                                     TerminalConnection connection)
{
    const TQ8CMsg &request = response.request;
    if (TQ8CMsg::ParseAddress(request.msgto).classId != classroom.classId)
        return;
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, false);
    if (!student || !terminalMayAnswerFor(request, *student))
        return;
    registerTerminal(classroom, request, *student, connection);
    response.readings.push_back({PodTextOf(*student), request.data});
    TQ8CMsg &reply = response.reply;
    reply.Assign(&classroom.state);
    replyHeader(classroom, response, *student);
    if (reply.cmd.isEmpty())
        reply.cmd = u"response"_s;
    reply.runmode = classroom.runMode;
    if (classroom.runMode == kAllInOne)
        reply.qno = QString::number(student->QuestionPos);
    if (classroom.sheet)
        reply.qcount = QString::number(classroom.sheet->Questions.Count());
    SheetFields(classroom.sheet, classroom.activity).FillCurrentQuestion(reply);
    if (!classroom.state.custom_param1.trimmed().isEmpty())
        reply.custom_param1 = classroom.state.custom_param1;
    response.log << u"回复standby "_s + request.msgfrom + u' ' + reply.ToText();
}

void TerminalRequestHandler::logon(const ClassroomState &classroom, TerminalResponse &response,
                                   TerminalConnection connection)
{
    const TQ8CMsg &request = response.request;
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, true);
    if (!student)
        return;
    // The password travels in the logon's data.
    if (!student->StudentPwd.isEmpty() && request.data != student->StudentPwd) {
        response.log << u"登录密码错误:"_s + request.msgfrom + u" deviceId="_s + request.custom_param2;
        return;
    }
    response.log << u"登录:"_s + request.msgfrom + u" deviceId="_s + request.custom_param2 + u" apMac="_s
                        + request.custom_param4;
    registerTerminal(classroom, request, *student, connection);
    const TQ8C_Class &schoolClass = *classroom.schoolClass;
    TQ8CMsg &reply = response.reply;
    replyHeader(classroom, response, *student);
    reply.cmd = u"logon_ok"_s;
    reply.data = u"ok"_s;
    reply.custom_param1 = student->Name;
    reply.custom_param2 = QString::number(schoolClass.Students.PageIndexOf(request.custom_param2)) + u','
                          + QString::number(m_settings.deviceDelayMs);
    reply.custom_param3 = u"[Name="_s + student->Name + u"][SchoolName="_s + schoolClass.SchoolName
                          + u"][GradeName="_s + schoolClass.GradeName + u"][ClassName="_s + schoolClass.ClassName
                          + u']';
    response.readings.push_back({PodTextOf(*student), {}});
    response.resendPicture = m_settings.udpAutoReBroadcast && classroom.answerMode == 1;
}
