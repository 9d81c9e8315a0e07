// A lesson saved online: the demo class's 40 pods answer a sheet of the demo teacher through
// the receiver in memory, the session saves the results into the school database through
// the real lectern-server, and the report of the activity reads the same from the database
// as from the teacher's data file.
#include "reports/report_texts.h"
#include "session_fixture.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "model/course_plan.h"
#include "model/data_level.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "reports/report_sources.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/scripted_menu.h"
#include "support/suite_server.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kPods = 40;
const SignedInTeacher kDemoTeacher {1001, 100, QStringLiteral("李明华")};

} // namespace

class LessonDatabaseTest : public SuiteServer<SessionTest>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_server->started()) << s_server->error().toStdString();
        signIn(m_teacherSession, u"teacher"_s, u"lectern"_s);
        DemoUserData::Fill(m_user);
        m_user.SetFileAccess({.programFolder = m_folder.path()}, DemoUserData::kPassword, true);
        ASSERT_NO_FATAL_FAILURE(storeLessonSheet());
    }

    static void signIn(TOracleSession &session, const QString &login, const QString &password)
    {
        session.setLogonUsername(login);
        session.setLogonPassword(password);
        session.setLogonDatabase(s_server->address());
        session.LogOn();
    }

    // A new sheet of the demo teacher in the database, so that the questions have the ids the
    // report reads back: single choice C, multiple choice ACD, true/false A at the sheet's
    // default score.
    void storeLessonSheet()
    {
        m_lessonSheet = m_user.Sheets().Add();
        m_lessonSheet->Title = u"课堂练习"_s;
        m_lessonSheet->CourseName = u"数学"_s;
        m_lessonSheet->QuesScore = 10;
        m_lessonSheet->Creator = int(kDemoTeacher.userId);
        m_lessonSheet->Orgid = int(kDemoTeacher.orgId);
        const SheetQuestion questions[] = {
            {QuestionType::Single, u"C"_s}, {QuestionType::Multiple, u"ACD"_s}, {QuestionType::TrueFalse, u"A"_s, 0}};
        for (const SheetQuestion &q : questions) {
            TQ8ExamQuestion *question = m_lessonSheet->Questions.Add();
            question->Qno = m_lessonSheet->Questions.Count();
            question->Title = u"第%1题"_s.arg(question->Qno);
            question->QuestionType = q.type;
            question->Answer = q.key;
            question->Score = q.score;
            question->TimeLimit = q.timeLimit;
        }
        m_lessonSheet->DataLevel = DataLevel::New;
        m_lessonSheet->Modified = true;
        TQ8OraDBIniFile db(m_teacherSession);
        m_lessonSheet->SaveToDatabase(db, u"Sheet"_s);
        db.Commit();
        ASSERT_GT(m_lessonSheet->Id, 0);
        for (const TQ8ExamQuestion &question : m_lessonSheet->Questions)
            ASSERT_GT(question.Id, 0);
    }

    TQ8C_Class &demoClass() const { return m_user.CoursePlans().Items(0)->TeachClass(); }
    int questionId(int index) const { return m_lessonSheet->Questions.Items(index)->Id; }

    SessionController &openLesson(ResultsStore &results)
    {
        const SessionServices services {.settings = m_settings,
                                        .clock = m_clock,
                                        .dialogs = m_dialogs,
                                        .activityRunning = m_running,
                                        .results = results,
                                        .receiver = m_receiver.get(),
                                        .online = true};
        m_session = std::make_unique<SessionController>(services, *m_lessonSheet, demoClass(), RunKind::Interactive);
        m_controller = m_session.get();
        m_controller->TimerTick();
        return *m_controller;
    }

    void podsPress(int first, int last, const QString &letters)
    {
        for (int pod = first; pod <= last; ++pod)
            ASSERT_NO_FATAL_FAILURE(press(pod, letters, 0, pod % 4));
    }

    // Pods 1-20 answer everything right, 21-30 wrong, 31-36 only the first question;
    // 37-40 stay silent. Answers in the first second of a question do not count.
    void runLesson(SessionController &session)
    {
        session.Start();
        pass(1);
        podsPress(1, 20, u"C"_s);
        podsPress(21, 36, u"B"_s);
        session.Next();
        pass(1);
        podsPress(1, 20, u"ACD"_s);
        podsPress(21, 30, u"AC"_s);
        session.Next();
        pass(1);
        podsPress(1, 20, u"A"_s);
        podsPress(21, 30, u"B"_s);
        ASSERT_TRUE(session.Stop());
    }

    // The teacher's data file as it is now.
    std::unique_ptr<TQ8User> rereadDataFile() const
    {
        auto user = std::make_unique<TQ8User>(&kDemoTeacher);
        user->UserName = DemoUserData::kLogin;
        user->SetFileAccess({.programFolder = m_folder.path()}, DemoUserData::kPassword, true);
        EXPECT_TRUE(user->LoadFromFile(m_folder.path()));
        return user;
    }

    // A teacher who picks the demo class, the lesson's sheet and the activity in the menu.
    void pickLessonActivity(ScriptedMenu &menu, int activityId) const
    {
        menu.values = {{u"班级"_s, QString::number(DemoUserData::kClassId)},
                       {u"试卷"_s, QString::number(m_lessonSheet->Id)},
                       {u"活动"_s, QString::number(activityId)}};
    }

    ScriptedDialogs m_sessionDialogs;
    TOracleSession m_teacherSession {m_sessionDialogs};
    TQ8User m_user {&kDemoTeacher};
    TQ8ExamSheet *m_lessonSheet = nullptr;
};

TEST_F(LessonDatabaseTest, TheLessonSavedOnlineReportsTheSameFromTheDatabaseAsFromTheDataFile)
{
    DatabaseResults online(m_teacherSession);
    SessionController &session = openLesson(online);
    ASSERT_NO_FATAL_FAILURE(runLesson(session));
    ASSERT_TRUE(session.RequestClose());
    const TQ8ExamActivity &activity = session.Activity();
    EXPECT_EQ(activity.ExamStatus, 1);
    ASSERT_GT(activity.Id, 0) << m_dialogs.shown.join(u'\n').toStdString();
    EXPECT_EQ(activity.DataLevel, DataLevel::Stored);
    EXPECT_EQ(activity.Answers().Count(), 20 * 3 + 16 + 10 * 2);
    for (const TQ8ExamAnswer &answer : activity.Answers()) {
        EXPECT_EQ(answer.ActiveTestId, activity.Id);
        EXPECT_GT(answer.Id, 0);
        EXPECT_TRUE(answer.SavedToDatabase);
    }

    // The same records in the teacher's data file, chosen there as the main window does.
    m_user.SetModified(true);
    m_user.SaveToFile(m_folder.path());
    const std::unique_ptr<TQ8User> file = rereadDataFile();
    ScriptedMenu offlineMenu;
    offlineMenu.values.insert(u"班级"_s, u"1"_s);
    const auto fromFile = ReportEntry::chooseOfflineActivity(*file, m_lessonSheet->Id, offlineMenu);
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile->activityId(), activity.Id);

    // From the database on a session of its own: what the save committed.
    ScriptedDialogs readerDialogs;
    TOracleSession reader(readerDialogs);
    signIn(reader, u"teacher"_s, u"lectern"_s);
    ScriptedMenu onlineMenu;
    pickLessonActivity(onlineMenu, activity.Id);
    const auto fromDatabase = ReportEntry::chooseOnlineActivity(reader, onlineMenu);
    ASSERT_TRUE(fromDatabase);

    const ActivityReport offlineReport = ReportTexts::reportOf(fromFile->records());
    const ActivityReport onlineReport = ReportTexts::reportOf(fromDatabase->source.records());
    ReportTexts::expectSame(onlineReport, offlineReport);
    // The figures themselves: full mark 5 + 5 + 10; pods 1-20 score 20, 21-36 nothing right.
    const RankingPage &ranking = onlineReport.ranking();
    EXPECT_EQ(ranking.fullMark, 20);
    EXPECT_EQ(ranking.answering, 36);
    EXPECT_EQ(ranking.passing, 20);
    EXPECT_EQ(ranking.scoreSum, 20 * 20);
    ASSERT_EQ(ranking.rows.size(), kPods);
    const QList<QuestionRow> &questions = onlineReport.questionRows();
    ASSERT_EQ(questions.size(), 4) << "three questions and the totals";
    EXPECT_EQ(questions[0].right, 20);
    EXPECT_EQ(questions[0].wrong, 16);
    EXPECT_EQ(questions[1].right, 20);
    EXPECT_EQ(questions[1].wrong, 10);
    EXPECT_EQ(questions[2].right, 20);
    EXPECT_EQ(questions[2].wrong, 10);
    EXPECT_EQ(questions[3].qno, u"合计"_s);
    EXPECT_TRUE(questions[3].summary.contains(u"正确:60人次"_s)) << questions[3].summary.toStdString();
}

// Another school's teacher may not store the demo class's results: the save fails whole,
// and the records stay pending until a save that is allowed stores them once.
TEST_F(LessonDatabaseTest, ARefusedSaveLeavesEveryRecordPendingForTheNextSave)
{
    ScriptedDialogs otherDialogs;
    TOracleSession otherSchool(otherDialogs);
    signIn(otherSchool, u"teacher2"_s, u"lectern2"_s);
    RecordingResults notYet;
    SessionController &session = openLesson(notYet);
    ASSERT_NO_FATAL_FAILURE(runLesson(session));
    TQ8ExamActivity &activity = session.Activity();
    const QString memo = activity.Memo;

    DatabaseResults refused(otherSchool);
    EXPECT_THROW(refused.Save(activity), LecternError);
    EXPECT_EQ(activity.Id, 0);
    EXPECT_EQ(activity.DataLevel, DataLevel::New);
    EXPECT_EQ(activity.Memo, memo);
    EXPECT_TRUE(activity.IsModified());
    for (const TQ8ExamAnswer &answer : activity.Answers()) {
        EXPECT_EQ(answer.Id, 0);
        EXPECT_EQ(answer.ActiveTestId, 0);
    }

    DatabaseResults allowed(m_teacherSession);
    allowed.Save(activity);
    ASSERT_GT(activity.Id, 0);
    ScriptedMenu menu;
    pickLessonActivity(menu, activity.Id);
    const auto stored = ReportEntry::chooseOnlineActivity(m_teacherSession, menu);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->source.records().answers->Count(), activity.Answers().Count());
}
