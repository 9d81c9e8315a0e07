/*
 * Runs the external simulator program against the fixture's service and checks, through both the
 * session's readings and the simulator's printed summary, that kTerminals tablets log on, answer,
 * comment and receive a slide. The fixture constructor raises the class to kTerminals students,
 * each with the password pw. start then launches the process with the service port, class,
 * teacher, student range and a 10 percent loss. Each test waits until every terminal has appeared,
 * makes a question current and writes a question setup to the device. It then calls finish, which
 * waits for the process to exit and returns its merged output.
 */
#include "terminal_service_fixture.h"

#include "devices/message/picture_stream.h"
#include "model/exam_question.h"
#include "model/student_info.h"

#include <QProcess>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Must match the 1001-1060 student range passed to the simulator and the 60/60 counts it prints.
constexpr int kTerminals = 60;

// The real simulator process against the service: a class of 60 tablets over loopback,
// losing a tenth of what they receive.
class TerminalSimulator : public TerminalServiceTest
{
protected:
    TerminalSimulator()
    {
        // Raised before the device is closed and opened again below.
        m_settings.udpRepeatTimes = 6;
        m_device.Close({});
        m_device.Open({});
        // Starts after the fixture's own students, so the class ends at exactly kTerminals.
        // Student n gets Id 100+n and number 1000+n; for example, n = 60 gives Id 160 and number
        // 1060, the top of the --students range.
        for (int n = m_class.Students.Count() + 1; n <= kTerminals; ++n) {
            TQ8CStudentInfo *student = m_class.Students.Add();
            student->Id = 100 + n;
            student->StudentNo = QString::number(1000 + n);
            // Odd n gets pod 100+n (n = 5 gives 105); even n gets 0.
            student->PodNo = n % 2 ? 100 + n : 0; // half of them without a pod
        }
        // Every student, including those the fixture created, gets the password that is passed as
        // --password.
        for (int i = 0; i < m_class.Students.Count(); ++i)
            m_class.Students.Items(i)->StudentPwd = u"pw"_s;
    }

    ~TerminalSimulator() override
    {
        // Kills the process only if it is still running, for example when a test failed before
        // finish; waitForFinished then waits for it to end.
        if (m_simulator.state() != QProcess::NotRunning) {
            m_simulator.kill();
            m_simulator.waitForFinished();
        }
    }

    void start(const QStringList &extra)
    {
        // Merged channels make readAll in finish return standard error as well as standard output,
        // so the summary checks see both.
        m_simulator.setProcessChannelMode(QProcess::MergedChannels);
        m_simulator.start(QStringLiteral(LECTERN_SIM_PROGRAM),
                          QStringList{u"terminals"_s, u"--port"_s, QString::number(m_port), u"--class"_s, kClassId,
                                      u"--teacher"_s, kTeacherId, u"--students"_s, u"1001-1060"_s, u"--password"_s,
                                      u"pw"_s, u"--loss"_s, u"10"_s, u"--timeout"_s, u"120"_s}
                              + extra);
        // An ASSERT inside this void helper only returns from start, not from the test.
        ASSERT_TRUE(m_simulator.waitForStarted());
    }

    // Readings of the data as the session counts them: a retry that reached it twice
    // would count as a second press.
    int readings(const QString &data) const
    {
        // section(u'|', 1) keeps everything after the first bar, so the terminal prefix in front
        // of it is ignored and only the data is compared.
        return int(std::count_if(m_readings.cbegin(), m_readings.cend(),
                                 [&](const QString &reading) { return reading.section(u'|', 1) == data; }));
    }

    QString finish()
    {
        // Waits up to 120 s for the simulator to exit by itself; on a non-zero exit code the whole
        // output is printed.
        EXPECT_TRUE(waitUntil([this] { return m_simulator.state() == QProcess::NotRunning; }, 120000));
        const QString output = QString::fromUtf8(m_simulator.readAll());
        EXPECT_EQ(m_simulator.exitCode(), 0) << output.toStdString();
        return output;
    }

    QProcess m_simulator;
};

TEST_F(TerminalSimulator, SixtyTerminalsLogOnAnswerAndReceiveASlide)
{
    start({u"--answer"_s, u"AC"_s, u"--pictures"_s, u"1"_s});
    // The fixture's terminal list grows as each simulated tablet logs on.
    ASSERT_TRUE(waitUntil([this] { return m_class.Students.Terminals.Count() == kTerminals; }, 60000));

    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(0));
    // This is the same nine-byte setup frame that StartCarriesTheRunModeOfTheQuestionSetup builds,
    // with mode 0x01, for question Items(0), whose readings carry qid 51 and qno 1.
    m_device.Write(QByteArray::fromHex("00B101010000000000"));
    ASSERT_TRUE(waitUntil([this] { return readings(u"[qid=51][qno=1]AC"_s) == kTerminals; }, 60000));

    PictureStream slide;
    slide.SheetId = m_sheet.Id;
    slide.CoursewareNo = 9;
    slide.Number = 2;
    slide.File = QByteArray(10000, 'j'); // three packets
    m_device.QueueStream(slide.ToBytes(), PictureStream::Slide, true);

    const QString output = finish();
    // Checked again after the process exits: a retry arriving late must not push the count above
    // kTerminals.
    EXPECT_EQ(readings(u"[qid=51][qno=1]AC"_s), kTerminals);
    EXPECT_TRUE(output.contains(u"logged on: 60/60"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"answered: 60/60"_s));
    EXPECT_TRUE(output.contains(u"pictures: 60/60"_s));
    EXPECT_TRUE(output.contains(u"failures: 0"_s));
}

TEST_F(TerminalSimulator, TerminalsOnTcpAnswerAndComment)
{
    start({u"--tcp"_s, u"--comment"_s, u"nice"_s});
    ASSERT_TRUE(waitUntil([this] { return m_class.Students.Terminals.Count() == kTerminals; }, 60000));
    m_sheet.Questions.SetCurrent(m_sheet.Questions.Items(1));
    // No --answer is given in this run, yet each terminal's answer is expected to arrive as A for
    // question Items(1), with qid 52.
    m_device.Write(QByteArray::fromHex("00B101020000000000"));

    const QString output = finish();
    EXPECT_TRUE(output.contains(u"commented: 60/60"_s)) << output.toStdString();
    EXPECT_EQ(readings(u"[qid=52][qno=2]A"_s), kTerminals);
    EXPECT_EQ(readings(u"[comment][qid=52][qno=2]nice"_s), kTerminals);
}

} // namespace
