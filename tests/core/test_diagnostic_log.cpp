/*
 * Tests the diagnostic log. WriteLog sends a line to the process-wide log, here the one the
 * TestLog member provides. The log stamps the line with ServerClock's time, encodes it in GBK and
 * ends it with CR LF. It also hands the line to an optional client-log sink. The clock's offset
 * and simulated extra time both shift the stamp, and ServerNow reads the same clock. Lines can be
 * pending until flush or close. When the file is unwritable or locked, lines are lost rather than
 * thrown.
 */
#include "core/clock.h"
#include "core/diagnostic_log.h"
#include "core/gbk.h"
#include "support/test_log.h"
#include "support/fixed_clock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

class DiagnosticLogTest : public testing::Test
{
protected:
    DiagnosticLog &log() { return m_log.log(); }
    ServerClock &clock() { return m_log.clock(); }

    QList<QByteArray> lines()
    {
        // Written lines can still be pending, so the log is flushed before the file is read.
        log().flush();
        QFile file(log().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Splitting on '\n' leaves the '\r' at the end of each line. Removing empty pieces drops
        // the one after the last line break.
        QList<QByteArray> result = file.readAll().split('\n');
        result.removeAll(QByteArray());
        return result;
    }

    QTemporaryDir m_dir;
    // A fixed time, so stamps can be compared as text.
    FixedClock m_clock{QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10, 45))};
    TestLog m_log{m_dir.path() + u"/lectern.log"_s, m_clock};
};

} // namespace

TEST_F(DiagnosticLogTest, LineIsStampGbkTextAndCrLf)
{
    WriteLog(u"晨曦学堂系统启动..."_s);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines().first(), "2026-03-05 08:09:10.045 " + Gbk::encode(u"晨曦学堂系统启动..."_s) + '\r');
}

TEST_F(DiagnosticLogTest, StampFollowsTheDatabaseClockAndTheTestersShift)
{
    // The database clock is two hours behind the local one.
    clock().setClockOffset(2.0 / 24.0);
    WriteLog(u"a"_s);
    clock().setClockOffset(0);
    clock().setSimExtraTime(1.0);
    WriteLog(u"b"_s);
    EXPECT_TRUE(lines().at(0).startsWith("2026-03-05 06:09:10.045 a"));
    EXPECT_TRUE(lines().at(1).startsWith("2026-03-06 08:09:10.045 b"));
}

TEST_F(DiagnosticLogTest, MeasuredOffsetIsLocalMinusDatabase)
{
    // A lookup that finds no database time leaves the offset as it was.
    clock().measureOffset([] { return std::optional<OleDate>(); });
    EXPECT_EQ(clock().clockOffset(), 0.0) << "no database, no change";
    // The database is half a day behind the fixed clock. The offset becomes local minus database,
    // 0.5, and ServerNow then matches the database time.
    const OleDate databaseNow{OleDate::fromDateTime(m_clock.now()).days - 0.5};
    clock().measureOffset([&] { return std::optional<OleDate>(databaseNow); });
    EXPECT_NEAR(clock().clockOffset(), 0.5, 1e-9);
    EXPECT_NEAR(ServerNow().days, databaseNow.days, 1e-9);
}

TEST_F(DiagnosticLogTest, ClientLogReceivesEveryLineAndItsFailureIsSwallowed)
{
    QStringList received;
    log().setClientLogSink([&](OleDate, const QString &text) {
        received.append(text);
        // Throwing shows that a failing sink never reaches the caller and doesn't stop the file
        // line.
        throw std::runtime_error("server gone");
    });
    EXPECT_NO_THROW(WriteLog(u"x"_s));
    EXPECT_EQ(received, QStringList{u"x"_s});
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(DiagnosticLogTest, UnwritableLogLosesTheLineSilently)
{
    DiagnosticLog unwritable(m_dir.path() + u"/missing/folder/lectern.log"_s, clock());
    // While the scope lives, WriteLog writes to the unwritable log instead of the fixture's.
    const ProcessLog::Scope scope(unwritable);
    EXPECT_NO_THROW(WriteLog(u"x"_s));
}

TEST_F(DiagnosticLogTest, LinesOfAFileLockedByAnotherWriterAreDroppedAndCountedInTheNextLine)
{
    WriteLog(u"before"_s);
    ASSERT_EQ(lines().size(), 1);
    // A second descriptor takes an exclusive flock on the log file, as another process would.
    const int other = ::open(log().filePath().toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    WriteLog(u"lost 1"_s);
    WriteLog(u"lost 2"_s);
    log().flush(); // gives up after a brief wait
    ::flock(other, LOCK_UN);
    ::close(other);

    WriteLog(u"after"_s);
    const QList<QByteArray> written = lines();
    ASSERT_EQ(written.size(), 3);
    // The first 24 bytes are the stamp "2026-03-05 08:09:10.045" and its space. In place of the
    // two dropped lines, one line reports how many were lost, before "after".
    EXPECT_EQ(Gbk::decode(written.at(1)).mid(24), u"日志有2行未能写入\r"_s);
    EXPECT_EQ(written.at(2).mid(24), "after\r");
}

TEST_F(DiagnosticLogTest, PendingLinesAreWrittenWhenTheLogCloses)
{
    const QString path = m_dir.path() + u"/closing.log"_s;
    {
        DiagnosticLog closing(path, clock());
        closing.write(u"last words"_s);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The destructor writes the pending line, complete with stamp and CR LF.
    EXPECT_EQ(file.readAll(), "2026-03-05 08:09:10.045 last words\r\n");
}

TEST(ProcessLog, WithoutALogNothingIsWrittenAndServerNowIsTheSystemClock)
{
    // No log is installed in this plain test, so WriteLog has nowhere to write. ServerNow then
    // falls back to the system clock, within one minute (1 / 24 / 60 day).
    EXPECT_NO_THROW(WriteLog(u"x"_s));
    const double now = OleDate::fromDateTime(QDateTime::currentDateTime()).days;
    EXPECT_NEAR(ServerNow().days, now, 1.0 / 24 / 60);
}

TEST_F(DiagnosticLogTest, ConcurrentWritersNeitherLoseNorMixLines)
{
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            // Each thread repeats its own character 200 times. A line mixed with another thread's
            // bytes shows up as a wrong or broken filler.
            const QString filler(200, QChar(char16_t(u'甲' + t)));
            for (int i = 0; i < kLinesEach; ++i)
                WriteLog(u"T%1 L%2 "_s.arg(t).arg(i) + filler);
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    const QList<QByteArray> written = lines();
    ASSERT_EQ(written.size(), kThreads * kLinesEach);
    QSet<QString> seen;
    for (const QByteArray &line : written) {
        const QString text = Gbk::decode(line);
        // Date, time, "T<t>", "L<i>" and the filler give exactly five space-separated parts.
        const QStringList parts = text.split(u' ');
        ASSERT_EQ(parts.size(), 5) << text.toStdString();
        const int thread = parts[2].mid(1).toInt();
        EXPECT_EQ(parts[4], QString(200, QChar(char16_t(u'甲' + thread))) + u'\r');
        seen.insert(parts[2] + parts[3]);
    }
    // 8 × 300 = 2400 distinct thread and line pairs, so no line was lost or written twice.
    EXPECT_EQ(seen.size(), kThreads * kLinesEach);
}
