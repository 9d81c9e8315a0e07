// The client log: its records, the spool file while the server cannot be reached, and the
// upload that empties both.
#include "../model/container_bytes.h"
#include "../storage/direct_database.h"
#include "dbclient/oracle_session.h"
#include "support/middleware_process.h"
#include "support/scripted_dialogs.h"
#include "userdata/client_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// One stamp for every record, so the bytes expected in the spool can be built field by field.
constexpr OleDate kStamp{46005.5};

// Each test has its own folder for the spool and a session that never logs on, so every flush to
// it fails to reach the server.
class ClientLogTest : public testing::Test
{
protected:
    QString spool() const { return m_folder.filePath(u"lectern.q8log"_s); }

    // Replaces the spool's content; a failed ASSERT ends only this helper, so the calling test
    // runs on.
    void writeSpool(const QByteArray &bytes) const
    {
        QFile file(spool());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QStringList messages(const TQ8LogList &list)
    {
        QStringList texts;
        for (const TQ8Log &record : list.Records())
            texts.append(record.Message);
        return texts;
    }

    QTemporaryDir m_folder;
    ScriptedDialogs m_dialogs;
    TOracleSession m_offline{m_dialogs}; // never logged on
};

// Appends one record in the order the spool holds its fields: a leading zero int, the message, the
// creator, the stamp in days and the status kLoggedLine. It returns the bytes so calls can be
// chained.
ContainerBytes &record(ContainerBytes &bytes, const QString &message, int creator)
{
    return bytes.i32(0).str(message).i32(creator).f64(kStamp.days).i32(TQ8Log::kLoggedLine);
}

TEST_F(ClientLogTest, AFlushWithoutTheServerSpoolsEveryLineAndTheNextRunLoadsThemBeforeItsOwn)
{
    {
        TQ8LogList list(spool());
        // This line is added before setCreator, so its record carries creator 0 and the next one
        // carries 1001.
        list.AddClientRecord(kStamp, u"开始"_s);
        list.setCreator(1001);
        list.AddClientRecord(kStamp, u"登录成功"_s);
        list.Flush(m_offline);
        EXPECT_EQ(list.Count(), 2) << "the records stay for the next flush";
    }
    QFile file(spool());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ContainerBytes expected;
    // The spool opens with the record count, here 2, followed by the records oldest first.
    expected.i32(2);
    record(expected, u"开始"_s, 0);
    record(expected, u"登录成功"_s, 1001);
    EXPECT_EQ(file.readAll(), expected.data);

    TQ8LogList nextRun(spool());
    nextRun.AddClientRecord(kStamp, u"第二次运行"_s);
    EXPECT_EQ(messages(nextRun), (QStringList{u"开始"_s, u"登录成功"_s, u"第二次运行"_s}));
    const TQ8Log second = nextRun.Records().at(1);
    EXPECT_EQ(second.Creator, 1001);
    EXPECT_EQ(second.CreateDate, kStamp);
    EXPECT_EQ(second.DataStatus, TQ8Log::kLoggedLine);
}

// A spool that is damaged or claims more than it holds costs no more than its bytes; one
// beyond the bound is not read at all. The lines before the damage are kept.
TEST_F(ClientLogTest, ADamagedOrHugeSpoolIsReadOnlyAsFarAsItHolds)
{
    ContainerBytes two;
    two.i32(2);
    record(two, u"第一行"_s, 1);
    record(two, u"第二行"_s, 2);
    ContainerBytes huge;
    // This count claims 0x7fffffff records, but only one follows it.
    huge.i32(0x7fffffff);
    record(huge, u"第一行"_s, 1);
    huge.i32(0).i32(0x7ffffff0); // a message length far beyond the file

    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList kept;
    };
    // Dropping six bytes cuts into the tail of the second record. Two bytes cannot hold a count.
    // kMaxSpoolBytes of padding push an otherwise whole spool over the bound, so not even its two
    // good records load.
    const std::vector<Case> cases = {
        {"whole", two.data, {u"第一行"_s, u"第二行"_s}},
        {"cut in the second record", two.data.chopped(6), {u"第一行"_s}},
        {"count and length beyond the file", huge.data, {u"第一行"_s}},
        {"too short for a count", QByteArray("\x02\x00", 2), {}},
        {"beyond the bound", two.data + QByteArray(TQ8LogList::kMaxSpoolBytes, '\0'), {}},
    };
    // Each case overwrites the spool and loads a fresh list; the line added afterwards must come
    // last, after exactly the records that survived.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeSpool(c.bytes);
        TQ8LogList list(spool());
        list.AddClientRecord(kStamp, u"新的一行"_s);
        EXPECT_EQ(messages(list), c.kept + QStringList{u"新的一行"_s});
    }
}

TEST_F(ClientLogTest, TheListAndTheSpoolKeepTheNewestLinesWithinTheirBounds)
{
    TQ8LogList list(spool());
    // Five lines past kMaxRecords: the oldest five, "0" to "4", are dropped, so the front is "5".
    for (int i = 0; i < TQ8LogList::kMaxRecords + 5; ++i)
        list.AddClientRecord(kStamp, QString::number(i));
    EXPECT_EQ(list.Count(), TQ8LogList::kMaxRecords);
    EXPECT_EQ(list.Records().front().Message, u"5"_s);

    const QString longLine = QString(TQ8LogList::kMaxMessageChars + 10, u'长');
    for (int i = 0; i < 2000; ++i)
        list.AddClientRecord(kStamp, longLine);
    EXPECT_EQ(list.Records().back().Message.size(), TQ8LogList::kMaxMessageChars);
    list.Flush(m_offline);
    EXPECT_LE(QFile(spool()).size(), TQ8LogList::kMaxSpoolBytes);
    // The spool may fall short of the bound by less than two full messages at two bytes a
    // character, so the flush keeps about as many of the newest lines as fit.
    EXPECT_GT(QFile(spool()).size(), TQ8LogList::kMaxSpoolBytes - 2 * TQ8LogList::kMaxMessageChars * 2);
    TQ8LogList nextRun(spool());
    nextRun.AddClientRecord(kStamp, u"新的一行"_s);
    // In the next run, the line just before the new one is the newest line of the old list, so the
    // flush kept the tail.
    EXPECT_EQ(nextRun.Records().at(nextRun.Count() - 2).Message, list.Records().back().Message);
}

// Four threads add 500 lines each while this thread flushes twenty times to the offline session.
// An offline flush keeps every record, so all 2000 must remain once the jthreads join at the end
// of the block.
TEST_F(ClientLogTest, EveryThreadAddsWhileFlushesRun)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    TQ8LogList list(spool());
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&list, t] {
                for (int i = 0; i < kLines; ++i)
                    list.AddClientRecord(kStamp, u"线程%1 第%2行"_s.arg(t).arg(i));
            });
        for (int i = 0; i < 20; ++i)
            list.Flush(m_offline);
    }
    EXPECT_EQ(list.Count(), kThreads * kLines);
}

// The first flush runs before logon and only writes the spool. Once logged on, the next flush must
// send the spooled line and the new one, once each, then empty the list and delete the spool.
TEST(ClientLogDatabaseTest, AFlushAfterAFailedOneSendsEveryLineOnceAndDeletesTheSpool)
{
    MiddlewareProcess server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    QTemporaryDir folder;
    const QString spool = folder.filePath(u"lectern.q8log"_s);
    // A fresh marker ends each line of this run, so the queries count only its rows in the shared
    // database.
    const QString marker = QUuid::createUuid().toString(QUuid::Id128);
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    TQ8LogList list(spool);
    list.setCreator(1001);
    list.AddClientRecord(kStamp, u"  离线时的日志 "_s + marker);
    list.Flush(session);
    ASSERT_TRUE(QFile::exists(spool));

    session.setLogonUsername(u"teacher"_s);
    session.setLogonPassword(u"lectern"_s);
    session.setLogonDatabase(server.address());
    session.LogOn();
    list.AddClientRecord(kStamp, u"联网后的日志 "_s + marker);
    list.Flush(session);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(QFile::exists(spool));
    DirectDatabase database;
    // Row count, distinct contents and lowest creator in one value: "2/2/1001" means two rows,
    // each line once, and none with a creator below 1001.
    EXPECT_EQ(database.value("select count(*) || '/' || count(distinct content) || '/' || min(creator)"
                             " from ct_jg_log where logtype = 51 and content like '%' || $1",
                             {marker}),
              u"2/2/1001"_s);
    EXPECT_EQ(database.value("select count(*) from ct_jg_log where content like '% 离线时的日志 ' || $1", {marker}),
              u"1"_s)
        << "the time, a blank and the trimmed line";
    session.LogOff();
}

} // namespace
