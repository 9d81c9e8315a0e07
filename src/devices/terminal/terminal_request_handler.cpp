/*
 * Turns one parsed terminal request into a TerminalResponse. handle records the request time and
 * caps two terminal-supplied fields. It drops requests whose msgto names another class or teacher,
 * then dispatches on cmd through a static table of member functions; other commands pass their
 * data to the session as a reading. The command handlers find the sender through ClassroomState
 * and check that the terminal may speak for the student. They then bind it in the class's registry
 * and build the reply, readings and log lines. Per-student logon, release, password and liveness
 * state lives in m_students, and answers already seen live in m_answers; both persist across
 * requests.
 */
#include "devices/terminal/terminal_request_handler.h"

#include "core/clock.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "devices/terminal/sheet_fields.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"
#include "model/student_info.h"

#include <QHashFunctions>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAllInOne = u"AllInOne"_s;
const QString kAnswerFailure = u"answer_failure"_s;

// A pod text a reading could carry: only PodTextOf produces those. An empty one is the
// receiver's own.
bool namesAPod(const QString &podText)
{
    // Any integer text counts here, 0 and negatives included, so such a sender never gets a
    // reading through the fallback path in handle.
    bool number = false;
    podText.toInt(&number);
    return number || podText.trimmed().isEmpty() || podText.startsWith(TerminalRequestHandler::kPodlessPrefix);
}

// The receiver's status replies reach the session as data starting with these two bytes.
bool shapedLikeReceiverStatus(const QString &data)
{
    // The test compares the first two characters, U+00B1 and U+00B2.
    return data.startsWith(QStringView(u"\u00B1\u00B2"));
}

QString cut(const QString &text, int chars)
{
    // For example, with a limit of 256 a 300-character text becomes its first 256 characters plus
    // '…', while 256 or fewer stay unchanged.
    return text.size() > chars ? text.left(chars) + u'…' : text;
}

} // namespace

RequestTime::RequestTime(const Clock &clock)
{
    // Read once per request, so every rule applied to the request compares against the same
    // instant.
    ms = clock.nowMs();
    stamp = TQ8CMsg::FormatTime(clock.now());
}

TerminalRequestHandler::TerminalRequestHandler(const SessionSettings &settings, const Clock &clock,
                                               std::atomic<qint32> &msgCounter)
    : m_settings(settings), m_clock(clock), m_msgCounter(msgCounter)
{
}

const QHash<QString, TerminalRequestHandler::Command> &TerminalRequestHandler::commands()
{
    // Built on the first call. Keys are exact, case-sensitive cmd texts, and every handler takes
    // the same three arguments.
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
    // For example, PodNo 12 gives "12", while a student with Id 57 and PodNo 0 gives "id:57".
    return student.PodNo >= 1 ? QString::number(student.PodNo) : kPodlessPrefix + QString::number(student.Id);
}

QString TerminalRequestHandler::ErrorLine(const TQ8CMsg *request, const QString &error)
{
    // Without a request, the line shows "nil" in place of sender and command.
    const QString what = request ? request->msgfrom + u' ' + request->cmd : u"nil"_s;
    return u"处理出错:"_s + what + u" Error: "_s + error;
}

QString TerminalRequestHandler::LogText(const TQ8CMsg &message)
{
    // Works on a copy, so the message itself keeps its password and full fields; createTime is
    // carried over explicitly.
    TQ8CMsg shown;
    shown.Assign(&message);
    shown.createTime = message.createTime;
    // A logon's data is the student's password (logon compares it with StudentPwd), so it is
    // blanked.
    if (shown.cmd == u"logon"_s)
        shown.data.clear();
    shown.lock_pwd.clear();
    for (QString *field : {&shown.msgfrom, &shown.msgto, &shown.data, &shown.custom_param2, &shown.custom_param3,
                           &shown.custom_param4, &shown.content_body, &shown.answer_content})
        *field = cut(*field, kMaxLoggedFieldChars);
    return shown.ToText();
}

std::optional<TQ8CMsg> TerminalRequestHandler::Parse(const QString &text, const RequestTime &time,
                                                     QString &errorLine)
{
    TQ8CMsg request(time.stamp);
    try {
        request.FromText(text);
    } catch (const LecternError &error) {
        // Only LecternError is caught, and its text is cut to 256 characters before it enters the
        // line.
        errorLine = ErrorLine(nullptr, cut(error.text(), kMaxLoggedFieldChars));
        return std::nullopt;
    }
    return request;
}

TerminalResponse TerminalRequestHandler::Handle(const TQ8CMsg &request, TerminalConnection connection,
                                                const ClassroomState &classroom)
{
    return handle(request, connection, classroom, TimeOfRequest());
}

TerminalResponse TerminalRequestHandler::Handle(const TQ8CMsg &request, TerminalConnection connection,
                                                const ClassroomState &classroom, const RequestTime &time)
{
    return handle(request, connection, classroom, time);
}

TerminalResponse TerminalRequestHandler::handle(TQ8CMsg request, TerminalConnection connection,
                                                const ClassroomState &classroom, const RequestTime &time)
{
    m_requestTimeMs = time.ms;
    // These two fields are capped at 64 characters before registerTerminal stores them in the
    // student and the registry.
    request.custom_param2 = request.custom_param2.left(kMaxTerminalTextChars);
    request.custom_param4 = request.custom_param4.left(kMaxTerminalTextChars);
    // The request moves into the response, and received refers to that copy from here on. The
    // reply starts with only the stamp, so it stays unanswered unless a handler sets its cmd.
    TerminalResponse response{std::move(request), TQ8CMsg(time.stamp)};
    const TQ8CMsg &received = response.request;
    if (received.cmd.isEmpty())
        return response;
    // Kept in a member so command handlers can see which class the message was addressed to. For
    // example, class "any" passes the filter below but fails the class checks in submit,
    // questionInfo and standby.
    m_requestTo = TQ8CMsg::ParseAddress(received.msgto);
    const TerminalAddress &to = m_requestTo;
    // The class must match or be "any", and the teacher must match or be "all"; anything else gets
    // no reply, reading or log line.
    if ((to.classId != classroom.classId && to.classId != u"any"_s)
        || (to.teacherId != classroom.teacherId && to.teacherId != u"all"_s))
        return response;
    const auto command = commands().constFind(received.cmd);
    // A known command produces readings only through its handler; an unknown one from a non-pod
    // sender forwards its raw data.
    if (command != commands().cend()) {
        (this->**command)(classroom, response, connection);
    } else if (!namesAPod(received.msgfrom)) {
        // Anything else goes to the session as it came, unless its sender poses as a student.
        response.readings.push_back({received.msgfrom, received.data});
    }
    // Applied after dispatch, so a handler's own reading is also dropped when its data begins like
    // the receiver's status.
    std::erase_if(response.readings,
                  [](const TerminalReading &reading) { return shapedLikeReceiverStatus(reading.data); });
    return response;
}

void TerminalRequestHandler::replyHeader(const ClassroomState &classroom, TerminalResponse &response,
                                         const TQ8CStudentInfo &student)
{
    // The reply then goes to the student's address in this class instead of the raw sender text
    // that failureHeader sets.
    failureHeader(classroom, response);
    response.reply.msgto = classroom.StudentAddress(student.StudentNo);
}

// The reply's createTime is the time of the request.
void TerminalRequestHandler::failureHeader(const ClassroomState &classroom, TerminalResponse &response)
{
    // Each reply takes the next number of the shared counter, so reply ids interleave with the
    // service's broadcast ids.
    response.reply.msgid = QString::number(++m_msgCounter);
    response.reply.msgfrom = classroom.TeacherAddress();
    response.reply.msgto = response.request.msgfrom;
}

// Once a terminal has logged on as the student, only that terminal speaks for the student.
// A student with a password speaks only through a terminal that logged on, and a released
// terminal not at all: otherwise its next standby would take the student back.
bool TerminalRequestHandler::terminalMayAnswerFor(const TQ8CMsg &request, const TQ8CStudentInfo &student) const
{
    // A bound student accepts only its own terminal id, and an empty custom_param2 never matches a
    // non-empty binding.
    if (!student.TerminalId.isEmpty())
        return request.custom_param2 == student.TerminalId;
    const auto known = m_students.constFind(student.Id);
    // For an unbound but released student, the released terminal stays out until its own logon
    // clears releasedTerminal.
    if (known != m_students.cend() && !known->releasedTerminal.isEmpty()
        && known->releasedTerminal == request.custom_param2)
        return false;
    // Otherwise any terminal may speak for a student without a password. A student with a password
    // is reachable only through logon, which binds TerminalId.
    return student.StudentPwd.isEmpty();
}

void TerminalRequestHandler::Release(TQ8CStudentInfo &student)
{
    // operator[] creates the entry for a student the handler has not seen yet.
    StudentTerminal &known = m_students[student.Id];
    known.releasedTerminal = student.TerminalId;
    known.loggedOnTerminal.clear();
    student.TerminalId.clear();
}

void TerminalRequestHandler::registerTerminal(const ClassroomState &classroom, const TQ8CMsg &request,
                                              TQ8CStudentInfo &student, TerminalConnection connection)
{
    // Without a terminal id or a class nothing is bound, and lastHeardMs is not refreshed, so the
    // binding's liveness does not advance.
    if (request.custom_param2.isEmpty() || !classroom.schoolClass)
        return;
    student.TerminalId = request.custom_param2;
    // This is the time boundElsewhere measures against kBindingTimeoutMs.
    m_students[student.Id].lastHeardMs = nowMs();
    classroom.schoolClass->Students.Terminals.RegisterTerminal(request.custom_param2, request.custom_param4,
                                                               connection, nowMs());
}

qint64 TerminalRequestHandler::nowMs() const
{
    // Returns the request's time rather than the clock, so all checks within one request use one
    // instant.
    return m_requestTimeMs;
}

bool TerminalRequestHandler::boundElsewhere(const TQ8CMsg &request, const TQ8CStudentInfo &student) const
{
    // No binding, or the same terminal, is never elsewhere.
    if (student.TerminalId.isEmpty() || student.TerminalId == request.custom_param2)
        return false;
    const auto known = m_students.constFind(student.Id);
    // A binding without an entry counts as free. For example, last heard at 0 and now at 180000 ms
    // gives 180000 < 180000, which is false, so the student is free after exactly three minutes.
    return known != m_students.cend() && nowMs() - known->lastHeardMs < kBindingTimeoutMs;
}

bool TerminalRequestHandler::loggedOn(const TQ8CMsg &request, const TQ8CStudentInfo &student) const
{
    const auto known = m_students.constFind(student.Id);
    // All three conditions are needed. A password-less student bound by standby is bound but has
    // no loggedOnTerminal, so that terminal gets only the short state.
    return !request.custom_param2.isEmpty() && student.TerminalId == request.custom_param2
           && known != m_students.cend() && known->loggedOnTerminal == request.custom_param2;
}

qint64 TerminalRequestHandler::passwordWaitMs(const TQ8CStudentInfo &student) const
{
    const auto known = m_students.constFind(student.Id);
    if (known == m_students.cend() || known->wrongPasswords < kFreePasswordAttempts)
        return 0;
    // For example, 3 wrong attempts wait 1 s, 4 wait 2 s, 5 wait 4 s, and so on; from 9 on (64 s)
    // the wait is capped at 60 s. Capping the doublings at 16 keeps the shift small.
    const int doublings = std::min(known->wrongPasswords - kFreePasswordAttempts, 16);
    const qint64 delay = std::min(kFirstPasswordDelayMs << doublings, kMaxPasswordDelayMs);
    // Counted from the last wrong attempt, and zero once that delay has passed.
    return std::max<qint64>(0, known->lastWrongPasswordMs + delay - nowMs());
}

bool TerminalRequestHandler::firstTimeOf(const ClassroomState &classroom, const TQ8CMsg &request,
                                         const TQ8CStudentInfo &student)
{
    // Without a msgid a retry cannot be recognised, so every such answer counts as new.
    if (request.msgid.isEmpty())
        return true;
    // The memory empties when the activity changes or when it holds 20000 entries; after that, an
    // earlier answer counts as first again.
    if (m_answersActivity != classroom.activity || m_answers.size() >= kMaxRememberedAnswers) {
        m_answersActivity = classroom.activity;
        m_answers.clear();
    }
    // A hash, so that what is remembered stays small however long the answers. Each field is
    // hashed with the process's random seed folded through the fields before it: a terminal
    // cannot foresee the values, so it cannot make an answer of its own collide with another
    // student's.
    size_t key = QHashSeed::globalSeed();
    key = qHash(student.Id, key);
    for (const QString *field :
         {&request.custom_param2, &request.cmd, &request.msgid, &request.qid, &request.qno, &request.data})
        key = qHash(*field, key);
    // The key covers student Id, terminal id, cmd, msgid, qid, qno and data. So an answer and a
    // comment sharing a msgid are kept apart, and the same msgid with different data counts as
    // new.
    if (m_answers.contains(key))
        return false;
    m_answers.insert(key);
    return true;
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
    log.reserve(log.size() + 3); // what was submitted, what became of it, the reply
    const QString what = isComment ? u"评论"_s : u"答案"_s;
    const QString submitted = u"提交"_s + what;
    log << submitted + u":"_s + cut(request.msgfrom, kMaxLoggedFieldChars) + u" qno="_s
               + cut(request.qno, kMaxLoggedFieldChars) + u" qid="_s + cut(request.qid, kMaxLoggedFieldChars)
               + u" data="_s + cut(request.data, kMaxLoggedFieldChars);
    // This is the class the message was addressed to; "any" passed handle's filter but fails here.
    const QString &classId = m_requestTo.classId;
    // Each failure logs its reason and replies answer_failure to the sender's own address, with no
    // reading.
    const auto fail = [&](const QString &logText, const QString &data) {
        log << submitted + u"，"_s + logText;
        failureHeader(classroom, response);
        reply.cmd = kAnswerFailure;
        reply.data = data;
    };
    if (classId != classroom.classId) {
        const QString mismatch = u"班号不匹配："_s + cut(classId, kMaxLoggedFieldChars) + u',' + classroom.classId;
        fail(mismatch, mismatch);
        return;
    }
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, false);
    if (!student) {
        const QString mismatch = u"学号不匹配："_s + cut(request.msgfrom, kMaxLoggedFieldChars);
        fail(mismatch, mismatch);
        return;
    }
    if (!terminalMayAnswerFor(request, *student)) {
        fail(u"终端不匹配："_s + cut(request.msgfrom, kMaxLoggedFieldChars) + u" deviceId="_s + request.custom_param2,
             u"终端不匹配："_s + request.custom_param2);
        return;
    }
    // Binding comes before the duplicate check, so a retry still refreshes the terminal's
    // liveness.
    registerTerminal(classroom, request, *student, connection);
    QString data = request.data;
    // The tags are prepended in this order, so the result reads [comment][qid=..][qno=..]data. For
    // example, an answer with qid 7, qno 3 and data "A" gives "[qid=7][qno=3]A".
    if (!request.qno.isEmpty())
        data = u"[qno="_s + request.qno + u']' + data;
    if (!request.qid.isEmpty())
        data = u"[qid="_s + request.qid + u']' + data;
    if (isComment)
        data = u"[comment]"_s + data;
    // A terminal that missed the reply sends the same message again: it only needs the reply.
    if (firstTimeOf(classroom, request, *student)) {
        log << u"处理"_s + what + u":"_s + cut(request.msgfrom, kMaxLoggedFieldChars) + u" qno="_s
                   + cut(request.qno, kMaxLoggedFieldChars) + u" qid="_s + cut(request.qid, kMaxLoggedFieldChars)
                   + u" podNo="_s + QString::number(student->PodNo) + u" data="_s + cut(data, kMaxLoggedFieldChars);
        response.readings.push_back({PodTextOf(*student), data});
    } else {
        log << u"重复提交，已忽略:"_s + cut(request.msgfrom, kMaxLoggedFieldChars) + u" msgid="_s
                   + cut(request.msgid, kMaxLoggedFieldChars);
    }
    // A repeat still gets answer_ok, so the terminal learns its answer arrived.
    replyHeader(classroom, response, *student);
    reply.cmd = u"answer_ok"_s;
    reply.data = u"ok"_s;
    // In AllInOne mode the reply carries the student's own question position.
    if (classroom.runMode == kAllInOne)
        reply.qno = QString::number(student->QuestionPos);
    log << u"回复"_s + what + u":"_s + cut(reply.msgto, kMaxLoggedFieldChars) + u" qno="_s + reply.qno + u" qid="_s
               + reply.qid + u" data="_s + reply.data;
}

void TerminalRequestHandler::questionInfo(const ClassroomState &classroom, TerminalResponse &response,
                                          TerminalConnection)
{
    const TQ8CMsg &request = response.request;
    // There is no reply when the message was addressed to "any", when there is no sheet, when the
    // sender is unknown, or when qno is not a positive number (toInt gives 0 on non-numeric text).
    if (m_requestTo.classId != classroom.classId || !classroom.sheet)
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
    // The sheet's type override applies only when this question is the sheet's current one.
    SheetFields(classroom.sheet, classroom.activity).FillQuestion(*question, reply);
}

void TerminalRequestHandler::standby(const ClassroomState &classroom, TerminalResponse &response,
                                     TerminalConnection connection)
{
    const TQ8CMsg &request = response.request;
    if (m_requestTo.classId != classroom.classId)
        return;
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, false);
    // An unknown sender or a disallowed terminal gets no reply, reading or log line.
    if (!student || !terminalMayAnswerFor(request, *student))
        return;
    registerTerminal(classroom, request, *student, connection);
    // Every accepted standby reaches the session with its data, whether or not the terminal has
    // logged on.
    response.readings.push_back({PodTextOf(*student), request.data});
    TQ8CMsg &reply = response.reply;
    if (loggedOn(request, *student)) {
        // The reply starts as a copy of the broadcast state; the header, the short state and the
        // current question then overwrite their fields.
        reply.Assign(&classroom.state);
        replyHeader(classroom, response, *student);
        fillShortState(classroom, response, *student);
        SheetFields(classroom.sheet, classroom.activity).FillCurrentQuestion(reply);
        // FillQuestion put the time limit in custom_param1; a non-blank state value takes its
        // place again.
        if (!classroom.state.custom_param1.trimmed().isEmpty())
            reply.custom_param1 = classroom.state.custom_param1;
    } else {
        replyHeader(classroom, response, *student);
        fillShortState(classroom, response, *student);
    }
    response.log << u"回复standby "_s + cut(request.msgfrom, kMaxLoggedFieldChars) + u' ' + LogText(reply);
}

// What a terminal that has not logged on learns from a standby: no more than it sent.
void TerminalRequestHandler::fillShortState(const ClassroomState &classroom, TerminalResponse &response,
                                            const TQ8CStudentInfo &student) const
{
    TQ8CMsg &reply = response.reply;
    // Falls back to "response" while the service has broadcast no command.
    reply.cmd = classroom.state.cmd.isEmpty() ? u"response"_s : classroom.state.cmd;
    reply.runmode = classroom.runMode;
    if (classroom.runMode == kAllInOne)
        reply.qno = QString::number(student.QuestionPos);
    if (classroom.sheet)
        reply.qcount = QString::number(classroom.sheet->Questions.Count());
}

void TerminalRequestHandler::logon(const ClassroomState &classroom, TerminalResponse &response,
                                   TerminalConnection connection)
{
    const TQ8CMsg &request = response.request;
    // Only logon accepts the class "any" in the sender address.
    TQ8CStudentInfo *student = classroom.FindStudent(request.msgfrom, true);
    if (!student)
        return;
    const QString who = cut(request.msgfrom, kMaxLoggedFieldChars) + u" deviceId="_s + request.custom_param2;
    // A rejected logon, here and below, leaves the reply's cmd empty, so the terminal gets only a
    // log line, not an answer.
    if (boundElsewhere(request, *student)) {
        response.log << u"登录被拒绝，该学生已在其他终端登录:"_s + who;
        return;
    }
    // Inserting here comes before registerTerminal, which uses the same key, so the reference is
    // not invalidated by a new insertion.
    StudentTerminal &known = m_students[student->Id];
    if (!student->StudentPwd.isEmpty()) {
        if (const qint64 waitMs = passwordWaitMs(*student); waitMs > 0) {
            // Rounded up to whole seconds, so 1500 ms shows as 2.
            response.log << u"登录密码错误次数过多，"_s + QString::number((waitMs + 999) / 1000) + u"秒后再试:"_s + who;
            return;
        }
        // The password travels in the logon's data.
        if (request.data != student->StudentPwd) {
            // Attempts made during a wait return before this, so they neither count nor reset the
            // counter.
            ++known.wrongPasswords;
            known.lastWrongPasswordMs = nowMs();
            response.log << u"登录密码错误:"_s + who;
            return;
        }
    }
    // A successful logon, with or without a password, resets the count, makes this terminal the
    // logged-on one and lifts a release.
    known.wrongPasswords = 0;
    known.loggedOnTerminal = request.custom_param2;
    known.releasedTerminal.clear();
    response.log << u"登录:"_s + who + u" apMac="_s + request.custom_param4;
    registerTerminal(classroom, request, *student, connection);
    // Safe to dereference because FindStudent returns a student only when schoolClass is set.
    const TQ8C_Class &schoolClass = *classroom.schoolClass;
    TQ8CMsg &reply = response.reply;
    replyHeader(classroom, response, *student);
    reply.cmd = u"logon_ok"_s;
    reply.data = u"ok"_s;
    reply.custom_param1 = student->Name;
    // Carries the terminal's page index in the registry and the configured device delay, joined by
    // a comma.
    reply.custom_param2 = QString::number(schoolClass.Students.PageIndexOf(request.custom_param2)) + u','
                          + QString::number(m_settings.deviceDelayMs);
    reply.custom_param3 = u"[Name="_s + student->Name + u"][SchoolName="_s + schoolClass.SchoolName
                          + u"][GradeName="_s + schoolClass.GradeName + u"][ClassName="_s + schoolClass.ClassName
                          + u']';
    response.readings.push_back({PodTextOf(*student), {}});
    // The picture is resent only while answerMode is 1 and automatic rebroadcast is set.
    response.resendPicture = m_settings.udpAutoReBroadcast && classroom.answerMode == 1;
}
