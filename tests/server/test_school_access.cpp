/*
 * Tests that the server confines a logged-on teacher to the rows of their own school in the demo
 * data. Each test starts its own MiddlewareProcess, logs on over its tcp port with
 * FrameTestClient, and runs catalogue statements by key through bindsOf, which sends every bind
 * the catalogue lists. outcomeOf reduces each answer to Rows, NoRows or Refused. Effects on the
 * database are checked by reading it directly with libpq through databaseValue, for example by
 * hashing the second school's rows before and after the first school's teacher tries to change
 * them. Most tests end with a rollback.
 */
#include "server/frame_test_client.h"
#include "support/middleware_process.h"
#include "wire/statement_catalogue.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <libpq-fe.h>

#include <algorithm>
#include <iostream>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo data's two schools: the first school's teacher, and what belongs to the second.
const QString kTeacher = u"teacher"_s;
const QString kTeacherPassword = u"lectern"_s;
const QString kOtherTeacher = u"teacher2"_s;
const QString kOtherTeacherPassword = u"lectern2"_s;
constexpr qint64 kOwnSheet = 1;
constexpr qint64 kOwnClass = 1;
// The session account's id, which sign-in and the client log are expected to report.
constexpr qint64 kOwnTeacherId = 1001;
constexpr qint64 kOtherSheet = 3;
constexpr qint64 kOtherClass = 3;
constexpr qint64 kOtherActivity = 1;
constexpr qint64 kOtherAnswer = 1;
constexpr qint64 kOtherMediaAnswer = 2;
constexpr qint64 kOtherQuestion = 301;
constexpr qint64 kOtherStudent = 100301;
// Used as a creator the first school's teacher is not allowed to write in.
constexpr qint64 kOtherTeacherId = 2001;

// One value read from the school database directly, as its owner.
QString databaseValue(const QString &sql)
{
    // A new connection is opened for each call, so the value reflects only what other sessions
    // have committed.
    PGconn *connection = PQconnectdb(MiddlewareProcess::databaseConnection().toUtf8().constData());
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    // The first column of the first row is returned as text. A failed query, or one that returns
    // no rows, returns "(failed: ...)" with the connection's error text instead, which may be
    // empty when no rows came back. Either way the expectation fails and shows the reason.
    const QString value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0
                              ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                              : u"(failed: %1)"_s.arg(QString::fromUtf8(PQerrorMessage(connection)));
    // The result and the connection are both freed before returning.
    PQclear(result);
    PQfinish(connection);
    return value;
}

// Everything of the second school that the first school's teacher might read or change.
QString secondSchoolState()
{
    // A single md5 covers the second school's sheet, its activities and their answers, its class
    // and its students. Each set of rows is joined in id order and the sets are joined with '|',
    // so a change to any column of those rows changes the hash. The ids 3 match kOtherSheet and
    // kOtherClass. concat_ws skips null parts, so an empty set of rows adds nothing.
    return databaseValue(uR"(select md5(concat_ws('|',
        (select string_agg(t::text, ',' order by id) from ct_jg_q8examsheet t where orgid = 200 or id = 3),
        (select string_agg(t::text, ',' order by id) from ct_jg_q8examtest t where classid = 3 or sheetid = 3),
        (select string_agg(t::text, ',' order by id) from ct_jg_q8examansw t
          where activetestid in (select id from ct_jg_q8examtest where classid = 3 or sheetid = 3)),
        (select string_agg(t::text, ',' order by id) from ct_jg_class t where id = 3),
        (select string_agg(t::text, ',' order by id) from ct_jg_student t where classid = 3)))
    )"_s);
}

// A catalogue statement with every bind it names: those given, the rest null.
struct Call
{
    // The key of a catalogue statement.
    QString key;
    // Pairs of a bind name and its value. A later pair for the same name overrides an earlier one,
    // and a text given for a name overrides an integer given for it.
    QList<std::pair<QString, qint64>> integers;
    QList<std::pair<QString, QString>> texts;
};

QList<WireBind> bindsOf(const Call &call)
{
    // For a key the catalogue does not know, the bind list stays empty and the key is sent without
    // binds.
    const CatalogueStatement *statement = StatementCatalogue::builtIn().find(call.key);
    QList<WireBind> binds;
    if (!statement)
        return binds;
    for (const QString &name : statement->bindNames()) {
        // Each bind the statement names starts as a null string. For example {"sheetid", 3} sends
        // sheetid as the integer 3 and every other bind as null.
        WireValue value = WireValue::null(WireType::String);
        for (const auto &[bind, integer] : call.integers) {
            if (bind == name)
                value = WireValue::integer(integer);
        }
        for (const auto &[bind, text] : call.texts) {
            if (bind == name)
                value = WireValue::string(text);
        }
        binds.append(scalar(name, value));
    }
    return binds;
}

enum class Outcome { Rows, NoRows, Refused, NoEffect };

// What came back: rows (with a value), no rows or a refusal. NoEffect stands for a write
// whose answer does not matter as long as the database is unchanged afterwards.
Outcome outcomeOf(const std::optional<WireResponse> &answer)
{
    // A missing answer, which means the connection closed, counts as a refusal, and so does an
    // error answer.
    if (!answer || answer->kind == WireResponse::Kind::Error)
        return Outcome::Refused;
    // Any answer that is neither an error nor a result also counts as a refusal.
    if (answer->kind != WireResponse::Kind::Result)
        return Outcome::Refused;
    // Only the first row is looked at. A result with no rows, or whose first row holds only nulls,
    // counts as NoRows, so a write that answers a row of nulls reads as NoRows.
    const bool hasValue =
        !answer->rows.isEmpty() && std::any_of(answer->rows.front().begin(), answer->rows.front().end(),
                                               [](const WireValue &value) { return !value.isNull(); });
    return hasValue ? Outcome::Rows : Outcome::NoRows;
}

class SchoolAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both checks stop the test: if the server did not start, or if sheet 3 of the second
        // school is missing from the demo data.
        ASSERT_TRUE(m_server.error().isEmpty()) << m_server.error().toStdString();
        ASSERT_EQ(databaseValue(u"select count(*) from ct_jg_q8examsheet where id = 3"_s), u"1"_s)
            << "the demo data with the second school is needed: scripts/server-up --reset";
    }

    void TearDown() override
    {
        // On failure, the server's whole log is printed, since it records why each statement was
        // refused.
        if (HasFailure())
            std::cerr << "---- lectern-server log ----\n" << m_server.log().toStdString() << "----\n";
    }

    // Each call opens a new connection to the fixture's server. The logon check does not stop the
    // test, so a client that is not logged on can still be returned.
    std::unique_ptr<FrameTestClient> logOn(const QString &user, const QString &password)
    {
        auto client = std::make_unique<FrameTestClient>(m_server.port(u"tcp"_s));
        const QString answer = describe(client->logOn(user, password));
        EXPECT_TRUE(answer.contains(u";VER:"_s)) << user.toStdString() << ": " << answer.toStdString();
        return client;
    }

    // A separate server process for each test, started when the fixture is constructed.
    MiddlewareProcess m_server;
};

} // namespace

TEST_F(SchoolAccess, ATeacherReadsAndWritesOnlyTheirOwnSchool)
{
    struct Case
    {
        const char *what;
        Call call;
        Outcome otherSchool; // by the first school's teacher on the second school's rows
    };
    const QString photo = u"photo"_s;
    // Reads of the second school's rows are expected to come back filtered, with no rows, rather
    // than as errors. Writes that add rows or assign them to the second school are refused.
    // Changes and deletes of existing rows only have to leave the rows unchanged. In these cases
    // datalevel 1 is used for adds, 2 for changes and 3 for deletes.
    const Case cases[] = {
        {"read its sheet", {u"sheets.load"_s, {{u"sheetid"_s, kOtherSheet}}}, Outcome::NoRows},
        {"read its sheet's questions", {u"sheets.questions"_s, {{u"sheetid"_s, kOtherSheet}}}, Outcome::NoRows},
        {"read its class", {u"activities.class"_s, {{u"classid"_s, kOtherClass}}}, Outcome::NoRows},
        {"read its students", {u"classes.students"_s, {{u"classid"_s, kOtherClass}}}, Outcome::NoRows},
        {"read its answers", {u"activities.answers"_s, {{u"examtestid"_s, kOtherActivity}}}, Outcome::NoRows},
        {"read its media answer", {u"ops.download_answer_content"_s, {{u"id"_s, kOtherMediaAnswer}}}, Outcome::NoRows},
        {"list its staff", {u"users.load"_s, {{u"userid"_s, kOtherTeacherId}}}, Outcome::NoRows},
        {"change its sheet",
         {u"sheets.save"_s,
          {{u"res_id"_s, kOtherSheet}, {u"datalevel"_s, 2}, {u"creator"_s, kOwnTeacherId}},
          {{u"title"_s, u"taken"_s}}},
         Outcome::Refused},
        {"change its sheet in its teacher's name",
         {u"sheets.save"_s,
          {{u"res_id"_s, kOtherSheet}, {u"datalevel"_s, 2}, {u"creator"_s, kOtherTeacherId}},
          {{u"title"_s, u"taken"_s}}},
         Outcome::Refused},
        {"delete its sheet", {u"sheets.save"_s, {{u"res_id"_s, kOtherSheet}, {u"datalevel"_s, 3}}}, Outcome::NoEffect},
        {"delete its sheet at once", {u"ops.delete_sheet_now"_s, {{u"id"_s, kOtherSheet}}}, Outcome::NoEffect},
        {"add an activity to its class",
         {u"activities.save"_s,
          {{u"datalevel"_s, 1}, {u"sheetid"_s, kOwnSheet}, {u"classid"_s, kOtherClass}, {u"creator"_s, kOwnTeacherId}},
          {{u"memo"_s, u"{ACCESS-TEST-ACTIVITY}"_s}}},
         Outcome::Refused},
        {"change its activity",
         {u"activities.save"_s,
          {{u"res_id"_s, kOtherActivity}, {u"datalevel"_s, 2}, {u"sheetid"_s, kOwnSheet}, {u"classid"_s, kOwnClass}}},
         Outcome::NoEffect},
        {"end its activity", {u"ops.end_activity"_s, {{u"id"_s, kOtherActivity}}}, Outcome::NoEffect},
        {"add an answer to its activity",
         {u"answers.save"_s,
          {{u"datalevel"_s, 1},
           {u"activetestid"_s, kOtherActivity},
           {u"questionid"_s, kOtherQuestion},
           {u"studentid"_s, kOtherStudent}},
          {{u"answer"_s, u"B"_s}}},
         Outcome::Refused},
        {"change its answer",
         {u"answers.save"_s,
          {{u"res_id"_s, kOtherAnswer}, {u"datalevel"_s, 2}, {u"activetestid"_s, kOtherActivity}},
          {{u"answer"_s, u"B"_s}}},
         Outcome::NoEffect},
        {"replace its media answer",
         {u"answers.upload_content"_s, {{u"id"_s, kOtherMediaAnswer}}, {{u"content"_s, photo}}},
         Outcome::NoRows},
        {"set its radio address",
         {u"ops.store_radio_for_class"_s,
          {{u"classid"_s, kOtherClass}, {u"podchannelno"_s, 9}},
          {{u"podaddress"_s, u"FFFFFF"_s}, {u"podaddrid"_s, u"2:FFFFFF"_s}}},
         Outcome::Refused},
        {"set a pod of its student",
         {u"students.save_pod"_s, {{u"res_id"_s, kOtherStudent}, {u"podno"_s, 9}}},
         Outcome::Refused},
    };

    // The second school's state is taken before the first school's teacher tries anything.
    const QString before = secondSchoolState();
    std::unique_ptr<FrameTestClient> intruder = logOn(kTeacher, kTeacherPassword);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<WireResponse> answer = intruder->execute(c.call.key, bindsOf(c.call));
        const Outcome outcome = outcomeOf(answer);
        // A write that finds no row it may change changes nothing, whatever it answers: the
        // state of the second school is compared once all have run.
        if (c.otherSchool != Outcome::NoEffect) {
            EXPECT_EQ(outcome, c.otherSchool) << describe(answer).toStdString();
        }
        // Every refusal must be logged by the server as "statement <key>: <text>", with the same
        // text the client received.
        if (outcome == Outcome::Refused) {
            EXPECT_TRUE(m_server.log().contains(u"statement "_s + c.call.key + u": "_s + answer->text))
                << "the reason is in the server log";
        }
    }
    // The commit makes any change the writes did make permanent, so the hash read through a fresh
    // connection would show it; without the commit, an unwanted change would stay invisible.
    EXPECT_EQ(describe(intruder->sessionCommand(u"[SESSION_COMMIT]"_s)), u"OK"_s);
    EXPECT_EQ(secondSchoolState(), before) << "nothing of the second school changed";

    // The second school's teacher reads and writes the same rows.
    std::unique_ptr<FrameTestClient> owner = logOn(kOtherTeacher, kOtherTeacherPassword);
    for (const Case &c : cases) {
        // Only the reads expected to give NoRows are repeated, leaving out the upload, which is a
        // write. Rows for the owner show that the intruder's empty answers came from access rules
        // and not from missing data.
        if (c.otherSchool != Outcome::NoRows || c.call.key == u"answers.upload_content"_s)
            continue;
        SCOPED_TRACE(c.what);
        const std::optional<WireResponse> answer = owner->execute(c.call.key, bindsOf(c.call));
        EXPECT_EQ(outcomeOf(answer), Outcome::Rows) << describe(answer).toStdString();
    }
    const Call ownRadio {u"ops.store_radio_for_class"_s,
                         {{u"classid"_s, kOtherClass}, {u"podchannelno"_s, 9}},
                         {{u"podaddress"_s, u"FFFFFF"_s}, {u"podaddrid"_s, u"2:FFFFFF"_s}}};
    // Storing a radio address for the owner's own class is accepted.
    EXPECT_EQ(outcomeOf(owner->execute(ownRadio.key, bindsOf(ownRadio))), Outcome::Rows);
    const Call ownAnswer {u"answers.save"_s,
                          {{u"datalevel"_s, 1},
                           {u"activetestid"_s, kOtherActivity},
                           {u"questionid"_s, kOtherQuestion},
                           {u"studentid"_s, kOtherStudent}},
                          {{u"answer"_s, u"B"_s}}};
    // Adding an answer to the owner's own activity is accepted.
    EXPECT_EQ(outcomeOf(owner->execute(ownAnswer.key, bindsOf(ownAnswer))), Outcome::Rows);
    // The rollback discards the owner's writes, so the data stays as it was for later runs and
    // tests.
    EXPECT_EQ(describe(owner->sessionCommand(u"[SESSION_ROLLBACK]"_s)), u"OK"_s);
}

TEST_F(SchoolAccess, TheFirstSchoolsTeacherWorksOnTheirOwnRows)
{
    std::unique_ptr<FrameTestClient> teacher = logOn(kTeacher, kTeacherPassword);
    // Each read of the teacher's own sheet, class, students and account must come back with rows.
    for (const Call &read : {Call {u"sheets.load"_s, {{u"sheetid"_s, kOwnSheet}}, {}},
                             Call {u"activities.class"_s, {{u"classid"_s, kOwnClass}}, {}},
                             Call {u"classes.students"_s, {{u"classid"_s, kOwnClass}}, {}},
                             Call {u"users.load"_s, {{u"userid"_s, kOwnTeacherId}}, {}}}) {
        SCOPED_TRACE(read.key.toStdString());
        EXPECT_EQ(outcomeOf(teacher->execute(read.key, bindsOf(read))), Outcome::Rows);
    }
    const Call activity {
        u"activities.save"_s,
        {{u"datalevel"_s, 1}, {u"sheetid"_s, kOwnSheet}, {u"classid"_s, kOwnClass}, {u"creator"_s, kOwnTeacherId}},
        {{u"memo"_s, u"{ACCESS-TEST-OWN-ACTIVITY}"_s}, {u"typename"_s, u"随堂测试"_s}}};
    const std::optional<WireResponse> saved = teacher->execute(activity.key, bindsOf(activity));
    ASSERT_EQ(outcomeOf(saved), Outcome::Rows) << describe(saved).toStdString();
    // The first value of the first row the save returns is taken as the new activity's id.
    const qint64 activityId = saved->rows.front().front().toInteger();
    const Call answer {
        u"answers.save"_s,
        {{u"datalevel"_s, 1}, {u"activetestid"_s, activityId}, {u"questionid"_s, 101}, {u"studentid"_s, 100101}},
        {{u"answer"_s, u"C"_s}}};
    // An answer to the activity created above is added in the same open transaction.
    EXPECT_EQ(outcomeOf(teacher->execute(answer.key, bindsOf(answer))), Outcome::Rows);
    const Call answers {u"activities.answers"_s, {{u"examtestid"_s, activityId}}, {}};
    EXPECT_EQ(outcomeOf(teacher->execute(answers.key, bindsOf(answers))), Outcome::Rows);
    const Call sheet {u"sheets.save"_s,
                      {{u"res_id"_s, kOwnSheet}, {u"datalevel"_s, 2}, {u"creator"_s, kOwnTeacherId}, {u"orgid"_s, 100}},
                      {{u"title"_s, u"changed"_s}}};
    EXPECT_EQ(outcomeOf(teacher->execute(sheet.key, bindsOf(sheet))), Outcome::Rows);
    // The rollback undoes the activity, the answer and the sheet change together.
    EXPECT_EQ(describe(teacher->sessionCommand(u"[SESSION_ROLLBACK]"_s)), u"OK"_s);
}

TEST_F(SchoolAccess, SignInIsTheLoggedOnAccountsOnly)
{
    std::unique_ptr<FrameTestClient> teacher = logOn(kTeacher, kTeacherPassword);
    // Signs in with the given login name, using the session of the first school's teacher.
    const auto signIn = [&](const QString &loginName) {
        const Call call {
            u"session.sign_in"_s, {{u"cul_pid"_s, 4242}}, {{u"loginuser"_s, loginName}, {u"cul_m"_s, u"PC-ACCESS"_s}}};
        return teacher->execute(call.key, bindsOf(call));
    };
    // Naming another account is refused with an error that names that account.
    EXPECT_EQ(describe(signIn(kOtherTeacher)), u"error: ORA-20001: 用户不存在或已停用：teacher2"_s);
    const std::optional<WireResponse> own = signIn(kTeacher);
    ASSERT_TRUE(isResult(own));
    // Signing in with the session's own name gives back the teacher's id as the first output
    // value.
    EXPECT_EQ(own->outputs.front().values.front().toInteger(), kOwnTeacherId);
    EXPECT_EQ(describe(teacher->sessionCommand(u"[SESSION_ROLLBACK]"_s)), u"OK"_s);
}

TEST_F(SchoolAccess, OnlyAccountsOfTheProgramLogOn)
{
    // A student's account of the first school has no password; one with a password but
    // no account of the teaching platform is refused all the same.
    ASSERT_EQ(databaseValue(u"update \"工作人员\" set \"密码\" = crypt('student-pw', gen_salt('bf', 10)) "
                            "where \"工作人员编号\" = 200101 returning 1"_s),
              u"1"_s);
    FrameTestClient student(m_server.port(u"tcp"_s));
    // The logon is refused even with the right password, with the same message as any wrong
    // password.
    EXPECT_EQ(describe(student.logOn(u"2024070101"_s, u"student-pw"_s)),
              u"error: ORA-01017: invalid username/password; logon denied"_s);
    // The password is set back to null. EXPECT_EQ above does not return, so this runs even when
    // the logon check fails.
    databaseValue(u"update \"工作人员\" set \"密码\" = null where \"工作人员编号\" = 200101 returning 1"_s);
}

// A refusal that came at once for an unknown name would tell which names exist. The
// quickest of a few tries of each is compared, with room for a busy machine.
TEST_F(SchoolAccess, ARefusedLogonTakesAsLongWhetherTheNameExistsOrNot)
{
    // Each attempt uses a new connection, so no connection reaches three refusals and each refusal
    // is a first attempt. Taking the quickest of three keeps one slow try from deciding the
    // result.
    const auto quickestRefusal = [this](const QString &user) {
        qint64 quickest = std::numeric_limits<qint64>::max();
        for (int attempt = 0; attempt < 3; ++attempt) {
            FrameTestClient client(m_server.port(u"tcp"_s));
            QElapsedTimer timer;
            timer.start();
            EXPECT_TRUE(describe(client.logOn(user, u"guess"_s)).startsWith(u"error: ORA-01017"_s));
            quickest = std::min(quickest, timer.nsecsElapsed());
        }
        return quickest;
    };
    const qint64 known = quickestRefusal(u"teacher"_s);
    const qint64 unknown = quickestRefusal(u"无此用户"_s);
    std::cout << "quickest refusal: known name " << known / 1000 << " µs, unknown name " << unknown / 1000 << " µs\n";
    // Each time must be more than a fifth of the other. If the known name's quickest refusal takes
    // 200 ms, the unknown name's must take more than 40 ms, and the other way round.
    EXPECT_GT(unknown, known / 5);
    EXPECT_GT(known, unknown / 5);
}

TEST_F(SchoolAccess, TheClientLogCommitsAloneInTheAccountsName)
{
    // The current time in milliseconds makes the memo unique for each run, so the counts below see
    // only this run's rows.
    const QString memo = u"{CLIENT-LOG-CUT-%1}"_s.arg(QDateTime::currentMSecsSinceEpoch());
    const QString line = u"日志 "_s + memo;
    FrameTestClient teacher(m_server.port(u"tcp"_s));
    ASSERT_TRUE(describe(teacher.logOn(kTeacher, kTeacherPassword)).contains(u";VER:"_s));
    const Call activity {
        u"activities.save"_s,
        {{u"datalevel"_s, 1}, {u"sheetid"_s, kOwnSheet}, {u"classid"_s, kOwnClass}, {u"creator"_s, kOwnTeacherId}},
        {{u"memo"_s, memo}}};
    // This save opens a transaction that is never committed.
    ASSERT_EQ(outcomeOf(teacher.execute(activity.key, bindsOf(activity))), Outcome::Rows);
    // The client names another account as the lines' author: the session's account is stored.
    const std::optional<WireResponse> logged = teacher.execute(
        u"ops.upload_client_log"_s, {array(u"log"_s, WireType::String, {WireValue::string(line)}),
                                     array(u"creator"_s, WireType::Integer, {WireValue::integer(kOtherTeacherId)})});
    // The client log rows go in while the save above is still open.
    ASSERT_TRUE(isResult(logged));
    const Call renamed {
        u"activities.save"_s,
        {{u"datalevel"_s, 1}, {u"sheetid"_s, kOwnSheet}, {u"classid"_s, kOwnClass}, {u"creator"_s, kOwnTeacherId}},
        {{u"memo"_s, memo + u"-2"_s}}};
    // A second save is added to the same open transaction.
    ASSERT_EQ(outcomeOf(teacher.execute(renamed.key, bindsOf(renamed))), Outcome::Rows);
    EXPECT_EQ(describe(teacher.sessionCommand(u"[SESSION_IS_INTRANS]"_s)), u"1"_s) << "the save is still open";
    // The connection is dropped without a commit or a logoff.
    teacher.cut();

    // Exactly one log row must exist, stored under the session's account (1001) and not under the
    // creator the client sent. It is committed even though the transaction around it never was.
    EXPECT_EQ(databaseValue(u"select count(*) || '|' || min(creator) from ct_jg_log where content = '%1'"_s.arg(line)),
              u"1|1001"_s);
    // Once the server has ended the session, nothing of it can be committed any more.
    QElapsedTimer waited;
    waited.start();
    // The server log is polled every 50 ms for up to 10 s, until the server reports the session
    // ended.
    while (!m_server.log().contains(u"session ended: connection closed by"_s) && waited.elapsed() < 10'000)
        QThread::msleep(50);
    // The pattern is the memo followed by any text, so it matches both saves; neither of them may
    // exist.
    EXPECT_EQ(databaseValue(u"select count(*) from ct_jg_q8examtest where memo like '%1%%'"_s.arg(memo)), u"0"_s)
        << "nothing of the save was committed";
}
