// The request handler driven directly, without sockets: what each request answers, reads
// and logs. The service's tests over loopback prove that the sockets carry it out.
#include "terminal_service_fixture.h"

#include "core/clock.h"
#include "core/local_settings.h"
#include "devices/terminal/terminal_request_handler.h"
#include "model/exam_question.h"
#include "model/student_info.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

// The rig's clock starts here and moves only through advanceMs, so time-outs and password waits in
// the tests land on exact milliseconds.
const QDateTime kStart(QDate(2026, 3, 4), QTime(8, 5, 3, 7));

// A clock that stands still until the test moves it on.
class SteppingClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now = kStart;
};

// kStart in the text form that replies carry in createTime, down to the milliseconds.
const QString kStamp = u"2026-03-04 08:05:03.007"_s;
// The rig's counter starts here, so the first numbered reply gets kLastMessageNumber + 1.
constexpr qint32 kLastMessageNumber = 40;

// The handler with the state the service would hand it: the test's lesson, an empty state
// message and no activity running.
struct HandlerRig
{
    // Built afresh for each request, so a test that changes state, runMode, answerMode or the
    // lesson after construction affects the next Handle call.
    ClassroomState classroom()
    {
        return {.classId = TestLesson::kClassId,
                .teacherId = TestLesson::kTeacherId,
                .schoolClass = &lesson.schoolClass,
                .sheet = &lesson.sheet,
                .activity = &lesson.activity,
                .state = state,
                .runMode = runMode,
                .answerMode = answerMode};
    }

    TerminalResponse handle(const TQ8CMsg &request, TerminalConnection connection = {})
    {
        return handler.Handle(request, connection, classroom());
    }

    TQ8CStudentInfo &student(int index) { return *lesson.schoolClass.Students.Items(index); }

    // Members are initialised in declaration order, so settings, clock and msgCounter exist before
    // handler takes them, and clock exists before state.
    SessionSettings settings;
    SteppingClock clock;
    std::atomic<qint32> msgCounter = kLastMessageNumber;
    TerminalRequestHandler handler{settings, clock, msgCounter};
    TestLesson lesson;
    TQ8CMsg state{clock};
    QString runMode;
    int answerMode = 0;
};

// The log has as many lines as expected, each starting with the expected text.
void expectLog(const QStringList &log, const QStringList &expected)
{
    // ASSERT stops the check on a size mismatch, so the loop below never indexes past the shorter
    // list; the whole log is printed to show what came.
    ASSERT_EQ(log.size(), expected.size()) << log.join(u'\n').toStdString();
    for (qsizetype n = 0; n < expected.size(); ++n)
        EXPECT_TRUE(log[n].startsWith(expected[n])) << log[n].toStdString();
}

QStringList readingsOf(const TerminalResponse &response)
{
    // Each reading becomes "pod|data", so a response compares against the cases' string tables in
    // one step.
    QStringList readings;
    for (const TerminalReading &reading : response.readings)
        readings << reading.podText + u'|' + reading.data;
    return readings;
}

TEST(TerminalRequestHandler, AnswersEachRequestWithItsReplyReadingsAndLogLines)
{
    // The expected columns read across. For example, an answer from zs1001 with qid 55 and qno 3
    // is read as pod 5 with "[qid=55][qno=3]" before its data and leaves three log lines. An empty
    // replyCmd means the request goes unanswered.
    const struct
    {
        const char *name;
        TQ8CMsg request;
        QString replyCmd; // empty: not answered
        QString replyData;
        QStringList readings; // "pod|data"
        QStringList log;      // each line starts so
    } cases[] = {
        {"logon",
         terminalRequest(u"logon"_s, u"1001"_s, {.terminal = u"pad-1"_s}),
         u"logon_ok"_s,
         u"ok"_s,
         {u"5|"_s},
         {u"登录:class:12/student:1001 deviceId=pad-1 apMac="_s}},
        {"logon from any class",
         terminalRequest(u"logon"_s, u"1001"_s, {.classFrom = u"any"_s}),
         u"logon_ok"_s,
         u"ok"_s,
         {u"5|"_s},
         {u"登录:class:any/student:1001 deviceId= apMac="_s}},
        {"logon with the password", terminalRequest(u"logon"_s, u"1003"_s, {.data = u"secret"_s}), u"logon_ok"_s,
         u"ok"_s, {u"7|"_s}, {u"登录:"_s}},
        {"logon with a wrong password",
         terminalRequest(u"logon"_s, u"1003"_s, {.data = u"wrong"_s, .terminal = u"pad-3"_s}),
         {},
         {},
         {},
         {u"登录密码错误:class:12/student:1003 deviceId=pad-3"_s}},
        {"logon of an unknown student", terminalRequest(u"logon"_s, u"9999"_s), {}, {}, {}, {}},
        {"logon to another teacher", terminalRequest(u"logon"_s, u"1001"_s, {.teacherTo = u"78"_s}), {}, {}, {}, {}},
        {"logon to any teacher of any class",
         terminalRequest(u"logon"_s, u"1001"_s, {.classTo = u"any"_s, .teacherTo = u"all"_s}),
         u"logon_ok"_s,
         u"ok"_s,
         {u"5|"_s},
         {u"登录:"_s}},
        {"answer",
         terminalRequest(u"answer"_s, u"zs1001"_s, {.data = u"AC"_s, .qid = u"55"_s, .qno = u"3"_s}),
         u"answer_ok"_s,
         u"ok"_s,
         {u"5|[qid=55][qno=3]AC"_s},
         {u"提交答案:class:12/student:zs1001 qno=3 qid=55 data=AC"_s,
          u"处理答案:class:12/student:zs1001 qno=3 qid=55 podNo=5 data=[qid=55][qno=3]AC"_s,
          u"回复答案:class:12/student:1001 qno= qid= data=ok"_s}},
        {"comment of a student without pod, by user name",
         terminalRequest(u"comment"_s, u"lisi"_s, {.data = u"good"_s, .qno = u"1"_s}),
         u"answer_ok"_s,
         u"ok"_s,
         {u"id:102|[comment][qno=1]good"_s},
         {u"提交评论:class:12/student:lisi qno=1 qid= data=good"_s,
          u"处理评论:class:12/student:lisi qno=1 qid= podNo=0 data=[comment][qno=1]good"_s,
          u"回复评论:class:12/student:1002 qno= qid= data=ok"_s}},
        {"answer to any class",
         terminalRequest(u"answer"_s, u"1001"_s, {.classTo = u"any"_s}),
         u"answer_failure"_s,
         u"班号不匹配：any,12"_s,
         {},
         {u"提交答案:class:12/student:1001 qno= qid= data="_s, u"提交答案，班号不匹配：any,12"_s}},
        {"answer of an unknown student",
         terminalRequest(u"answer"_s, u"9999"_s),
         u"answer_failure"_s,
         u"学号不匹配：class:12/student:9999"_s,
         {},
         {u"提交答案:"_s, u"提交答案，学号不匹配：class:12/student:9999"_s}},
        {"answer from another class",
         terminalRequest(u"answer"_s, u"1001"_s, {.classFrom = u"13"_s}),
         u"answer_failure"_s,
         u"学号不匹配：class:13/student:1001"_s,
         {},
         {u"提交答案:"_s, u"提交答案，学号不匹配：class:13/student:1001"_s}},
        {"answer without a student id",
         terminalRequest(u"answer"_s, u"zs"_s),
         u"answer_failure"_s,
         u"学号不匹配：class:12/student:zs"_s,
         {},
         {u"提交答案:"_s, u"提交答案，学号不匹配："_s}},
        {"answer for a student with a password, from a terminal that did not log on",
         terminalRequest(u"answer"_s, u"1003"_s, {.data = u"A"_s, .terminal = u"pad-3"_s}),
         u"answer_failure"_s,
         u"终端不匹配：pad-3"_s,
         {},
         {u"提交答案:"_s, u"提交答案，终端不匹配：class:12/student:1003 deviceId=pad-3"_s}},
        {"answer to another class", terminalRequest(u"answer"_s, u"1001"_s, {.classTo = u"13"_s}), {}, {}, {}, {}},
        {"answer to another teacher", terminalRequest(u"answer"_s, u"1001"_s, {.teacherTo = u"78"_s}), {}, {}, {},
         {}},
        {"standby",
         terminalRequest(u"standby"_s, u"1002"_s, {.data = u"hi"_s}),
         u"response"_s,
         {},
         {u"id:102|hi"_s},
         {u"回复standby class:12/student:1002 [Q8CMSG]"_s}},
        {"standby to any class", terminalRequest(u"standby"_s, u"1001"_s, {.classTo = u"any"_s}), {}, {}, {}, {}},
        {"standby of an unknown student", terminalRequest(u"standby"_s, u"9999"_s), {}, {}, {}, {}},
        {"standby for a student with a password, from a terminal that did not log on",
         terminalRequest(u"standby"_s, u"1003"_s, {.terminal = u"pad-3"_s}), {}, {}, {}, {}},
        {"question info", terminalRequest(u"getquesinfo"_s, u"1001"_s, {.qno = u"3"_s}), u"quesinfo"_s, u"ok"_s, {},
         {}},
        {"question info of no question", terminalRequest(u"getquesinfo"_s, u"1001"_s, {.qno = u"9"_s}), {}, {}, {},
         {}},
        {"question info without a number", terminalRequest(u"getquesinfo"_s, u"1001"_s, {.qno = u"x"_s}), {}, {},
         {}, {}},
        {"question info of an unknown student", terminalRequest(u"getquesinfo"_s, u"9999"_s, {.qno = u"1"_s}), {},
         {}, {}, {}},
        {"another command goes to the session as it came",
         terminalRequest(u"hello"_s, u"1001"_s, {.data = u"x"_s}),
         {},
         {},
         {u"class:12/student:1001|x"_s},
         {}},
        {"another command from a pod number", terminalRequest(u"press"_s, {}, {.data = u"D"_s, .from = u"0"_s}), {},
         {}, {}, {}},
        {"another command from a student without pod",
         terminalRequest(u"press"_s, {}, {.data = u"D"_s, .from = u"id:101"_s}), {}, {}, {}, {}},
        {"no command", terminalRequest({}, u"1001"_s, {.data = u"A"_s}), {}, {}, {}, {}},
        {"no address", terminalRequest(u"answer"_s, u"1001"_s, {.classTo = {}, .teacherTo = {}}), {}, {}, {}, {}},
    };
    // Each case gets a fresh rig, so a binding, a wrong password or a remembered answer from one
    // case cannot change the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        const TerminalResponse response = rig.handle(c.request);
        EXPECT_EQ(response.reply.cmd, c.replyCmd);
        EXPECT_EQ(response.reply.data, c.replyData);
        EXPECT_EQ(readingsOf(response), c.readings);
        expectLog(response.log, c.log);
        // The rig's answerMode is 0, so no case asks for the last picture again, not even a
        // successful logon.
        EXPECT_FALSE(response.resendPicture);
    }
}

TEST(TerminalRequestHandler, RepliesComeFromTheTeacherAtTheTimeOfTheRequestAndCountOn)
{
    HandlerRig rig;
    // The sender names itself zs1001, yet the reply goes to class:12/student:1001, the found
    // student's id.
    const TerminalResponse logon = rig.handle(terminalRequest(u"logon"_s, u"zs1001"_s));
    EXPECT_EQ(logon.reply.msgid, QString::number(kLastMessageNumber + 1));
    // The clock stands still, so the stamp is exactly kStamp.
    EXPECT_EQ(logon.reply.createTime, kStamp);
    EXPECT_EQ(logon.reply.msgfrom, u"class:12/teacher:77"_s);
    EXPECT_EQ(logon.reply.msgto, u"class:12/student:1001"_s);

    // A failure goes back to the sender as it named itself.
    const TerminalResponse failure = rig.handle(terminalRequest(u"answer"_s, u"9999"_s));
    EXPECT_EQ(failure.reply.msgid, QString::number(kLastMessageNumber + 2));
    EXPECT_EQ(failure.reply.msgto, u"class:12/student:9999"_s);
    // Requests without a reply take no number.
    rig.handle(terminalRequest(u"logon"_s, u"9999"_s));
    // With the counter at 40, the two replies took 41 and 42. The refused logon of 9999 sent
    // nothing and left the counter at 42.
    EXPECT_EQ(rig.msgCounter.load(), kLastMessageNumber + 2);
}

TEST(TerminalRequestHandler, ALogonBindsTheTerminalWithItsConnectionAndTellsItsPage)
{
    HandlerRig rig;
    // With one terminal per page, the second terminal to log on is on page 1. The reply's
    // custom_param2 joins that page index and deviceDelayMs: "1,250".
    rig.lesson.schoolClass.Students.Terminals.SetSizes(1, 60);
    rig.settings.deviceDelayMs = 250;
    const TerminalConnection tcp(7);
    TQ8CMsg first = terminalRequest(u"logon"_s, u"1002"_s, {.terminal = u"pad-2"_s});
    first.custom_param4 = u"ap-1"_s;
    // pad-2 logs on over connection 7 as the first terminal from ap-1, so the connection takes
    // group 0.
    rig.handle(first, tcp);
    const TerminalResponse second = rig.handle(terminalRequest(u"logon"_s, u"1001"_s, {.terminal = u"pad-1"_s}));

    EXPECT_EQ(second.reply.custom_param1, u"张三"_s);
    EXPECT_EQ(second.reply.custom_param2, u"1,250"_s); // the second page
    EXPECT_EQ(second.reply.custom_param3, u"[Name=张三][SchoolName=晨曦学校][GradeName=七年级][ClassName=二班]"_s);
    EXPECT_EQ(rig.student(0).TerminalId, u"pad-1"_s);
    EXPECT_EQ(rig.student(1).TerminalId, u"pad-2"_s);
    const TerminalRegistry &terminals = rig.lesson.schoolClass.Students.Terminals;
    EXPECT_EQ(terminals.Count(), 2);
    EXPECT_EQ(terminals.GroupIndexOf(tcp), 0);

    // From now on only that terminal answers for the student.
    TQ8CMsg answer = terminalRequest(u"answer"_s, u"1002"_s, {.data = u"B"_s, .terminal = u"pad-9"_s});
    // 1002 is now bound to pad-2, so an answer from pad-9 fails. The same answer with
    // custom_param2 set to pad-2 is read.
    EXPECT_EQ(rig.handle(answer).reply.cmd, u"answer_failure"_s);
    answer.custom_param2 = u"pad-2"_s;
    EXPECT_EQ(readingsOf(rig.handle(answer)), QStringList{u"id:102|B"_s});
}

TEST(TerminalRequestHandler, ALogonWhileAnActivityRunsHasTheLastPictureSentAgainWhenSetSo)
{
    const struct
    {
        bool autoRebroadcast;
        int answerMode;
        bool resend;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoRebroadcast << ' ' << c.answerMode);
        HandlerRig rig;
        rig.settings.udpAutoReBroadcast = c.autoRebroadcast;
        rig.answerMode = c.answerMode;
        EXPECT_EQ(rig.handle(terminalRequest(u"logon"_s, u"1001"_s)).resendPicture, c.resend);
        // A logon that fails asks for nothing.
        EXPECT_FALSE(rig.handle(terminalRequest(u"logon"_s, u"1003"_s)).resendPicture);
    }
}

TEST(TerminalRequestHandler, StandbyAnswersTheStateWithTheStudentsPlace)
{
    HandlerRig rig;
    rig.state.cmd = u"lockhome"_s;
    rig.state.lock_pwd = u"1234"_s;
    rig.runMode = u"AllInOne"_s;
    // In AllInOne mode the student's QuestionPos becomes the reply's qno, and qid stays empty.
    rig.student(0).QuestionPos = 3;
    const RequestFields pad{.terminal = u"pad-1"_s};
    // Standby gives the full state only to a terminal that logged on, so pad-1 logs on first.
    ASSERT_EQ(rig.handle(terminalRequest(u"logon"_s, u"1001"_s, pad)).reply.cmd, u"logon_ok"_s);
    TerminalResponse response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s, pad));
    EXPECT_EQ(response.reply.cmd, u"lockhome"_s);
    EXPECT_EQ(response.reply.lock_pwd, u"1234"_s);
    EXPECT_EQ(response.reply.runmode, u"AllInOne"_s);
    EXPECT_EQ(response.reply.qno, u"3"_s);
    EXPECT_EQ(response.reply.qcount, u"3"_s);
    EXPECT_TRUE(response.reply.qid.isEmpty());
    // The lock password goes to the terminal, never to the log.
    TQ8CMsg logged = response.reply;
    logged.lock_pwd.clear();
    // The log line is the reply's own text with lock_pwd cleared, so every other field is logged
    // as sent.
    EXPECT_EQ(response.log, QStringList{u"回复standby class:12/student:1001 "_s + logged.ToText()});

    // The current question's fields, with the state's parameter over its time limit.
    rig.runMode = u"OneByOne"_s;
    // In OneByOne mode the reply carries the current question instead. Items(1) is the second
    // question: qid 52, qno 2, and its time limit 20 in custom_param1.
    rig.lesson.sheet.Questions.SetCurrent(rig.lesson.sheet.Questions.Items(1));
    response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s, pad));
    EXPECT_EQ(response.reply.qid, u"52"_s);
    EXPECT_EQ(response.reply.qno, u"2"_s);
    EXPECT_EQ(response.reply.custom_param1, u"20"_s);
    rig.state.custom_param1 = u"讲解"_s;
    // Once the state sets custom_param1, that value goes in custom_param1 and the time limit moves
    // to time_limit.
    response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s, pad));
    EXPECT_EQ(response.reply.custom_param1, u"讲解"_s);
    EXPECT_EQ(response.reply.time_limit, u"20"_s);

    // A terminal that has not logged on learns the command and the run mode, nothing more.
    for (const QString &terminal : {QString(), u"pad-9"_s}) {
        SCOPED_TRACE(terminal.toStdString());
        response = rig.handle(terminalRequest(u"standby"_s, u"1002"_s, {.terminal = terminal}));
        EXPECT_EQ(response.reply.cmd, u"lockhome"_s);
        EXPECT_EQ(response.reply.runmode, u"OneByOne"_s);
        EXPECT_EQ(response.reply.qcount, u"3"_s);
        EXPECT_TRUE(response.reply.lock_pwd.isEmpty());
        EXPECT_TRUE(response.reply.qid.isEmpty());
        EXPECT_TRUE(response.reply.content_body.isEmpty());
        EXPECT_TRUE(response.reply.custom_param1.isEmpty());
    }
}

TEST(TerminalRequestHandler, ReceivedTextsThatAreNoRequestAreOnlyLogged)
{
    const struct
    {
        const char *name;
        QString text;
        QString errorLine; // starts so; empty: a request without command
    } cases[] = {
        {"malformed between the tags", u"[Q8CMSG]{\"cmd\":[/Q8CMSG]"_s, u"处理出错:nil Error: "_s},
        {"without tags", u"{\"cmd\":\"logon\"}"_s, {}},
        {"empty", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        QString errorLine;
        // Text between broken tags gives no request and an error line. Text without tags, or no
        // text, still parses into a request without a command, which the handler drops with no
        // reply, reading or log.
        const std::optional<TQ8CMsg> request = TerminalRequestHandler::Parse(c.text, RequestTime(rig.clock), errorLine);
        EXPECT_EQ(request.has_value(), c.errorLine.isEmpty());
        EXPECT_TRUE(errorLine.startsWith(c.errorLine)) << errorLine.toStdString();
        if (request) {
            const TerminalResponse response = rig.handle(*request);
            EXPECT_TRUE(response.reply.cmd.isEmpty());
            EXPECT_TRUE(response.readings.empty());
            EXPECT_TRUE(response.log.isEmpty());
        }
    }

    HandlerRig rig;
    QString errorLine;
    const std::optional<TQ8CMsg> request =
        TerminalRequestHandler::Parse(terminalRequest(u"logon"_s, u"1001"_s).ToText(), RequestTime(rig.clock), errorLine);
    ASSERT_TRUE(request.has_value());
    const TerminalResponse logon = rig.handle(*request);
    EXPECT_EQ(logon.reply.cmd, u"logon_ok"_s);
    EXPECT_EQ(logon.reply.createTime, kStamp);
}

// Who may speak for a student: the terminal that logged on keeps the student while it is
// heard from; another one gets in after the time-out or once the teacher released it.
TEST(TerminalRequestHandler, ABoundStudentIsNotTakenOverWhileTheTerminalIsHeard)
{
    HandlerRig rig;
    const auto logon = [&](const QString &terminal) {
        return rig.handle(terminalRequest(u"logon"_s, u"1001"_s, {.terminal = terminal})).reply.cmd;
    };
    ASSERT_EQ(logon(u"pad-1"_s), u"logon_ok"_s);
    // A second terminal asking for a bound student gets no reply and no reading, only a refusal in
    // the log, and the binding stays with pad-1.
    const TerminalResponse stolen = rig.handle(terminalRequest(u"logon"_s, u"1001"_s, {.terminal = u"pad-x"_s}));
    EXPECT_TRUE(stolen.reply.cmd.isEmpty());
    EXPECT_TRUE(stolen.readings.empty());
    expectLog(stolen.log, {u"登录被拒绝，该学生已在其他终端登录:class:12/student:1001 deviceId=pad-x"_s});
    EXPECT_EQ(rig.student(0).TerminalId, u"pad-1"_s);
    EXPECT_EQ(logon(u"pad-1"_s), u"logon_ok"_s) << "the bound terminal logs on again";

    // Heard from just before the time-out: still bound.
    rig.clock.advanceMs(TerminalRequestHandler::kBindingTimeoutMs - 1);
    ASSERT_EQ(rig.handle(terminalRequest(u"standby"_s, u"1001"_s, {.terminal = u"pad-1"_s})).reply.cmd,
              u"response"_s);
    rig.clock.advanceMs(TerminalRequestHandler::kBindingTimeoutMs - 1);
    // Trace with T = kBindingTimeoutMs: pad-1 was heard at T - 1 and it is now 2T - 2, so it has
    // been silent T - 1 and is still bound. One more millisecond makes the silence T, and pad-x
    // takes the student.
    EXPECT_TRUE(logon(u"pad-x"_s).isEmpty());
    rig.clock.advanceMs(1);
    EXPECT_EQ(logon(u"pad-x"_s), u"logon_ok"_s);
    // After the take-over, the old terminal is refused like any other.
    EXPECT_EQ(rig.handle(terminalRequest(u"answer"_s, u"1001"_s, {.terminal = u"pad-1"_s})).reply.cmd,
              u"answer_failure"_s);

    // Released by the teacher: the next terminal gets the student at once.
    rig.student(0).TerminalId.clear();
    EXPECT_EQ(logon(u"pad-2"_s), u"logon_ok"_s);
}

TEST(TerminalRequestHandler, WrongPasswordsMakeFurtherAttemptsWaitLongerAndLonger)
{
    HandlerRig rig;
    const auto logon = [&](const QString &password) {
        return rig.handle(terminalRequest(u"logon"_s, u"1003"_s, {.data = password, .terminal = u"pad-3"_s}));
    };
    // The first kFreePasswordAttempts wrong passwords are only logged as wrong, with no wait.
    for (int n = 0; n < TerminalRequestHandler::kFreePasswordAttempts; ++n)
        expectLog(logon(u"guess"_s).log, {u"登录密码错误:"_s});
    // Now even the right password waits a second, then two after the next wrong one.
    const TerminalResponse refused = logon(u"secret"_s);
    EXPECT_TRUE(refused.reply.cmd.isEmpty());
    expectLog(refused.log, {u"登录密码错误次数过多，1秒后再试:class:12/student:1003 deviceId=pad-3"_s});
    // Trace with D = kFirstPasswordDelayMs. At D the wait is over, so the wrong guess is checked,
    // logged as wrong, and doubles the wait. At 2D only D has passed and the right password is
    // still refused. At 3D, 2D have passed and it succeeds.
    rig.clock.advanceMs(TerminalRequestHandler::kFirstPasswordDelayMs);
    expectLog(logon(u"guess"_s).log, {u"登录密码错误:"_s});
    rig.clock.advanceMs(TerminalRequestHandler::kFirstPasswordDelayMs);
    EXPECT_TRUE(logon(u"secret"_s).reply.cmd.isEmpty());
    rig.clock.advanceMs(TerminalRequestHandler::kFirstPasswordDelayMs);
    EXPECT_EQ(logon(u"secret"_s).reply.cmd, u"logon_ok"_s);
    // The right password starts the count afresh.
    EXPECT_EQ(logon(u"secret"_s).reply.cmd, u"logon_ok"_s);
    // The password never reaches the log.
    EXPECT_FALSE(TerminalRequestHandler::LogText(terminalRequest(u"logon"_s, u"1003"_s, {.data = u"secret"_s}))
                     .contains(u"secret"_s));
}

TEST(TerminalRequestHandler, ARetriedAnswerIsRepliedToButReadOnceWithinTheActivity)
{
    HandlerRig rig;
    // All steps share msgid 17. Still, a comment and a changed answer are read as new, and a
    // repeat of an earlier one, not only of the last, is not read again.
    TQ8CMsg answer = terminalRequest(u"answer"_s, u"1001"_s, {.data = u"A"_s, .qid = u"51"_s, .terminal = u"pad-1"_s});
    answer.msgid = u"17"_s;
    TQ8CMsg comment = answer;
    comment.cmd = u"comment"_s;
    TQ8CMsg changed = answer;
    changed.data = u"B"_s;
    const struct
    {
        const char *name;
        const TQ8CMsg &request;
        bool read;
    } sequence[] = {
        {"first", answer, true},          {"retry", answer, false},
        {"comment", comment, true},       {"comment retry", comment, false},
        {"other answer", changed, true},  {"retry of the first again", answer, false},
    };
    for (const auto &step : sequence) {
        SCOPED_TRACE(step.name);
        const TerminalResponse response = rig.handle(step.request);
        // A retry gets the same answer_ok as the first send, only without a reading.
        EXPECT_EQ(response.reply.cmd, u"answer_ok"_s);
        EXPECT_EQ(response.readings.size(), step.read ? 1u : 0u);
    }
    // Another activity takes every answer afresh.
    TQ8ExamActivity next;
    ClassroomState classroom = rig.classroom();
    classroom.activity = &next;
    // The same answer sent to a different activity object is read again.
    EXPECT_EQ(rig.handler.Handle(answer, {}, classroom).readings.size(), 1u);
}

// Nothing a terminal sends may reach the session as the teacher's remote (pod 0) or as a
// status reply of the receiver (no pod, data starting 0xB1 0xB2).
TEST(TerminalRequestHandler, NoReadingTakesTheShapeOfTheReceiversOwn)
{
    const QString status = u"\u00B1\u00B2\u00FF\u0001\u0002"_s;
    const struct
    {
        const char *name;
        TQ8CMsg request;
    } cases[] = {
        {"other command from a number", terminalRequest(u"hello"_s, {}, {.data = u"x"_s, .from = u"0"_s})},
        {"other command from nobody", terminalRequest(u"hello"_s, {}, {.data = u"x"_s, .from = u" "_s})},
        {"other command with status data", terminalRequest(u"hello"_s, {}, {.data = status, .from = u"pad"_s})},
        {"standby with status data", terminalRequest(u"standby"_s, u"1002"_s, {.data = status})},
        {"answer with status data", terminalRequest(u"answer"_s, u"1002"_s, {.data = status})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        // Each case is dropped for its sender or its data, and no reading reaches the session.
        EXPECT_TRUE(readingsOf(rig.handle(c.request)).isEmpty());
    }
    HandlerRig rig;
    // The same other command from a terminal name is passed on as pod "pad" with its data, so the
    // cases above fail only for the field they change.
    EXPECT_EQ(readingsOf(rig.handle(terminalRequest(u"hello"_s, {}, {.data = u"x"_s, .from = u"pad"_s}))),
              QStringList{u"pad|x"_s});
}

TEST(TerminalRequestHandler, TextsFromTerminalsAreCutBeforeTheyAreKeptOrLogged)
{
    HandlerRig rig;
    // 30000 characters go in the terminal field and the access point here, and later in the data
    // and the sender.
    const QString huge(30000, u'x');
    TQ8CMsg logon = terminalRequest(u"logon"_s, u"1001"_s, {.terminal = huge});
    logon.custom_param4 = huge;
    const TerminalResponse response = rig.handle(logon);
    ASSERT_EQ(response.reply.cmd, u"logon_ok"_s);
    // The student keeps at most kMaxTerminalTextChars of the terminal name, and the registry finds
    // the terminal by the first 64 characters.
    EXPECT_EQ(rig.student(0).TerminalId.size(), TerminalRequestHandler::kMaxTerminalTextChars);
    EXPECT_EQ(rig.lesson.schoolClass.Students.Terminals.FindPageIndex(huge.left(64)), 0);
    // Log lines stay short however long the fields are: under 300 characters for the logon, and
    // under 1000 for the answer with its data.
    for (const QString &line : response.log)
        EXPECT_LT(line.size(), 300);
    TQ8CMsg answer = terminalRequest(u"answer"_s, u"1001"_s, {.data = huge, .terminal = huge});
    answer.msgfrom += huge;
    for (const QString &line : rig.handle(answer).log)
        EXPECT_LT(line.size(), 1000);
}

} // namespace
