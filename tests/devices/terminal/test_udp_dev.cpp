/*
 * Exercises the TQ8UdpDev terminal service through the TerminalServiceTest fixture. TestTerminal
 * peers send TQ8CMsg requests over UDP or TCP, exchange waits for the reply, and whatever the
 * service passes on to the session lands in m_readings as terminal|data strings. Other tests call
 * the device directly through FindStudent, Write with setup frames, SendCommand, RefreshState,
 * ReleaseTerminal and ApplySettings. They then inspect StateMsg, the log file, broadcasts caught
 * by BroadcastListener, or the class's terminal list. The fixture's class 12 and teacher 77 appear
 * in the addresses, and the last test builds a bare device to check what Open requires.
 */
#include "terminal_service_fixture.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "devices/udp/udp_thread.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "support/test_log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpSocket>

using namespace Qt::Literals::StringLiterals;

namespace {

using TerminalService = TerminalServiceTest;

TEST_F(TerminalService, LogonToAnyClassIsAnsweredButAnAnswerToAnyClassFails)
{
    TestTerminal terminal(m_port);
    TQ8CMsg logon = request(u"logon"_s, u"1001"_s, u"any"_s, u"all"_s);
    logon.custom_param2 = u"pad-1"_s;
    logon.custom_param4 = u"ap-1"_s;
    // exchange sends the request and returns the reply, or nothing if none arrives.
    const std::optional<TQ8CMsg> reply = exchange(terminal, logon);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"logon_ok"_s);
    EXPECT_EQ(reply->data, u"ok"_s);
    EXPECT_EQ(reply->msgfrom, u"class:12/teacher:77"_s);
    EXPECT_EQ(reply->msgto, u"class:12/student:1001"_s);
    EXPECT_EQ(reply->custom_param1, u"张三"_s);
    EXPECT_EQ(reply->custom_param2, u"0,1000"_s);
    EXPECT_EQ(reply->custom_param3, u"[Name=张三][SchoolName=晨曦学校][GradeName=七年级][ClassName=二班]"_s);
    // A logon becomes a reading for pod 5 with empty data.
    EXPECT_EQ(m_readings, QStringList{u"5|"_s});
    // The logon binds the student to the terminal id sent in custom_param2.
    EXPECT_EQ(m_class.Students.Items(0)->TerminalId, u"pad-1"_s);

    // The same class value any that the logon accepted makes an answer fail, and the failure text
    // gives both the class sent and the class expected: any,12.
    TQ8CMsg answer = request(u"answer"_s, u"1001"_s, u"any"_s, u"all"_s);
    answer.custom_param2 = u"pad-1"_s;
    const std::optional<TQ8CMsg> failure = exchange(terminal, answer);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->cmd, u"answer_failure"_s);
    EXPECT_EQ(failure->data, u"班号不匹配：any,12"_s);
    // The failure goes back to the sender's own address unchanged.
    EXPECT_EQ(failure->msgto, answer.msgfrom);
}

TEST_F(TerminalService, AnAnswerBecomesOneReadingWithItsQuestionTags)
{
    TestTerminal terminal(m_port);
    // The student is named by user name here rather than by number.
    TQ8CMsg answer = request(u"answer"_s, u"zs1001"_s);
    answer.qid = u"55"_s;
    answer.qno = u"3"_s;
    answer.data = u"AC"_s;
    const std::optional<TQ8CMsg> reply = exchange(terminal, answer);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"answer_ok"_s);
    EXPECT_EQ(reply->data, u"ok"_s);
    // The reading is the pod number, a bar, then [qid=..][qno=..] followed by the data.
    EXPECT_EQ(m_readings, QStringList{u"5|[qid=55][qno=3]AC"_s});

    answer.cmd = u"comment"_s;
    // With qid cleared, its tag is left out entirely and the command adds a [comment] tag in
    // front.
    answer.qid.clear();
    answer.data = u"good"_s;
    ASSERT_TRUE(exchange(terminal, answer));
    EXPECT_EQ(m_readings.last(), u"5|[comment][qno=3]good"_s);
}

TEST_F(TerminalService, AnswersAndFailuresLeaveTheirLogLines)
{
    QTemporaryDir folder;
    // Held in an optional so that reset can end the TestLog before the file is read back.
    std::optional<TestLog> log(std::in_place, folder.filePath(u"lectern.log"_s));
    TestTerminal terminal(m_port);
    TQ8CMsg answer = request(u"answer"_s, u"zs1001"_s);
    answer.qid = u"55"_s;
    answer.qno = u"3"_s;
    answer.data = u"AC"_s;
    ASSERT_TRUE(exchange(terminal, answer));
    ASSERT_TRUE(exchange(terminal, request(u"comment"_s, u"1001"_s, u"any"_s)));
    // A truncated JSON frame produces the line that starts with 处理出错:nil Error.
    terminal.sendRaw("[Q8CMSG]{\"cmd\":[/Q8CMSG]");
    ASSERT_TRUE(exchange(terminal, request(u"answer"_s, u"9999"_s)));
    log.reset();

    QFile file(folder.filePath(u"lectern.log"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    // The log is GBK text with CRLF line ends.
    for (const QString &line : Gbk::decode(file.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts))
        lines << line.section(u' ', 2); // without the time stamp
    // There are eight lines: three for the first answer, two for the comment with the wrong class,
    // one for the broken frame and two for the unknown number. The reply line is addressed to
    // student:1001 although the request came from zs1001.
    ASSERT_EQ(lines.size(), 8) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], u"提交答案:class:12/student:zs1001 qno=3 qid=55 data=AC"_s);
    EXPECT_EQ(lines[1], u"处理答案:class:12/student:zs1001 qno=3 qid=55 podNo=5 data=[qid=55][qno=3]AC"_s);
    EXPECT_EQ(lines[2], u"回复答案:class:12/student:1001 qno= qid= data=ok"_s);
    EXPECT_EQ(lines[3], u"提交评论:class:12/student:1001 qno= qid= data="_s);
    EXPECT_EQ(lines[4], u"提交评论，班号不匹配：any,12"_s);
    EXPECT_TRUE(lines[5].startsWith(u"处理出错:nil Error: "_s)) << lines[5].toStdString();
    EXPECT_EQ(lines[6], u"提交答案:class:12/student:9999 qno= qid= data="_s);
    EXPECT_EQ(lines[7], u"提交答案，学号不匹配：class:12/student:9999"_s);
}

TEST_F(TerminalService, FindsStudentsByNumberOrUserName)
{
    const struct
    {
        QString msgfrom;
        bool allowAnyClass;
        int studentId; // 0: none
    } cases[] = {
        {u"class:12/student:zs1001"_s, false, 101}, {u"class:12/student:dg1002"_s, false, 102},
        {u"class:12/student:1003"_s, false, 103},   {u"class:12/student:lisi"_s, false, 102},
        {u"class:12/student:9999"_s, false, 0},     {u"class:13/student:1001"_s, false, 0},
        {u"class:any/student:1001"_s, false, 0},    {u"class:any/student:1001"_s, true, 101},
        {u"class:12"_s, false, 0},
    };
    for (const auto &c : cases) {
        // FindStudent returns null when no student matches, which the expected value 0 stands for.
        const TQ8CStudentInfo *student = m_device.FindStudent(c.msgfrom, c.allowAnyClass);
        EXPECT_EQ(student ? student->Id : 0, c.studentId) << c.msgfrom.toStdString();
    }
}

TEST_F(TerminalService, UnknownStudentsAndForeignAddressesGetNoReadings)
{
    TestTerminal terminal(m_port);
    const std::optional<TQ8CMsg> unknown = exchange(terminal, request(u"answer"_s, u"9999"_s));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->cmd, u"answer_failure"_s);
    EXPECT_EQ(unknown->data, u"学号不匹配：class:12/student:9999"_s);

    // None of these is answered: the reply that arrives first is the one to the last request.
    terminal.send(request(u"logon"_s, u"9999"_s));
    terminal.send(request(u"standby"_s, u"9999"_s));
    terminal.send(request(u"answer"_s, u"1001"_s, u"13"_s));
    terminal.send(request(u"answer"_s, u"1001"_s, u"12"_s, u"78"_s));
    terminal.sendRaw("[Q8CMSG]{\"cmd\":[/Q8CMSG]");
    // An unknown command goes to the session as it came, unless it poses as a pod.
    TQ8CMsg posing = request(u"press"_s, {});
    posing.msgfrom = u"0"_s;
    posing.data = u"D"_s;
    terminal.send(posing);
    TQ8CMsg other = request(u"hello"_s, u"1001"_s);
    other.data = u"x"_s;
    // The unknown command hello from 1001 is passed on with the whole msgfrom as the terminal part
    // of the reading.
    terminal.send(other);
    const std::optional<TQ8CMsg> reply = exchange(terminal, request(u"standby"_s, u"1002"_s));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->msgto, u"class:12/student:1002"_s);
    // Only two readings result: hello from 1001 and the standby of 1002, which has no pod and so
    // is named id:102. The answers to class 13 and from teacher 78 give none.
    EXPECT_EQ(m_readings, (QStringList{u"class:12/student:1001|x"_s, u"id:102|"_s}));
}

TEST_F(TerminalService, AStudentWithoutPodIsNamedByIdNeverAsPodZero)
{
    TestTerminal terminal(m_port);
    TQ8CMsg answer = request(u"answer"_s, u"1002"_s);
    answer.data = u"B"_s;
    ASSERT_TRUE(exchange(terminal, answer));
    // Student 1002 has pod 0, so the reading is named by Id 102.
    EXPECT_EQ(m_readings, QStringList{u"id:102|B"_s});
}

TEST_F(TerminalService, APasswordGuardsTheLogonAndOnlyTheLoggedOnTerminalAnswers)
{
    TestTerminal terminal(m_port);
    TQ8CMsg logon = request(u"logon"_s, u"1003"_s);
    logon.custom_param2 = u"pad-3"_s;
    logon.data = u"wrong"_s;
    // The wrong-password logon is sent without waiting for its reply.
    terminal.send(logon);
    TQ8CMsg answer = request(u"answer"_s, u"1003"_s);
    answer.custom_param2 = u"pad-3"_s;
    answer.data = u"A"_s;
    // An answer before a successful logon fails.
    const std::optional<TQ8CMsg> notLoggedOn = exchange(terminal, answer);
    ASSERT_TRUE(notLoggedOn);
    EXPECT_EQ(notLoggedOn->cmd, u"answer_failure"_s);

    logon.data = u"secret"_s;
    ASSERT_EQ(exchange(terminal, logon)->cmd, u"logon_ok"_s);
    EXPECT_EQ(exchange(terminal, answer)->cmd, u"answer_ok"_s);
    // Once pad-3 holds the student, the same answer from another terminal id fails.
    answer.custom_param2 = u"pad-X"_s;
    EXPECT_EQ(exchange(terminal, answer)->cmd, u"answer_failure"_s);
    // Pod 7 belongs to 1003; the failed logon and the failed answers leave no readings.
    EXPECT_EQ(m_readings, (QStringList{u"7|"_s, u"7|A"_s}));

    // Without a password the first terminal binds the student; another one is refused.
    TQ8CMsg first = request(u"answer"_s, u"1001"_s);
    first.custom_param2 = u"pad-1"_s;
    // Here the answer itself binds pad-1, with no logon before it.
    EXPECT_EQ(exchange(terminal, first)->cmd, u"answer_ok"_s);
    first.custom_param2 = u"pad-2"_s;
    EXPECT_EQ(exchange(terminal, first)->cmd, u"answer_failure"_s);
}

TEST_F(TerminalService, AfterTheTeachersReleaseAnotherTerminalLogsOnAndTheReleasedOneCannotTakeTheStudentBack)
{
    TQ8CStudentInfo &student = *m_class.Students.FindByStudentNo(u"1001"_s);
    TestTerminal oldPad(m_port);
    TestTerminal newPad(m_port);
    const RequestFields oldFields{.data = u"A"_s, .qid = u"51"_s, .qno = u"1"_s, .terminal = u"pad-old"_s};
    const RequestFields newFields{.data = u"B"_s, .qid = u"51"_s, .qno = u"1"_s, .terminal = u"pad-new"_s};
    // An unanswered request is followed by an answer, which always gets a reply: the next
    // reply tells what became of both without waiting for silence.
    const auto replyAfter = [&](TestTerminal &pad, const QString &cmd, const RequestFields &fields) {
        pad.send(terminalRequest(cmd, u"1001"_s, fields));
        const std::optional<TQ8CMsg> reply = exchange(pad, terminalRequest(u"answer"_s, u"1001"_s, fields));
        return reply ? reply->cmd : u"<nothing>"_s;
    };

    ASSERT_EQ(exchange(oldPad, terminalRequest(u"logon"_s, u"1001"_s, oldFields))->cmd, u"logon_ok"_s);
    // While the old pad holds the student, the new pad's logon gets no logon_ok and its answer
    // fails.
    EXPECT_EQ(replyAfter(newPad, u"logon"_s, newFields), u"answer_failure"_s);

    // ReleaseTerminal clears the student's TerminalId.
    m_device.ReleaseTerminal(student);
    EXPECT_TRUE(student.TerminalId.isEmpty());
    // The released terminal keeps polling: that neither answers it nor binds the student again.
    EXPECT_EQ(replyAfter(oldPad, u"standby"_s, oldFields), u"answer_failure"_s);
    EXPECT_TRUE(student.TerminalId.isEmpty());

    // Only after the release does the new pad's logon bind the student.
    ASSERT_EQ(exchange(newPad, terminalRequest(u"logon"_s, u"1001"_s, newFields))->cmd, u"logon_ok"_s);
    EXPECT_EQ(student.TerminalId, u"pad-new"_s);
    EXPECT_EQ(exchange(newPad, terminalRequest(u"answer"_s, u"1001"_s, newFields))->cmd, u"answer_ok"_s);
    // Now the new terminal holds the student as the old one did.
    EXPECT_EQ(replyAfter(oldPad, u"logon"_s, oldFields), u"answer_failure"_s);
    EXPECT_EQ(student.TerminalId, u"pad-new"_s);
    // The readings are the old pad's logon, the new pad's logon and the new pad's answer B; none
    // of the old pad's answers is counted.
    EXPECT_EQ(m_readings, (QStringList{u"5|"_s, u"5|"_s, u"5|[qid=51][qno=1]B"_s}));
}

TEST_F(TerminalService, StandbyAnswersTheStateAndResponseAfterAStop)
{
    TestTerminal terminal(m_port);
    const RequestFields pad{.terminal = u"pad-1"_s};
    ASSERT_TRUE(exchange(terminal, terminalRequest(u"logon"_s, u"1001"_s, pad)));
    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(1));
    // start builds the state from question Items(1), qid 52, and a standby is answered with that
    // state addressed to the asking student.
    m_device.SendCommand(u"start"_s, {}, {});
    std::optional<TQ8CMsg> reply = exchange(terminal, terminalRequest(u"standby"_s, u"1001"_s, pad));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"start"_s);
    EXPECT_EQ(reply->msgto, u"class:12/student:1001"_s);
    EXPECT_EQ(reply->qid, u"52"_s);
    EXPECT_EQ(reply->qcount, u"3"_s);
    EXPECT_EQ(reply->content_body, u"第2题"_s);
    // In GBK, 第2题 takes 2 + 1 + 2 = 5 bytes.
    EXPECT_EQ(reply->content_size, u"5"_s); // GBK bytes

    // A stop clears the state's command.
    m_device.StateMsg.cmd.clear();
    m_device.RefreshState();
    reply = exchange(terminal, terminalRequest(u"standby"_s, u"1001"_s, pad));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"response"_s);

    // getquesinfo with qno 3 returns question 53's info, whose tags hold ChoiceCount exactly once.
    TQ8CMsg info = request(u"getquesinfo"_s, u"1001"_s);
    info.qno = u"3"_s;
    reply = exchange(terminal, info);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"quesinfo"_s);
    EXPECT_EQ(reply->qid, u"53"_s);
    EXPECT_EQ(reply->custom_param3.count(u"[ChoiceCount="_s), 1);
}

TEST_F(TerminalService, StartCarriesTheRunModeOfTheQuestionSetup)
{
    const struct
    {
        quint8 mode;
        const char16_t *runMode;
        const char16_t *qtype;
    } cases[] = {
        // One question at a time takes the question's own type.
        {0x01, u"OneByOne", u"5"}, {0x02, u"AllInOne", u"1"}, {0x03, u"AllInOne", u"2"}, {0x0A, u"BatchCollect", u"1"},
    };
    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(0));
    m_sheet.Questions.Items(0)->QuestionType = 5;
    for (const auto &c : cases) {
        // Builds nine bytes: the three header bytes, 1, the mode, then four zero bytes.
        const QByteArray setup = QByteArray::fromHex("00B101") + char(1) + char(c.mode) + QByteArray(4, '\0');
        // Write returns the number of bytes taken, 9.
        EXPECT_EQ(m_device.Write(setup), 9);
        EXPECT_EQ(m_device.StateMsg.cmd, u"start"_s);
        EXPECT_EQ(m_device.StateMsg.runmode, QString::fromUtf16(c.runMode));
        EXPECT_EQ(m_device.StateMsg.qtype, QString::fromUtf16(c.qtype));
        EXPECT_EQ(m_device.StateMsg.sheetno, u"300"_s);
        EXPECT_EQ(m_device.StateMsg.qid, c.mode & 0x02 ? QString() : u"51"_s);
    }
    // A QuesTypeOverride on the sheet replaces the question's type in qtype.
    m_sheet.QuesTypeOverride = u"-1"_s;
    m_device.Write(QByteArray::fromHex("00B101010000000000"));
    EXPECT_EQ(m_device.StateMsg.qtype, u"-1"_s);
    // Anything else, short reports included, is no question setup.
    m_device.StateMsg.cmd = u"finish"_s;
    // Write still returns the length for the three-byte report and for the frame with 02 in its
    // third byte, but neither changes StateMsg.
    EXPECT_EQ(m_device.Write(QByteArray::fromHex("00B101")), 3);
    EXPECT_EQ(m_device.Write(QByteArray::fromHex("00B102010000000000")), 9);
    EXPECT_EQ(m_device.StateMsg.cmd, u"finish"_s);
}

TEST_F(TerminalService, TheFirstQuestionsTagsStayUntilTheNextStart)
{
    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(0));
    m_device.Write(QByteArray::fromHex("00B101010000000000"));
    // These tags come from question Items(0), which has four choices.
    EXPECT_EQ(m_device.StateMsg.custom_param3,
              u"[ChoiceCount=4][ActiveTestId=ACT-GUID][ActiveTestCaption=数学-第一课][showPPT=True]"_s);
    EXPECT_EQ(m_device.StateMsg.time_limit, u"20"_s);

    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(1));
    m_sheet.Questions.Items(1)->TimeLimit = 45;
    // showanswer follows the new current question for qid and time limit, and puts its third
    // argument in custom_param1, but keeps the first question's tags.
    m_device.SendCommand(u"showanswer"_s, {}, u"讲解"_s);
    EXPECT_EQ(m_device.StateMsg.custom_param3.count(u"[ChoiceCount="_s), 1);
    EXPECT_TRUE(m_device.StateMsg.custom_param3.contains(u"[ChoiceCount=4]"_s));
    EXPECT_EQ(m_device.StateMsg.qid, u"52"_s);
    EXPECT_EQ(m_device.StateMsg.time_limit, u"45"_s);
    EXPECT_EQ(m_device.StateMsg.custom_param1, u"讲解"_s);
    EXPECT_EQ(m_device.StateMsg.lock_pwd, u"[UNLOCK]"_s);

    // Only a new setup frame replaces the tags, here with Items(1)'s ChoiceCount=5.
    m_device.Write(QByteArray::fromHex("00B101020000000000"));
    EXPECT_TRUE(m_device.StateMsg.custom_param3.contains(u"[ChoiceCount=5]"_s));
}

TEST_F(TerminalService, BroadcastsAreExactFramesAndStopWhileUdpBroadcastIsOff)
{
    BroadcastListener listener(m_port);
    TestTerminal terminal(m_port);
    // With UDP broadcast off, lockhome is never broadcast.
    m_settings.useUdpBroadcast = false;
    m_device.SendCommand(u"lockhome"_s, {}, {});
    // Requests are still answered.
    EXPECT_TRUE(exchange(terminal, request(u"standby"_s, u"1001"_s)));

    m_settings.useUdpBroadcast = true;
    m_sheet.LockPassword = u"1234"_s;
    m_device.SendCommand(u"unlockhome"_s, {}, {});
    // The standby of the opening may come first.
    TQ8CMsg state = listener.nextMessage();
    while (state.cmd == u"standby"_s)
        state = listener.nextMessage();
    EXPECT_EQ(state.cmd, u"unlockhome"_s);
    EXPECT_EQ(state.msgfrom, u"class:12/teacher:77"_s);
    EXPECT_EQ(state.msgto, u"class:12/student:all"_s);
    // lock_pwd carries the sheet's LockPassword.
    EXPECT_EQ(state.lock_pwd, u"1234"_s);
    EXPECT_EQ(state.custom_param3, u"[showPPT=True]"_s);
}

TEST_F(TerminalService, TcpRequestsAreAnsweredButBroadcastOnlyWhenTheTcpServerIsOn)
{
    TestTerminal terminal(m_port, TestTerminal::Tcp);
    TQ8CMsg logon = request(u"logon"_s, u"1001"_s);
    logon.custom_param2 = u"pad-1"_s;
    std::optional<TQ8CMsg> reply = exchange(terminal, logon);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->cmd, u"logon_ok"_s);

    // lockhome is sent before the TCP server is enabled, so the first message the TCP terminal
    // sees must be unlockhome.
    m_device.SendCommand(u"lockhome"_s, {}, {});
    m_settings.enableTcpServer = true;
    m_device.SendCommand(u"unlockhome"_s, {}, {});
    EXPECT_EQ(terminal.nextMessage().cmd, u"unlockhome"_s);

    // A request that fails gets a line all the same, with nothing to do in it.
    terminal.sendRaw("[Q8CMSG]{\"cmd\":[/Q8CMSG]");
    // The reply line to the broken frame has an empty cmd.
    EXPECT_TRUE(terminal.nextMessage().cmd.isEmpty());
}

TEST_F(TerminalService, TcpBroadcastsGoOutOneConnectionGroupAfterTheOther)
{
    m_settings.enableTcpServer = true;
    // The two logons below leave a highest group index of 1, so the broadcast goes out in two
    // groups with at least one 50 ms gap between them.
    m_settings.tcpGroupDelayMs = 50;
    m_class.Students.Terminals.SetSizes(10, 1);
    std::vector<std::unique_ptr<TestTerminal>> terminals;
    for (const QString &student : {u"1001"_s, u"1002"_s}) {
        terminals.push_back(std::make_unique<TestTerminal>(m_port, TestTerminal::Tcp));
        TQ8CMsg logon = request(u"logon"_s, student);
        logon.custom_param2 = u"pad-"_s + student;
        logon.custom_param4 = u"ap"_s;
        ASSERT_TRUE(exchange(*terminals.back(), logon));
    }
    EXPECT_EQ(m_class.Students.Terminals.HighestGroupIndex(), 1);
    QElapsedTimer timer;
    timer.start();
    m_device.SendCommand(u"finish"_s, {}, {});
    EXPECT_EQ(terminals[0]->nextMessage().cmd, u"finish"_s);
    EXPECT_EQ(terminals[1]->nextMessage().cmd, u"finish"_s);
    EXPECT_GE(timer.elapsed(), 50);
}

TEST_F(TerminalService, OverlongTcpLinesCloseTheConnection)
{
    TestTerminal terminal(m_port, TestTerminal::Tcp);
    // The line is longer than kMaxTextBytes and has no line end.
    terminal.sendRaw(QByteArray(TQ8CMsg::kMaxTextBytes + 10, 'x'));
    EXPECT_TRUE(waitUntil([&] { return terminal.tcp()->state() == QAbstractSocket::UnconnectedState; }));
}

TEST_F(TerminalService, ALogonDuringAnActivityAsksForTheStateAgain)
{
    // With automatic rebroadcast on, a logon triggers a rebroadcast only while AnswerMode is
    // non-zero: the count goes from 0 to 1.
    m_settings.udpAutoReBroadcast = true;
    TestTerminal terminal(m_port);
    ASSERT_TRUE(exchange(terminal, request(u"logon"_s, u"1001"_s)));
    EXPECT_EQ(m_device.SendThread()->RebroadcastCount, 0);
    m_device.AnswerMode = 1;
    ASSERT_TRUE(exchange(terminal, request(u"logon"_s, u"1001"_s)));
    EXPECT_EQ(m_device.SendThread()->RebroadcastCount, 1);
}

TEST_F(TerminalService, ANewChannelMovesBothPorts)
{
    // Channel holds the UDP port; after ApplySettings, TCP listens one port above it.
    const quint16 port = freeServicePorts();
    m_device.Channel = QString::number(port);
    m_device.ApplySettings();
    EXPECT_EQ(m_device.TcpPort(), port + 1);
    TestTerminal udp(port);
    EXPECT_EQ(exchange(udp, request(u"logon"_s, u"1001"_s))->cmd, u"logon_ok"_s);
    TestTerminal tcp(port, TestTerminal::Tcp);
    EXPECT_EQ(exchange(tcp, request(u"logon"_s, u"1001"_s))->cmd, u"logon_ok"_s);
}

TEST(TerminalServiceOpen, NeedsSheetAndClassUnlessOpenedWithoutSheet)
{
    const SessionSettings settings;
    const SignedInTeacher teacher;
    TQ8UdpDev device(settings, teacher);
    // These are the default name and channel of a new device.
    EXPECT_EQ(device.DeviceName, u"Q8C_Udp_Virtual_Device"_s);
    EXPECT_EQ(device.Channel, u"7349"_s);
    // Moves the device off its default channel onto a free port.
    device.Channel = QString::number(freeServicePorts());
    try {
        // Open with an empty argument throws a LecternError when there is no sheet or class.
        device.Open({});
        FAIL() << "opened without a sheet";
    } catch (const LecternError &error) {
        EXPECT_EQ(error.text(), u"Q8UdpDev.Open: Sheet and Class info not found"_s);
    }
    // The NOSHEET argument opens the device without them and still sets the TCP port to Channel +
    // 1.
    EXPECT_TRUE(device.Open(u"NOSHEET"_s));
    EXPECT_EQ(device.TcpPort(), device.Channel.toUInt() + 1);
    EXPECT_TRUE(device.Close({}));
    EXPECT_FALSE(device.IsActive());
}

} // namespace
