// The class session with the synchronisation beside it, against the real lectern-server:
// the background rounds save the running activity while the devices keep answering, and
// the stop and the close upload what is left.
#include "../storage/direct_database.h"
#include "model/data_level.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "session_fixture.h"
#include "support/suite_server.h"
#include "support/wait.h"
#include "userdata/client_log.h"
#include "userdata/data_sync.h"
#include "userdata/q8_user.h"

#include <functional>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kQuestions = 4;
constexpr int kPods = 40;
// The demo school's sheet and class, which the teacher of the demo data may write to.
constexpr int kDemoSheet = 1;
constexpr int kDemoClass = 1;
const QString kPassword = u"lectern"_s;

DataSyncTiming quickRounds()
{
    DataSyncTiming timing;
    timing.thread.roundWaitMs = 10;
    timing.thread.signedOutSleepMs = 10;
    return timing;
}

} // namespace

class SessionSyncTest : public SuiteServer<SessionTest>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server->started()) << s_server->error().toStdString();
        m_record.SetFileAccess(folders(), kPassword, true);
        m_record.Id = int(m_teacher.userId);
        m_record.UserName = u"teacher"_s;
        QList<SheetQuestion> questions;
        for (int q = 0; q < kQuestions; ++q)
            questions.append({QuestionType::Single, u"A"_s});
        makeLesson(questions, kPods);
        m_sheet.Id = kDemoSheet;
        m_class.Id = kDemoClass;
    }

    void TearDown() override
    {
        m_session.reset(); // it hands its activity back to the synchronisation
        m_sync.SignedOut();
        if (m_memo.isEmpty())
            return;
        m_database.value("update ct_jg_q8examansw set datalevel = -1 where activetestid in"
                         " (select id from ct_jg_q8examtest where memo = $1)",
                         {m_memo});
        m_database.value("update ct_jg_q8examtest set datalevel = -1 where memo = $1", {m_memo});
    }

    DataFileFolders folders() const { return {stick(), m_folder.filePath(u"disk"_s), {}}; }

    QString stick() const { return m_folder.filePath(u"stick"_s); }

    void signIn(bool classMode)
    {
        m_sync.SignedIn(m_record, {u"teacher"_s, kPassword, s_server->address()}, folders(), classMode);
        m_uploads = &m_sync;
    }

    // A session whose results go through the synchronisation of the signed-in teacher.
    SessionController &openSynchronised(bool classMode)
    {
        signIn(classMode);
        SessionController &session = open();
        // The program's sheets are the signed-in teacher's, and so are their activities.
        session.Activity().Creator = int(m_teacher.userId);
        session.Activity().OrgId = int(m_teacher.orgId);
        m_memo = session.Activity().Memo;
        return session;
    }

    // Every pod answers the question on screen from a device thread, changing its mind once,
    // while this thread lets the session and the rounds run.
    void answerFromDevices(SessionController &session, const QStringList &letters = {u"B"_s, u"A"_s})
    {
        const quint64 before = session.ReadingsProcessed();
        const qsizetype readings = letters.size() * kPods;
        std::thread device([&session, letters] {
            for (const QString &letter : letters)
                for (int pod = 1; pod <= kPods; ++pod)
                    session.OnReadData(nullptr, QString::number(pod), letter);
        });
        device.join();
        ASSERT_TRUE(waitUntil([&] { return session.ReadingsProcessed() == before + quint64(readings); }));
    }

    // Every question answered from the devices, the first once more after firstAnswered
    // (its answers then saved by a round: the pods change them), then the stop.
    void runLesson(SessionController &session, const std::function<void()> &firstAnswered)
    {
        session.Start();
        for (int q = 0; q < kQuestions; ++q) {
            SCOPED_TRACE(q);
            if (q > 0)
                session.Next();
            pass(2);
            answerFromDevices(session);
            if (q == 0)
                firstAnswered();
        }
        session.GoTo(0);
        pass(2);
        answerFromDevices(session, {u"C"_s});
        ASSERT_TRUE(session.Stop());
    }

    // Rows of the activity on the server: all, distinct (question, student), and those
    // whose id, answer and activity the record's answers name.
    QString storedAnswers()
    {
        return m_database.value(
            "select count(*) || '/' || count(distinct (a.questionid, a.studentid)) from ct_jg_q8examansw a"
            " join ct_jg_q8examtest t on t.id = a.activetestid where t.memo = $1 and a.datalevel = 0",
            {m_memo});
    }

    // The record agrees with the server: each answer stored under its id with its text.
    void expectRecordStored(const TQ8ExamActivity &activity)
    {
        EXPECT_FALSE(activity.IsModified());
        EXPECT_EQ(activity.DataLevel, DataLevel::Stored);
        EXPECT_EQ(QString::number(activity.Id),
                  m_database.value("select id from ct_jg_q8examtest where memo = $1 and datalevel = 0", {m_memo}));
        ASSERT_EQ(activity.Answers().Count(), kQuestions * kPods);
        for (const TQ8ExamAnswer &answer : activity.Answers()) {
            SCOPED_TRACE(answer.Id);
            EXPECT_EQ(answer.DataLevel, DataLevel::Stored);
            EXPECT_EQ(
                m_database.value("select activetestid || ':' || questionid || ':' || studentid || ':' || answer"
                                 " from ct_jg_q8examansw where id = $1 and datalevel = 0",
                                 {QString::number(answer.Id)}),
                u"%1:%2:%3:%4"_s.arg(activity.Id).arg(answer.QuestionId).arg(answer.StudentId).arg(answer.Answer));
        }
    }

    const SignedInTeacher m_teacher {1001, 100, u"李明华"_s};
    TQ8User m_record {&m_teacher};
    TQ8LogList m_clientLog {m_folder.filePath(u"lectern.q8log"_s)};
    DirectDatabase m_database;
    QString m_memo;
    DataSync m_sync {m_dialogs, m_clientLog, u"Lectern"_s, quickRounds()};
};

// Answers arrive from a device thread while the rounds upload them and the session moves
// on; the stop and the close upload the rest: each answer is on the server once, as the
// record holds it.
TEST_F(SessionSyncTest, RoundsRacingWithARunningSessionLoseAndDoubleNothing)
{
    SessionController &session = openSynchronised(false);
    runLesson(session, [&] {
        EXPECT_TRUE(waitUntil([&] { return storedAnswers() == u"%1/%1"_s.arg(kPods); }))
            << "a round uploaded the first question's answers: " << storedAnswers().toStdString();
    });
    EXPECT_EQ(storedAnswers(), u"%1/%1"_s.arg(kQuestions * kPods));
    EXPECT_TRUE(session.RequestClose()) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_results.saves, 0) << "the synchronisation took the saves";
    EXPECT_EQ(m_database.value("select examstatus from ct_jg_q8examtest where memo = $1", {m_memo}), u"1"_s);
    EXPECT_EQ(storedAnswers(), u"%1/%1"_s.arg(kQuestions * kPods));
    EXPECT_EQ(
        m_database.value("select count(*) from ct_jg_q8examansw a join ct_jg_q8examtest t on t.id = a.activetestid"
                         " where t.memo = $1 and a.datalevel = 0 and a.answer = 'C'",
                         {m_memo}),
        QString::number(kPods))
        << "the changed answers replaced the uploaded ones";
    expectRecordStored(session.Activity());
}

// In the classroom copy the rounds keep the running activity in the teacher's data file
// while the answers arrive, and the stop and the close save the rest there: the file holds
// each answer once, as the record does, still to be uploaded; nothing went to the server.
TEST_F(SessionSyncTest, InTheClassroomCopyTheDataFileHoldsEveryAnswerOnce)
{
    TQ8ExamSheet &sheet = *m_record.Sheets().Add();
    sheet.Assign(&m_sheet, true);
    m_record.SaveToFile(stick());
    signIn(true);
    const SessionServices services {.settings = m_settings,
                                    .clock = m_clock,
                                    .dialogs = m_dialogs,
                                    .activityRunning = m_running,
                                    .results = m_results,
                                    .uploads = &m_sync,
                                    .receiver = m_receiver.get()};
    m_session = std::make_unique<SessionController>(services, sheet, m_class, RunKind::Interactive);
    m_controller = m_session.get();
    m_controller->TimerTick();
    SessionController &session = *m_controller;
    m_memo = session.Activity().Memo;

    runLesson(session, [&] {
        EXPECT_TRUE(waitUntil([&] { return !session.Activity().IsModified(); })) << "a round saved the file";
    });
    EXPECT_TRUE(session.RequestClose()) << m_dialogs.shown.join(u'|').toStdString();
    EXPECT_EQ(m_results.saves, 0) << "the synchronisation took the saves";

    TQ8User back(&m_teacher);
    back.SetFileAccess(folders(), kPassword, true);
    back.UserName = u"teacher"_s;
    back.ReadDataFile(back.DataFilePath(stick()));
    EXPECT_TRUE(back.HasPendingUpload());
    ASSERT_EQ(back.Sheets().Count(), 1);
    ASSERT_EQ(back.Sheets().Items(0)->Activities.Count(), 1);
    const TQ8ExamActivity &stored = *back.Sheets().Items(0)->Activities.Items(0);
    EXPECT_EQ(stored.Memo, m_memo);
    EXPECT_EQ(stored.ExamStatus, 1);
    ASSERT_EQ(stored.Answers().Count(), kQuestions * kPods);
    for (const TQ8ExamAnswer &answer : session.Activity().Answers()) {
        const TQ8ExamAnswer *kept = stored.Answers().Find(0, answer.QuestionId, answer.StudentId);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Answer, answer.Answer);
    }
    EXPECT_EQ(storedAnswers(), u"0/0"_s);
}
