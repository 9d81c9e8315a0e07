// The synchronisation against the real server: the background thread's logon, the upload
// question, the activity's final upload with its backup, and rounds that run while the
// user-interface thread changes the teacher's record.
#include "../model/database_fault.h"
#include "core/gbk.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"
#include "support/test_log.h"
#include "support/wait.h"
#include "upload_fixture.h"
#include "userdata/client_log.h"
#include "userdata/data_file.h"
#include "userdata/data_sync.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <semaphore>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rounds that wait only 10 ms, so a test can wait for several of them well within waitUntil's
// timeout.
DataSyncTiming quickRounds()
{
    DataSyncTiming timing;
    timing.thread.roundWaitMs = 10;
    timing.thread.signedOutSleepMs = 10;
    return timing;
}

class DataSyncDatabaseTest : public OfflineUploadTest
{
protected:
    // The teacher account on the suite's server; passing a wrong password makes every logon of the
    // background thread fail.
    SyncAccount account(const QString &password = kPassword) const
    {
        return {u"teacher"_s, password, s_server->address()};
    }

    QString logText()
    {
        // Flushes the test log first so that lines still buffered reach the file, then reads the
        // file as GBK.
        m_log.log().flush();
        QFile file(m_logFile);
        return file.open(QIODevice::ReadOnly) ? Gbk::decode(file.readAll()) : QString();
    }

    // The one backup file beside the teacher's holds the sheet with the whole activity.
    void expectOneBackupWithTheActivity()
    {
        // Backups are found by the base name of SAVEBK_teacher's data file followed by an
        // underscore, anything, and the .sav suffix.
        const QString backupName = QFileInfo(DataFile::fileName(u"SAVEBK_teacher"_s)).completeBaseName();
        const QStringList backups =
            QDir(folders().programFolder + u"/data"_s).entryList({backupName + u"_*.sav"_s}, QDir::Files);
        ASSERT_EQ(backups.size(), 1);
        // The backup is read as the user SAVEBK_teacher with the teacher's password.
        TQ8User backup;
        backup.UserName = u"SAVEBK_teacher"_s;
        backup.SetFileAccess({}, kPassword, true);
        backup.ReadDataFile(folders().programFolder + u"/data/"_s + backups.front());
        ASSERT_EQ(backup.Sheets().Count(), 1);
        ASSERT_EQ(backup.Sheets().Items(0)->Activities.Count(), 1);
        EXPECT_EQ(backup.Sheets().Items(0)->Activities.Items(0)->Memo, m_memo);
        EXPECT_EQ(backup.Sheets().Items(0)->Activities.Items(0)->Answers().Count(), kAnswers);
    }

    // What the wait window showed, "-" where it went.
    void recordWaits(DataSync &sync)
    {
        // Each shown window appends its text and each closing appends "-", so the list keeps their
        // order.
        QObject::connect(&sync, &DataSync::waitStarted, [this](const QString &text) { m_waits.append(text); });
        QObject::connect(&sync, &DataSync::waitEnded, [this] { m_waits.append(u"-"_s); });
    }

    QStringList m_waits;
    const QString m_logFile = m_folder.filePath(u"lectern.log"_s);
    // Declared after m_logFile, which is therefore initialised first and can give the log its
    // path.
    TestLog m_log{m_logFile};
    ScriptedDialogs m_dialogs;
    TQ8LogList m_clientLog{m_folder.filePath(u"lectern.q8log"_s)};
};

TEST_F(DataSyncDatabaseTest, TheThreadLogsOnAgainInLaterRoundsAfterAFailedLogon)
{
    const auto teacher = makeTeacherFile();
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s, quickRounds());
    // The wrong password makes each round's logon fail while the rounds go on.
    sync.SignedIn(*teacher, account(u"wrong"_s), folders(), false);
    ASSERT_TRUE(waitUntil([&] { return sync.Thread()->roundCount() >= 3; }));
    EXPECT_FALSE(sync.Session().connected());
    // After at least three failed rounds, the failure appears in the log only once.
    EXPECT_EQ(logText().count(u"连接服务失败."_s), 1) << "told on the first round only";

    sync.Session().setLogonPassword(kPassword); // the network comes back
    EXPECT_TRUE(waitUntil([&] { return sync.Session().connected(); }));
    EXPECT_TRUE(waitUntil([&] { return sync.State() == SyncState::Pending; })) << "the round looked at the file";
    // Signing out ends the session that the thread had logged on.
    sync.SignedOut();
    EXPECT_FALSE(sync.Session().connected());
}

TEST_F(DataSyncDatabaseTest, ARoundAskedForWhileTheServerIsAwayIsNotAskedForAgainAndAgain)
{
    const auto teacher = makeTeacherFile();
    DataSyncTiming timing;
    // With 300 ms between rounds, the 1000 ms sleep leaves time for about three rounds after the
    // first. The limit of 5 gives slack, while rounds asked for again at once after each failure
    // would run far past it.
    timing.thread.roundWaitMs = 300;
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s, timing);
    sync.SignedIn(*teacher, account(u"wrong"_s), folders(), false); // asks for a round at once
    ASSERT_TRUE(waitUntil([&] { return sync.Thread()->roundCount() >= 1; }));
    QThread::msleep(1000);
    EXPECT_LE(sync.Thread()->roundCount(), 5) << "each failed logon waited for the next round";
}

TEST_F(DataSyncDatabaseTest, TheUploadQuestionIsAskedForPendingDataAndYesUploadsIt)
{
    const auto teacher = makeTeacherFile();
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s);
    sync.SignedIn(*teacher, account(), folders(), false);
    ASSERT_TRUE(waitUntil([&] { return sync.Session().connected(); })) << "the first round at sign-in logs on";

    // Cancel on the question asked before quitting returns false and leaves the data pending.
    m_dialogs.choiceAnswer = Dialogs::Choice::Cancel;
    EXPECT_FALSE(sync.UploadPrompt(true));
    ASSERT_EQ(m_dialogs.asked, QStringList{u"检测到有未同步的离线数据，退出Lectern前是否要将离线数据同步上传到服务器？"_s});
    EXPECT_TRUE(sync.HasUnsyncedOfflineData());

    // No returns true without uploading: the state becomes Unknown and the server still holds
    // nothing.
    m_dialogs.choiceAnswer = Dialogs::Choice::No;
    EXPECT_TRUE(sync.UploadPrompt(false));
    EXPECT_EQ(m_dialogs.asked.last(), u"检测到有未同步的离线数据，是否要将离线数据同步上传到服务器？"_s);
    EXPECT_EQ(sync.State(), SyncState::Unknown);
    EXPECT_EQ(storedAnswers(), u"0/0"_s);

    m_dialogs.choiceAnswer = Dialogs::Choice::Yes;
    recordWaits(sync);
    // Yes uploads the data and reports the count in a message.
    EXPECT_TRUE(sync.UploadPrompt(false));
    EXPECT_EQ(m_dialogs.shown, QStringList{u"数据同步完成，共上传了120条记录"_s});
    EXPECT_EQ(m_waits, (QStringList {u"正在连接服务器..."_s, u"正在上传离线数据，请稍候..."_s, u"-"_s}))
        << "gone before the report shows";
    EXPECT_EQ(sync.State(), SyncState::Uploaded);
    EXPECT_EQ(storedAnswers(), u"120/120"_s);
    expectFileStored(kAnswers);

    // With the data uploaded nothing is pending, so no further question is asked.
    EXPECT_TRUE(sync.UploadPrompt(false));
    EXPECT_EQ(m_dialogs.asked.size(), 3) << "nothing left to ask about";
    EXPECT_EQ(sync.UploadOfflineData(), u"数据同步：没有需要上传的数据"_s);
}

// In the classroom copy the rounds keep the running activity in the data file on the stick;
// nothing goes to the server, and the file is known to hold what is still to upload.
TEST_F(DataSyncDatabaseTest, InClassModeTheRoundsSaveTheRunningActivityIntoTheDataFile)
{
    const auto teacher = makeTeacherFile();
    TQ8ExamActivity &activity = activityOf(*teacher);
    // A late answer for one more student, marked modified, so the running activity has something
    // new to save.
    TQ8ExamAnswer *late = activity.Answers().Add();
    late->QuestionId = kFirstQuestion;
    late->StudentId = kFirstStudent + kStudents;
    late->Answer = answerText(0, kStudents);
    late->SetModified(true);
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s, quickRounds());
    // The last argument, true, puts the sync in class mode.
    sync.SignedIn(*teacher, account(), folders(), true);
    sync.UploadActivity(*teacher->Sheets().Items(0), activity, false);

    // The teacher file read back from disk gains the one late answer.
    EXPECT_TRUE(waitUntil([&] { return activityOf(*readTeacherFile()).Answers().Count() == kAnswers + 1; }));
    EXPECT_TRUE(waitUntil([&] { return sync.State() == SyncState::Pending; }));
    // Saving clears the activity's modified flag, while the server still holds no answers.
    EXPECT_FALSE(activity.IsModified());
    EXPECT_EQ(storedAnswers(), u"0/0"_s);
}

// The program's own session commits and rolls back its work while an upload is half done:
// the upload runs on a session of its own and commits whole.
TEST_F(DataSyncDatabaseTest, TheProgramsSessionNeitherCommitsNorRollsBackPartOfAnUpload)
{
    const auto teacher = makeTeacherFile();
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s);
    sync.SignedIn(*teacher, account(), folders(), false);
    // A second, separate session for the program itself, logged on as the same teacher.
    TOracleSession program(m_dialogs);
    program.setLogonUsername(u"teacher"_s);
    program.setLogonPassword(kPassword);
    program.setLogonDatabase(s_server->address());
    program.LogOn();
    // At the stage where the activity is saved but the upload has not finished, the program's
    // session commits. The server must still show no answers, and the rollback that follows must
    // not undo the upload either.
    sync.SetUploadStageHook([&](OfflineUpload::Stage stage) {
        if (stage != OfflineUpload::Stage::ActivitySaved)
            return;
        program.Commit();
        EXPECT_EQ(storedAnswers(), u"0/0"_s);
        program.Rollback();
    });
    EXPECT_EQ(sync.UploadOfflineData(), u"数据同步完成，共上传了120条记录"_s);
    EXPECT_EQ(storedAnswers(), u"120/120"_s);
    program.LogOff();
}

TEST_F(DataSyncDatabaseTest, AFailedFinalUploadOfAnActivityKeepsItPendingAndInABackupFile)
{
    const auto teacher = makeTeacherFile();
    TQ8ExamSheet &sheet = *teacher->Sheets().Items(0);
    TQ8ExamActivity &activity = activityOf(*teacher);
    teacher->PrepareUpload(true); // the running session's answers are all changed
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s);
    sync.SignedIn(*teacher, account(), folders(), false);
    // A database fault on the answers table that fires on one answer's text, so the final upload
    // fails at that answer.
    DatabaseFault planted;
    ASSERT_EQ(planted.plant(u"ct_jg_q8examansw"_s, u"new.answer = '%1'"_s.arg(answerText(9, 11))), QString());

    EXPECT_TRUE(errorText([&] { sync.UploadActivity(sheet, activity, true); }).contains(DatabaseFault::kMessage));
    // The failed upload leaves the activity as it was: no id, still New, every answer still
    // modified.
    EXPECT_EQ(activity.Id, 0);
    EXPECT_EQ(activity.DataLevel, DataLevel::New);
    EXPECT_EQ(activity.Answers().ModifiedCount(), kAnswers);
    // The server holds none of the activity's answers after the failure.
    EXPECT_EQ(storedAnswers(), u"0/0"_s);

    expectOneBackupWithTheActivity();

    // With the fault gone, the same final upload stores everything and logs the totals.
    planted.remove();
    sync.UploadActivity(sheet, activity, true);
    EXPECT_EQ(storedAnswers(), u"120/120"_s);
    EXPECT_TRUE(logText().contains(u"上传数据完成，总数：120，上传数: 120"_s));
}

// Another thread keeps the session busy past the final upload's wait: the upload gives up
// and the activity is kept in a backup file, still pending.
TEST_F(DataSyncDatabaseTest, AFinalUploadThatCannotHaveTheSessionKeepsTheActivityInABackupFile)
{
    const auto teacher = makeTeacherFile();
    TQ8ExamActivity &activity = activityOf(*teacher);
    teacher->PrepareUpload(true);
    DataSyncTiming timing;
    // The final upload waits only 300 ms for the session token.
    timing.finalTokenWaitMs = 300;
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s, timing);
    sync.SignedIn(*teacher, account(), folders(), false);
    recordWaits(sync);
    std::binary_semaphore held {0};
    std::binary_semaphore done {0};
    // This thread takes the token and holds it until the upload has failed.
    std::thread busy([&] {
        sync.Session().AcquireToken(SessionToken::kWaitForever);
        held.release();
        done.acquire();
        sync.Session().ReleaseToken();
    });
    // Waiting here makes sure the token is held before the upload starts. Releasing done only
    // after the upload has failed keeps the token away from it throughout.
    held.acquire();

    EXPECT_EQ(errorText([&] { sync.UploadActivity(*teacher->Sheets().Items(0), activity, true); }),
              u"上传数据失败：无法获取数据处理令牌"_s);
    done.release();
    busy.join();
    // The wait window opened and closed even though the upload failed.
    EXPECT_EQ(m_waits, (QStringList {u"正在上传数据，请稍候..."_s, u"-"_s}));
    EXPECT_EQ(activity.Answers().ModifiedCount(), kAnswers);
    EXPECT_EQ(storedAnswers(), u"0/0"_s);
    expectOneBackupWithTheActivity();
}

// The rounds save the running activity while this thread, which owns the record, keeps
// adding answers and changing the sheets: every answer reaches the server once.
TEST_F(DataSyncDatabaseTest, RoundsRacingWithChangesOfTheTeacherRecordLoseNothing)
{
    const auto teacher = makeTeacherFile();
    TQ8ExamSheet &sheet = *teacher->Sheets().Items(0);
    TQ8ExamActivity &activity = activityOf(*teacher);
    // Emptied so that only the answers added below count on the server.
    activity.Answers().Clear();
    DataSync sync(m_dialogs, m_clientLog, u"Lectern"_s, quickRounds());
    sync.SignedIn(*teacher, account(), folders(), false);

    constexpr int kExtraStudents = 40;
    int added = 0;
    for (int q = 0; q < kQuestions; ++q) {
        // kExtraStudents / 4 gives 10 students for each question.
        for (int s = 0; s < kExtraStudents / 4; ++s) {
            TQ8ExamAnswer *answer = activity.Answers().Add();
            answer->QuestionId = kFirstQuestion + q;
            answer->StudentId = kFirstStudent + s;
            answer->Answer = answerText(q, s);
            answer->SetModified(true);
            activity.SetModified(true);
            ++added;
            // Each new answer asks for a non-final upload, then the sheets change at once, racing
            // the round that saves it.
            sync.UploadActivity(sheet, activity, false);
            teacher->Sheets().Add()->Title = u"草稿 %1"_s.arg(added);
            sheet.Title = u"演示试卷 %1"_s.arg(added);
            const int rounds = sync.Thread()->roundCount();
            // Waits up to 2000 ms for at least one more round before the next change; a timeout is
            // ignored and the loop goes on.
            waitUntil([&] { return sync.Thread()->roundCount() > rounds; }, 2000);
        }
    }
    // Waits until the server reports added/added; on failure the message prints what it does hold.
    EXPECT_TRUE(waitUntil([&] { return storedAnswers() == u"%1/%1"_s.arg(added); })) << storedAnswers().toStdString();
    // The final upload after that sends nothing twice: the counts stay the same and no answer
    // remains modified.
    sync.UploadActivity(sheet, activity, true);
    EXPECT_EQ(storedAnswers(), u"%1/%1"_s.arg(added));
    EXPECT_EQ(activity.Answers().ModifiedCount(), 0);
    sync.SignedOut();
}

} // namespace
