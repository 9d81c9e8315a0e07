#pragma once

#include "../storage/direct_database.h"
#include "model/data_level.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/signed_in_teacher.h"
#include "support/middleware_process.h"
#include "userdata/q8_user.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// A teacher's data file on a stick with an activity of the demo sheet and class that was
// recorded offline: 10 questions × 12 students, so that the answers go up in three batches
// (50, 50, 20). The suite has its own lectern-server, whose database connections carry an
// application name of their own so that a test can cut the newest. What a test uploads is
// marked deleted again at its end.
class OfflineUploadTest : public testing::Test
{
protected:
    static constexpr int kQuestions = 10;
    static constexpr int kStudents = 12;
    static constexpr int kAnswers = kQuestions * kStudents;
    static constexpr int kFirstQuestion = 101;
    static constexpr int kFirstStudent = 100101;
    static constexpr int kDemoSheet = 1;
    static constexpr int kDemoClass = 1;
    static inline const QString kPassword = QStringLiteral("lectern");

    static void SetUpTestSuite()
    {
        s_applicationName = QStringLiteral("lectern_sync_%1").arg(QUuid::createUuid().toString(QUuid::Id128));
        MiddlewareProcess::Options options;
        options.connection += QStringLiteral(" application_name=") + s_applicationName;
        s_server = new MiddlewareProcess(options);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(s_server->started()) << s_server->error().toStdString(); }

    void TearDown() override
    {
        for (const QString &memo : std::as_const(m_usedMemos)) {
            m_database.value("update ct_jg_q8examansw set datalevel = -1 where activetestid in"
                             " (select id from ct_jg_q8examtest where memo = $1)",
                             {memo});
            m_database.value("update ct_jg_q8examtest set datalevel = -1 where memo = $1", {memo});
        }
    }

    // The next activity the test makes is another one.
    void newActivityIdentity()
    {
        m_memo = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        m_usedMemos.append(m_memo);
    }

    QString stick() const { return m_folder.filePath(QStringLiteral("stick")); }
    DataFileFolders folders() const { return {stick(), m_folder.filePath(QStringLiteral("disk")), {}}; }

    // The teacher's record with the offline activity, saved to the stick.
    std::unique_ptr<TQ8User> makeTeacherFile()
    {
        auto user = std::make_unique<TQ8User>(&m_teacher);
        user->SetFileAccess(folders(), kPassword, true);
        user->Id = int(m_teacher.userId);
        user->UserName = QStringLiteral("teacher");
        TQ8ExamSheet *sheet = user->Sheets().Add();
        sheet->Id = kDemoSheet;
        sheet->DataLevel = DataLevel::Stored;
        sheet->Title = QStringLiteral("演示试卷");
        TQ8ExamActivity *activity = sheet->Activities.Add();
        activity->SheetID = kDemoSheet;
        activity->ClassID = kDemoClass;
        activity->Caption = QStringLiteral("离线互动");
        activity->TypeName = TQ8ExamActivity::kInteractiveType;
        activity->Memo = m_memo;
        activity->ExamStatus = 1;
        activity->UDataModified = true;
        for (int q = 0; q < kQuestions; ++q) {
            for (int s = 0; s < kStudents; ++s) {
                TQ8ExamAnswer *answer = activity->Answers().Add();
                answer->QuestionId = kFirstQuestion + q;
                answer->StudentId = kFirstStudent + s;
                answer->Answer = answerText(q, s);
                answer->UDataModified = true;
            }
        }
        user->SaveToFile(stick());
        return user;
    }

    // Unique to the test, so that a fault planted on one answer hits no other test's.
    QString answerText(int question, int student) const
    {
        return m_memo.mid(1, 8) + QStringLiteral("-%1-%2").arg(question).arg(student);
    }

    // The record as the stick's file holds it now.
    std::unique_ptr<TQ8User> readTeacherFile() const
    {
        auto user = std::make_unique<TQ8User>(&m_teacher);
        user->SetFileAccess(folders(), kPassword, true);
        user->UserName = QStringLiteral("teacher");
        user->ReadDataFile(user->DataFilePath(stick()));
        return user;
    }

    static TQ8ExamActivity &activityOf(const TQ8User &user) { return *user.Sheets().Items(0)->Activities.Items(0); }

    // Live answers of the activity on the server, and how many distinct questions and students.
    QString storedAnswers()
    {
        return m_database.value(
            "select count(*) || '/' || count(distinct (a.questionid, a.studentid)) from ct_jg_q8examansw a"
            " join ct_jg_q8examtest t on t.id = a.activetestid where t.memo = $1 and a.datalevel = 0 and t.datalevel = 0",
            {m_memo});
    }
    QString storedActivities()
    {
        return m_database.value("select count(*) from ct_jg_q8examtest where memo = $1 and datalevel = 0", {m_memo});
    }
    // Ends the newest database connection of the suite's server: the session's own, which
    // opens after its logon.
    void cutNewestSession()
    {
        ASSERT_EQ(m_database.value("select count(pg_terminate_backend(pid)) from (select pid from pg_stat_activity"
                                   " where application_name = $1 order by backend_start desc limit 1) newest",
                                   {s_applicationName}),
                  QStringLiteral("1"));
    }

    // The file says every record is stored, with the ids the server gave.
    void expectFileStored(int expectedAnswers)
    {
        const auto back = readTeacherFile();
        EXPECT_FALSE(back->HasPendingUpload());
        const TQ8ExamActivity &activity = activityOf(*back);
        EXPECT_EQ(activity.DataLevel, DataLevel::Stored);
        EXPECT_EQ(QString::number(activity.Id),
                  m_database.value("select id from ct_jg_q8examtest where memo = $1", {m_memo}));
        ASSERT_EQ(activity.Answers().Count(), expectedAnswers);
        for (const TQ8ExamAnswer &answer : activity.Answers()) {
            EXPECT_EQ(answer.DataLevel, DataLevel::Stored);
            EXPECT_EQ(m_database.value("select activetestid from ct_jg_q8examansw where id = $1 and datalevel = 0",
                                       {QString::number(answer.Id)}),
                      QString::number(activity.Id));
        }
    }

    static inline MiddlewareProcess *s_server = nullptr;
    static inline QString s_applicationName;
    QTemporaryDir m_folder;
    const SignedInTeacher m_teacher{1001, 100, QStringLiteral("李明华")};
    QString m_memo = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    QStringList m_usedMemos{m_memo};
    DirectDatabase m_database;
};
