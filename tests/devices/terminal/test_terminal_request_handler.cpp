// The request handler driven directly, without sockets: what each request answers, reads
// and logs. The service's tests over loopback prove that the sockets carry it out.
#include "terminal_service_fixture.h"

#include "core/clock.h"
#include "core/local_settings.h"
#include "devices/terminal/terminal_request_handler.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "support/fixed_clock.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

const FixedClock kClock{QDateTime(QDate(2026, 3, 4), QTime(8, 5, 3, 7))};

const QString kStamp = u"2026-03-04 08:05:03.007"_s;
constexpr qint32 kLastMessageNumber = 40;

// The handler with the state the service would hand it: the test's lesson, an empty state
// message and no activity running.
struct HandlerRig
{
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

    SessionSettings settings;
    const FixedClock &clock = kClock;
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
    ASSERT_EQ(log.size(), expected.size()) << log.join(u'\n').toStdString();
    for (qsizetype n = 0; n < expected.size(); ++n)
        EXPECT_TRUE(log[n].startsWith(expected[n])) << log[n].toStdString();
}

QStringList readingsOf(const TerminalResponse &response)
{
    QStringList readings;
    for (const TerminalReading &reading : response.readings)
        readings << reading.podText + u'|' + reading.data;
    return readings;
}

TEST(TerminalRequestHandler, AnswersEachRequestWithItsReplyReadingsAndLogLines)
{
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
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        const TerminalResponse response = rig.handle(c.request);
        EXPECT_EQ(response.reply.cmd, c.replyCmd);
        EXPECT_EQ(response.reply.data, c.replyData);
        EXPECT_EQ(readingsOf(response), c.readings);
        expectLog(response.log, c.log);
        EXPECT_FALSE(response.resendPicture);
    }
}

TEST(TerminalRequestHandler, RepliesComeFromTheTeacherAtTheTimeOfTheRequestAndCountOn)
{
    HandlerRig rig;
    const TerminalResponse logon = rig.handle(terminalRequest(u"logon"_s, u"zs1001"_s));
    EXPECT_EQ(logon.reply.msgid, QString::number(kLastMessageNumber + 1));
    EXPECT_EQ(logon.reply.createTime, kStamp);
    EXPECT_EQ(logon.reply.msgfrom, u"class:12/teacher:77"_s);
    EXPECT_EQ(logon.reply.msgto, u"class:12/student:1001"_s);

    // A failure goes back to the sender as it named itself.
    const TerminalResponse failure = rig.handle(terminalRequest(u"answer"_s, u"9999"_s));
    EXPECT_EQ(failure.reply.msgid, QString::number(kLastMessageNumber + 2));
    EXPECT_EQ(failure.reply.msgto, u"class:12/student:9999"_s);
    // Requests without a reply take no number.
    rig.handle(terminalRequest(u"logon"_s, u"9999"_s));
    EXPECT_EQ(rig.msgCounter.load(), kLastMessageNumber + 2);
}

TEST(TerminalRequestHandler, ALogonBindsTheTerminalWithItsConnectionAndTellsItsPage)
{
    HandlerRig rig;
    rig.lesson.schoolClass.Students.Terminals.SetSizes(1, 60);
    rig.settings.deviceDelayMs = 250;
    const TerminalConnection tcp(7);
    TQ8CMsg first = terminalRequest(u"logon"_s, u"1002"_s, {.terminal = u"pad-2"_s});
    first.custom_param4 = u"ap-1"_s;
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
    rig.student(0).QuestionPos = 3;
    TerminalResponse response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s));
    EXPECT_EQ(response.reply.cmd, u"lockhome"_s);
    EXPECT_EQ(response.reply.lock_pwd, u"1234"_s);
    EXPECT_EQ(response.reply.runmode, u"AllInOne"_s);
    EXPECT_EQ(response.reply.qno, u"3"_s);
    EXPECT_EQ(response.reply.qcount, u"3"_s);
    EXPECT_TRUE(response.reply.qid.isEmpty());
    EXPECT_EQ(response.log, QStringList{u"回复standby class:12/student:1001 "_s + response.reply.ToText()});

    // The current question's fields, with the state's parameter over its time limit.
    rig.runMode = u"OneByOne"_s;
    rig.lesson.sheet.Questions.SetCurrent(rig.lesson.sheet.Questions.Items(1));
    response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s));
    EXPECT_EQ(response.reply.qid, u"52"_s);
    EXPECT_EQ(response.reply.qno, u"2"_s);
    EXPECT_EQ(response.reply.custom_param1, u"20"_s);
    rig.state.custom_param1 = u"讲解"_s;
    response = rig.handle(terminalRequest(u"standby"_s, u"1001"_s));
    EXPECT_EQ(response.reply.custom_param1, u"讲解"_s);
    EXPECT_EQ(response.reply.time_limit, u"20"_s);
}

TEST(TerminalRequestHandler, ReceivedTextsThatAreNoRequestAreOnlyLogged)
{
    const struct
    {
        const char *name;
        QString text;
        QStringList log; // each line starts so
    } cases[] = {
        {"malformed between the tags", u"[Q8CMSG]{\"cmd\":[/Q8CMSG]"_s, {u"处理出错:nil Error: "_s}},
        {"without tags", u"{\"cmd\":\"logon\"}"_s, {}},
        {"empty", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HandlerRig rig;
        const TerminalResponse response = rig.handler.Respond(c.text, {}, rig.classroom());
        EXPECT_TRUE(response.reply.cmd.isEmpty());
        EXPECT_TRUE(response.readings.empty());
        expectLog(response.log, c.log);
    }

    HandlerRig rig;
    const TerminalResponse logon =
        rig.handler.Respond(terminalRequest(u"logon"_s, u"1001"_s).ToText(), {}, rig.classroom());
    EXPECT_EQ(logon.reply.cmd, u"logon_ok"_s);
    EXPECT_EQ(logon.reply.createTime, kStamp);
}

} // namespace
