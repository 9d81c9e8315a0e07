/*
 * Exercises TQ8OraDBIniFile, the INI-style container over a database session. Sections are opened
 * by statement key and stack up, and reads take the current row of the top section. Writes answer
 * their output binds and leave the stack alone, and skipped sections send nothing. Further tests
 * cover transport over HTTP, row locks held by another session, INI operations it refuses, and
 * refused logons. They also cover how a cut connection or a later logon marks the container's open
 * work as lost, so that it fails until rolled back. GroupSave drives the multi-statement saves
 * these tests share.
 */
#include "demo_school.h"
#include "direct_database.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using DatabaseContainerTest = DatabaseTest;

// The random 64-bit hex suffix makes captions and names unique per run, so queries filtered by
// them count only this run's rows.
QString uniqueText(const QString &prefix)
{
    return prefix + QString::number(QRandomGenerator::global()->generate64(), 16);
}

// Same sign-in as DatabaseTest::signIn but at any address, for servers other than the suite's own
// or its HTTP endpoint.
void signInAt(TOracleSession &session, const QString &address)
{
    session.setLogonUsername(u"teacher"_s);
    session.setLogonPassword(u"lectern"_s);
    session.setLogonDatabase(address);
    session.LogOn();
}

// A save of root groups of the demo class, one statement each, all with the same caption.
class GroupSave
{
public:
    // Holds the container by reference, so the container must outlive the save.
    GroupSave(TOraDBIniFile &ini, const QString &caption) : m_ini(ini), m_caption(caption) {}

    void write(int index)
    {
        // The memo carries the index, which lets the retry test check that each of the statements
        // landed exactly once.
        m_ini.ExecuteSection(u"TQ8StuGroup"_s, u"groups.save"_s,
                             {u"res_id"_s, u"datalevel"_s, u"pid"_s, u"classid"_s, u"caption"_s, u"typename"_s,
                              u"memo"_s, u"orgid"_s, u"creatorid"_s, u"createdate"_s},
                             {-1, 1, 0, kDemoClass, m_caption, u"分组"_s, QString::number(index), 100, kDemoTeacher,
                              QVariant::fromValue(OleDate::fromDateTime(QDateTime::currentDateTime()))});
    }

    // Sends every statement and only then commits, so the whole save is one transaction that
    // either lands completely or not at all.
    void all()
    {
        for (int index = 1; index <= kGroups; ++index)
            write(index);
        m_ini.Commit();
    }

    static constexpr int kGroups = 3;

private:
    TOraDBIniFile &m_ini;
    QString m_caption;
};

} // namespace

// An empty section name reads from the current section, which is the most recently opened one.
TEST_F(DatabaseContainerTest, SectionsLoadRowsAndChildListsAndKeepTheOutermost)
{
    TQ8OraDBIniFile ini(m_session);
    ini.OpenSection(u"TQ8ExamSheet"_s, u"sheets.load"_s, {u"sheetid"_s}, {kDemoSheet});
    EXPECT_EQ(ini.ReadString({}, u"Title"_s, {}), u"七年级数学 第一章 有理数 随堂练习"_s);
    EXPECT_EQ(ini.ReadInteger({}, u"DefTimeLimit"_s, -1), 30);
    EXPECT_DOUBLE_EQ(ini.ReadFloat({}, u"quesscore"_s, -1), 10.0);
    EXPECT_EQ(ini.ReadDateTime({}, u"createdate"_s, {}).toDateTime(), QDateTime(QDate(2024, 9, 10), QTime(8, 0)));
    // A missing column gives the default for ReadString, but ReadTime on the same column throws
    // instead.
    EXPECT_EQ(ini.ReadString({}, u"no_such_column"_s, u"default"_s), u"default"_s);
    EXPECT_EQ(errorText([&] { ini.ReadTime({}, u"no_such_column"_s, {}); }), u"字段\"no_such_column\"不存在"_s);

    // Opening a second section pushes it above the sheet section rather than replacing it.
    ini.OpenSection(u"TQ8CStudentInfo"_s, u"classes.students"_s, {u"classid"_s}, {kDemoClass});
    int students = 0;
    for (; !ini.Eof(); ini.Next())
        ++students;
    EXPECT_EQ(students, 40);
    // Closing pops back to the sheet section, whose row is still positioned and readable.
    ini.CloseSection();
    EXPECT_EQ(ini.CurrentSection(), u"TQ8ExamSheet"_s);
    EXPECT_EQ(ini.ReadString({}, u"sheetcode"_s, {}), u"SJ000001"_s);
    // The outermost section cannot be closed: the attempt throws and the sheet section stays
    // current.
    EXPECT_EQ(errorText([&] { ini.CloseSection(); }), u"No more query stack for oracle ini"_s);
}

TEST_F(DatabaseContainerTest, SkippedSectionsSendNothingAndHaveNoRows)
{
    TQ8OraDBIniFile ini(m_session);
    // Any section whose name is listed here is opened empty instead of being sent.
    ini.SkipSections = {u"TQ8ExamActivity"_s};
    ini.OpenSection(u"TQ8ExamSheet"_s, u"sheets.load"_s, {u"sheetid"_s}, {kDemoSheet});
    // The key names no statement: sending it would fail.
    ini.OpenSection(u"TQ8ExamActivity"_s, u"no.such.statement"_s, {u"sheetid"_s}, {kDemoSheet});
    // The skipped section has no rows, so Eof is true at once and every read gives its default.
    EXPECT_TRUE(ini.Eof());
    EXPECT_EQ(ini.ReadInteger({}, u"id"_s, -7), -7);
    ini.CloseSection();
    // After the skipped section closes, the sheet section with its row is current again.
    EXPECT_FALSE(ini.Eof());
}

TEST_F(DatabaseContainerTest, WritesReturnTheirIdAndLongTextsGoThroughACharacterLob)
{
    TQ8OraDBIniFile ini(m_session);
    const QStringList names = {u"res_id"_s, u"datalevel"_s, u"pid"_s, u"classid"_s, u"caption"_s,
                               u"typename"_s, u"memo"_s, u"orgid"_s, u"creatorid"_s, u"createdate"_s};
    // The two sizes straddle the boundary: below 2000 GBK bytes the memo goes as a string, from
    // 2000 bytes as a character LOB.
    for (int bytes : {1999, 2000}) {
        SCOPED_TRACE(bytes);
        // Each 组 is two GBK bytes: 1999 gives 999 of them plus one x, and 2000 gives 1000 of them
        // and no x.
        const QString memo = QString(bytes / 2, u'组') + QString(bytes % 2, u'x');
        ASSERT_EQ(Gbk::byteLength(memo), bytes);
        ini.ExecuteSection(u"TQ8StuGroup"_s, u"groups.save"_s, names,
                           {-1, 1, 0, kDemoClass, u"测试分组"_s, u"分组"_s, memo, 100, 1001,
                            QVariant::fromValue(OleDate::fromDateTime(QDateTime::currentDateTime()))});
        // ReadOutput reads the output binds of the last execute; the new row's id comes back
        // positive.
        EXPECT_GT(ini.ReadOutput(u"res_id"_s).toInteger(), 0);
        EXPECT_EQ(ini.ReadOutput(u"memo"_s).type(), bytes >= 2000 ? WireType::Clob : WireType::String);
    }
    EXPECT_TRUE(ini.CurrentSection().isEmpty()) << "writes leave the section stack alone";
    // Drops both inserted groups.
    ini.Rollback();
}

TEST_F(DatabaseContainerTest, TheProgramsSessionWorksOverHttpAsOverTcp)
{
    // Uses the fixture's dialogs but the server's HTTP address instead of the TCP one the fixture
    // signs in at.
    TOracleSession overHttp(m_dialogs);
    signInAt(overHttp, s_server->httpAddress());
    TQ8OraDBIniFile ini(overHttp);
    ini.OpenSection(u"TQ8CStudentInfo"_s, u"classes.students"_s, {u"classid"_s}, {kDemoClass});
    int students = 0;
    for (; !ini.Eof(); ini.Next())
        ++students;
    EXPECT_EQ(students, 40);
    // Empties the section stack before the writes.
    ini.ClearStack();

    const QString caption = uniqueText(u"HTTP 分组 "_s);
    // The save commits, so DirectDatabase, a separate connection, sees the rows. The unique
    // caption makes the count equal kGroups.
    GroupSave(ini, caption).all();
    DirectDatabase database;
    EXPECT_EQ(database.value("select count(*) from ct_jg_q8stugroup where caption = $1", {caption}),
              QString::number(GroupSave::kGroups));
}

TEST_F(DatabaseContainerTest, RowLockedByAnotherSessionFailsAtOnceWithResourceBusy)
{
    const QStringList names = {u"res_id"_s, u"podno"_s, u"podstatus"_s};
    // The id the formula gives for student number 1 of the demo class.
    const qint64 student = 100000 + kDemoClass * 100 + 1;
    TQ8OraDBIniFile holder(m_session);
    // Updated without a commit, so the holder keeps the row locked until its rollback at the end.
    holder.ExecuteSection(u"TQ8CStudentInfo"_s, u"students.save_pod"_s, names, {student, 1, u"1"_s});

    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    signIn(other);
    TQ8OraDBIniFile blocked(other);
    // The second session's update on the same row throws instead of waiting for the lock.
    const QString error = errorText(
        [&] { blocked.ExecuteSection(u"TQ8CStudentInfo"_s, u"students.save_pod"_s, names, {student, 2, u"1"_s}); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    // The session goes on after the failed statement.
    EXPECT_NO_THROW(blocked.OpenSection(u"TQ8ExamSheet"_s, u"sheets.load"_s, {u"sheetid"_s}, {kDemoSheet}));
    // Releases the row lock and undoes the holder's update.
    holder.Rollback();
}

TEST_F(DatabaseContainerTest, UnsupportedOperations)
{
    TQ8OraDBIniFile ini(m_session);
    QBuffer buffer;
    // Each of the four operations throws the same error.
    for (const auto &action : std::initializer_list<std::function<void()>>{
             [&] { ini.ReadSections(); }, [&] { ini.EraseSection(u"x"_s); },
             [&] { ini.WriteBinaryStream(u"x"_s, u"y"_s, buffer); }, [&] { ini.DeleteKey(u"x"_s, u"y"_s); }})
        EXPECT_EQ(errorText(action), u"Unsupported for Binary INI files"_s);
}

// Starts its own servers instead of the suite's, one of them announcing a different version.
TEST(DatabaseSessionWithServer, WrongPasswordAndTooOldServerAreRefused)
{
    MiddlewareProcess server;
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    session.setLogonUsername(u"teacher"_s);
    session.setLogonPassword(u"wrong"_s);
    session.setLogonDatabase(server.address());
    // A wrong password fails with ORA-01017 and leaves the session disconnected.
    EXPECT_TRUE(errorText([&] { session.LogOn(); }).startsWith(u"ORA-01017"_s));
    EXPECT_FALSE(session.connected());

    MiddlewareProcess::Options oldVersion;
    oldVersion.serverVersion = u"5.05"_s;
    MiddlewareProcess oldServer(oldVersion);
    ASSERT_TRUE(oldServer.started()) << oldServer.error().toStdString();
    // The right password this time, so only the server's version causes the refusal.
    session.setLogonPassword(u"lectern"_s);
    session.setLogonDatabase(oldServer.address());
    EXPECT_EQ(errorText([&] { session.LogOn(); }), u"对不起，程序版本太低无法连接。"_s);
    EXPECT_FALSE(session.connected());
}

TEST(DatabaseSessionWithServer, ConnectionCutMidTransactionLosesTheSessionAndCommitsNothing)
{
    const QString caption = u"断线测试 "_s + QString::number(QRandomGenerator::global()->generate64(), 16);
    // Held in a unique_ptr so the server can be destroyed while the transaction is open.
    auto server = std::make_unique<MiddlewareProcess>();
    ASSERT_TRUE(server->started()) << server->error().toStdString();
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    session.setLogonUsername(u"teacher"_s);
    session.setLogonPassword(u"lectern"_s);
    session.setLogonDatabase(server->address());
    session.LogOn();
    TQ8OraDBIniFile ini(session);
    ini.ExecuteSection(u"TQ8StuGroup"_s, u"groups.save"_s,
                       {u"res_id"_s, u"datalevel"_s, u"pid"_s, u"classid"_s, u"caption"_s, u"typename"_s, u"memo"_s,
                        u"orgid"_s, u"creatorid"_s, u"createdate"_s},
                       {-1, 1, 0, kDemoClass, caption, u"分组"_s, QString(), 100, 1001,
                        QVariant::fromValue(OleDate::fromDateTime(QDateTime::currentDateTime()))});
    const qint64 id = ini.ReadOutput(u"res_id"_s).toInteger();
    ASSERT_GT(id, 0);

    server.reset(); // the middleware goes away with the transaction open
    // Either message is accepted, depending on where the client notices the cut.
    const QString error = errorText([&] { session.Commit(); });
    EXPECT_TRUE(error.contains(u"Connection lost."_s) || error.contains(u"Transport disconnected."_s))
        << error.toStdString();
    EXPECT_FALSE(session.connected());

    // A fresh server and session look for the inserted id among the root groups (pid 0).
    MiddlewareProcess restarted;
    ASSERT_TRUE(restarted.started());
    TOracleSession other(dialogs);
    other.setLogonUsername(u"teacher"_s);
    other.setLogonPassword(u"lectern"_s);
    other.setLogonDatabase(restarted.address());
    other.LogOn();
    TQ8OraDBIniFile check(other);
    check.OpenSection(u"TQ8StuGroup"_s, u"groups.children"_s, {u"pid"_s}, {0});
    for (; !check.Eof(); check.Next())
        EXPECT_NE(check.ReadInteger({}, u"id"_s, 0), id) << "nothing of the cut session was committed";
}

// The server's database connection is terminated after the second statement of a save.
TEST(DatabaseWorkWithServer, SaveCutAfterItsSecondStatementCommitsNothingAndIsRetriedWhole)
{
    // A unique application_name lets the test find this server's database backends in
    // pg_stat_activity.
    const QString applicationName = uniqueText(u"lectern_cut_"_s);
    MiddlewareProcess::Options options;
    options.connection += u" application_name="_s + applicationName;
    MiddlewareProcess server(options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    ScriptedDialogs dialogs;
    TOracleSession session(dialogs);
    signInAt(session, server.address());
    DirectDatabase database;
    const QString caption = uniqueText(u"断线保存 "_s);
    // Counts this caption's rows at datalevel 0. The retried, committed save is expected to show
    // kGroups of them, although each write binds datalevel 1.
    auto stored = [&] {
        return database.value("select count(*) from ct_jg_q8stugroup where caption = $1 and datalevel = 0", {caption});
    };

    TQ8OraDBIniFile ini(session);
    int reports = 0;
    // Counts how often the container reports its work as lost.
    ini.setWorkLostHandler([&] { ++reports; });
    GroupSave save(ini, caption);
    save.write(1);
    save.write(2);
    // The session's own connection is the newest of the server's: it opens after the logon.
    ASSERT_EQ(database.value("select count(pg_terminate_backend(pid)) from (select pid from pg_stat_activity"
                             " where application_name = $1 order by backend_start desc limit 1) newest",
                             {applicationName}),
              u"1"_s);

    // The third statement runs into the terminated connection: the loss is reported once and
    // WorkLost turns true.
    EXPECT_EQ(errorText([&] { save.write(3); }), u"Connection lost."_s);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(ini.WorkLost());
    // Nothing logs on again behind the save: the rest of it and its commit fail.
    EXPECT_EQ(errorText([&] { save.write(3); }), u"Session disconnected"_s);
    EXPECT_EQ(errorText([&] { ini.Commit(); }), u"Session disconnected"_s);
    EXPECT_FALSE(session.connected());
    // The first two statements were never committed.
    EXPECT_EQ(stored(), u"0"_s);
    EXPECT_EQ(reports, 1) << "the loss is told once";

    // Rollback clears the lost state, which lets the whole save be run again.
    ini.Rollback();
    EXPECT_FALSE(ini.WorkLost());
    save.all(); // connects again before its first statement
    EXPECT_EQ(stored(), QString::number(GroupSave::kGroups));
    // Memos 1,2,3 show one row per statement, with no duplicate left over from the cut attempt.
    EXPECT_EQ(database.value("select string_agg(memo, ',' order by memo) from ct_jg_q8stugroup where caption = $1",
                             {caption}),
              u"1,2,3"_s);
    EXPECT_EQ(reports, 1);
    // Committed rows cannot be rolled back, so they are set to datalevel -1, the level the
    // record-write tests show for a deleted row.
    database.value("update ct_jg_q8stugroup set datalevel = -1 where caption = $1", {caption});
}

TEST_F(DatabaseContainerTest, WorkDoesNotFollowTheSessionIntoALaterLogon)
{
    TQ8OraDBIniFile ini(m_session);
    int reports = 0;
    ini.setWorkLostHandler([&] { ++reports; });
    GroupSave save(ini, uniqueText(u"重新登录 "_s));
    // This write belongs to the session's first logon.
    save.write(1);
    m_session.LogOn(); // another part of the program reconnected the shared session
    // Although the session is connected again, the write is refused because the open work belonged
    // to the earlier logon.
    EXPECT_EQ(errorText([&] { save.write(2); }), u"Session disconnected"_s);
    EXPECT_EQ(errorText([&] { ini.Commit(); }), u"Session disconnected"_s);
    // The later write and the commit added no further report.
    EXPECT_EQ(reports, 1);
    // Clears the lost work so the save may write again.
    ini.Rollback();

    // A rollback of work that is still there is a loss the save is told about as well.
    save.write(1);
    ini.Rollback();
    // Two reports in total: the later logon and this rollback.
    EXPECT_EQ(reports, 2);

    // With the session logged off, a commit fails even though no work is open.
    m_session.LogOff();
    EXPECT_EQ(errorText([&] { ini.Commit(); }), u"Session disconnected"_s) << "a commit without a session fails";
}
