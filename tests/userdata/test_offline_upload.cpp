// The upload of a data file's pending records, with faults at every step against the real
// server: after the fault nothing is stored and the records are pending as before; after
// recovery every answer is on the server once and the file says so.
#include "../model/database_fault.h"
#include "dbclient/oracle_session.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"
#include "support/test_log.h"
#include "upload_fixture.h"
#include "userdata/offline_upload.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

class OfflineUploadFaults : public OfflineUploadTest
{
protected:
    void SetUp() override
    {
        OfflineUploadTest::SetUp();
        m_session.setLogonUsername(u"teacher"_s);
        m_session.setLogonPassword(kPassword);
        m_session.setLogonDatabase(s_server->address());
        m_session.LogOn();
    }

    void TearDown() override
    {
        if (m_session.connected())
            m_session.LogOff();
        OfflineUploadTest::TearDown();
    }

    // Every record as it was before the upload: new, without ids, pending in the file too.
    void expectAllPending(const TQ8User &user)
    {
        const TQ8ExamActivity &activity = activityOf(user);
        EXPECT_EQ(activity.Id, 0);
        EXPECT_EQ(activity.DataLevel, DataLevel::New);
        EXPECT_TRUE(activity.UDataModified);
        int pending = 0;
        for (const TQ8ExamAnswer &answer : activity.Answers())
            pending += answer.Id == 0 && answer.DataLevel == DataLevel::New && answer.UDataModified;
        EXPECT_EQ(pending, kAnswers);
        EXPECT_TRUE(readTeacherFile()->HasPendingUpload());
        EXPECT_EQ(storedActivities(), u"0"_s);
        EXPECT_EQ(storedAnswers(), u"0/0"_s);
    }

    TestLog m_log;
    ScriptedDialogs m_dialogs;
    TOracleSession m_session{m_dialogs};
};

TEST_F(OfflineUploadFaults, AFaultAtAnyBatchOrTheCommitStoresNothingAndTheRetryStoresEveryAnswerOnce)
{
    struct Fault
    {
        const char *where;
        int batch; // the batch whose first answer fails; -1: the commit's connection is cut
    };
    for (const Fault fault : {Fault{"first batch", 0}, Fault{"second batch", 1}, Fault{"third batch", 2},
                              Fault{"commit", -1}}) {
        SCOPED_TRACE(fault.where);
        newActivityIdentity();
        const auto user = makeTeacherFile();
        DatabaseFault planted;
        ASSERT_TRUE(planted.error().isEmpty()) << planted.error().toStdString();
        OfflineUpload upload(m_session);
        if (fault.batch >= 0) {
            const int first = fault.batch * 50;
            ASSERT_EQ(planted.plant(u"ct_jg_q8examansw"_s,
                                    u"new.answer = '%1'"_s.arg(answerText(first / kStudents, first % kStudents))),
                      QString());
        } else {
            upload.setStageHook([&](OfflineUpload::Stage stage) {
                if (stage == OfflineUpload::Stage::BeforeCommit)
                    cutNewestSession();
            });
        }

        const QString error = errorText([&] { upload.Run(*user, stick()); });
        EXPECT_FALSE(error.isEmpty());
        if (fault.batch >= 0) {
            EXPECT_TRUE(error.contains(DatabaseFault::kMessage)) << error.toStdString();
        }
        expectAllPending(*user);

        planted.remove();
        upload.setStageHook({});
        const OfflineUpload::Result result = upload.Run(*user, stick());
        EXPECT_EQ(result.answers, kAnswers);
        EXPECT_EQ(result.activities, 1);
        EXPECT_TRUE(result.fileError.isEmpty()) << result.fileError.toStdString();
        EXPECT_EQ(storedActivities(), u"1"_s);
        EXPECT_EQ(storedAnswers(), u"120/120"_s);
        expectFileStored(kAnswers);
    }
}

// The stick is pulled between the commit and the file's second save: the upload stands,
// and the file, still saying new, uploads again later without storing anything twice.
TEST_F(OfflineUploadFaults, AFileThatCouldNotBeSavedAfterTheCommitUploadsAgainWithoutDuplicates)
{
    const auto user = makeTeacherFile();
    const QString data = stick() + u"/data"_s;
    OfflineUpload upload(m_session);
    upload.setStageHook([&](OfflineUpload::Stage stage) {
        if (stage != OfflineUpload::Stage::Committed)
            return;
        ASSERT_TRUE(QDir().rename(data, data + u".away"_s));
        QFile blocker(data); // where the folder was, nothing can be written
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    });
    const OfflineUpload::Result result = upload.Run(*user, stick());
    EXPECT_FALSE(result.fileError.isEmpty());
    EXPECT_EQ(result.answers, kAnswers);
    EXPECT_EQ(storedAnswers(), u"120/120"_s);

    ASSERT_TRUE(QFile::remove(data));
    ASSERT_TRUE(QDir().rename(data + u".away"_s, data));
    const auto stale = readTeacherFile();
    ASSERT_TRUE(stale->HasPendingUpload());
    activityOf(*stale).Answers().Items(0)->Answer = u"改过的答案"_s; // changed on the stick since
    upload.setStageHook({});
    const OfflineUpload::Result again = upload.Run(*stale, stick());
    EXPECT_TRUE(again.fileError.isEmpty()) << again.fileError.toStdString();
    EXPECT_EQ(storedActivities(), u"1"_s);
    EXPECT_EQ(storedAnswers(), u"120/120"_s);
    EXPECT_EQ(m_database.value("select answer from ct_jg_q8examansw where id = $1",
                               {QString::number(activityOf(*stale).Answers().Items(0)->Id)}),
              u"改过的答案"_s);
    expectFileStored(kAnswers);
}

// Another teacher's copy of the activity holds its identity (the demo's second school):
// the upload reports it with the hint about forcing it and stores nothing.
TEST_F(OfflineUploadFaults, AConflictFailsTheUploadWithItsTextAndTheHintAndKeepsEverythingPending)
{
    const auto user = makeTeacherFile();
    activityOf(*user).Memo = u"{5E0C6A7B-2D1F-4E8A-9B3C-000000000001}"_s;
    OfflineUpload upload(m_session);
    EXPECT_EQ(errorText([&] { upload.Run(*user, stick()); }),
              u"保存活动失败：离线互动 已从另一个U盘上传"_s + OfflineUpload::kForceHint);
    expectAllPending(*user);
}

} // namespace
