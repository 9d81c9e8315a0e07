/*
 * Tests the database saving of activities and their answers through TOraDBIniFile against the demo
 * data. It covers stored fields coming back, answers sent in batches of fifty, soft deletion, and
 * refusing an activity already uploaded unless Ctrl is held. It also covers skipping local-only
 * activities, the answer save hook with a stored media file, and a locked row that fails the save
 * and keeps everything pending. RecordingIniFile forwards each statement to the base class after
 * noting it, and it notes the res_id column of each answer batch. ControlHeld makes the keyboard
 * report Ctrl as held for as long as it exists. SetUp drains the upload report, so messageText
 * holds only what the current test produced.
 */
#include "test_exam_activity_fixture.h"

#include "core/keyboard_state.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_lob.h"
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "model/answer_list_save.h"
#include "model/answer_media.h"
#include "model/answer_save_hook.h"
#include "model/answer_upload_report.h"
#include "model/exam_activity_list.h"
#include "model/signed_in_teacher.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

using namespace ActivityFixture;

namespace {

// Teacher, class and student ids that the demo data holds. kDemoStudent equals 100000 + 1 * 100 +
// 1, seat 1 of class 1.
constexpr int kDemoTeacher = 1001;
constexpr int kDemoClass = 1;
constexpr int kDemoStudent = 100101;
// No such sheets: the statistics the server keeps per sheet question stay empty. Rows under
// kCommittedSheet are committed by the lock test and soft-deleted again at its end.
constexpr int kScratchSheet = 987654;
// kCommittedSheet is kept apart from the scratch sheet because its rows are committed.
constexpr int kCommittedSheet = 987655;

const QString kSection = u"TQ8ExamActivity"_s;

// Records the id column of every answer batch sent, and every statement.
class RecordingIniFile final : public TOraDBIniFile
{
public:
    using TOraDBIniFile::TOraDBIniFile;

    // For the answer batch statement, res_id is bound to a list with one entry per row, so that
    // list's size is the batch size. The call is then passed on to the base class, so the
    // statement really runs.
    void OpenSection(const QString &name, const QString &statement, const QStringList &bindNames,
                     const QVariantList &bindValues) override
    {
        if (statement == AnswerListSave::kStatement)
            batches.push_back(bindValues.at(bindNames.indexOf(u"res_id"_s)).toList());
        statements.append(statement);
        TOraDBIniFile::OpenSection(name, statement, bindNames, bindValues);
    }

    std::vector<QVariantList> batches;
    QStringList statements;
};

class ControlHeld final : public KeyboardState
{
public:
    // Installs itself as the keyboard state and removes itself on destruction, so Ctrl counts as
    // held only inside the braces that scope it.
    ControlHeld() { install(this); }
    ~ControlHeld() override { install(nullptr); }
    bool controlHeld() const override { return true; }
};

class ExamActivityDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Takes any report text left from earlier tests.
        AnswerUploadReport::takeMessageText();
    }

    // A new activity of the scratch sheet with n new answers, all modified.
    static TQ8ExamActivity *addActivity(TQ8ExamActivityList &list, int answers, int sheetId = kScratchSheet)
    {
        TQ8ExamActivity *act = list.Add();
        act->SheetID = sheetId;
        act->ClassID = kDemoClass;
        act->ExamClass().Id = kDemoClass;
        act->ExamClass().ClassName = u"七年级(1)班"_s;
        act->Caption = u"七年级(1)班 测试活动"_s;
        act->TypeName = TQ8ExamActivity::kTestType;
        // Question ids start at 400 and rise by one per answer.
        act->CurrentQuestion = 2;
        act->CreateDate = at(u"2024-09-10 09:58:30"_s);
        act->SetModified(true);
        for (int i = 0; i < answers; ++i)
            addAnswer(*act, 400 + i);
        return act;
    }

    static TQ8ExamAnswer *addAnswer(TQ8ExamActivity &act, int questionId)
    {
        TQ8ExamAnswer *a = act.Answers().Add();
        // The fill helper's values are then overridden: Id, question, student and DataLevel New,
        // plus the modified mark, turn the answer into a new row.
        fillAnswer(*a, questionId % 50, 0);
        a->Id = 0;
        a->QuestionId = questionId;
        a->StudentId = kDemoStudent;
        a->DataLevel = DataLevel::New;
        a->SetModified(true);
        return a;
    }

    // The stored activity of the sheet with that id, with its answers and class.
    static std::unique_ptr<TQ8ExamActivityList> loadSheet(TOraDBIniFile &db, int sheetId)
    {
        auto list = std::make_unique<TQ8ExamActivityList>();
        db.OpenSection(kSection, u"sheets.activities"_s, {u"sheetid"_s}, {sheetId});
        list->LoadFromIni(db, kSection);
        // Clearing the stack after loading lets the same db run the next statement. The caller
        // owns the returned list.
        db.ClearStack();
        return list;
    }

    static TQ8ExamActivity *find(const TQ8ExamActivityList &list, int id)
    {
        // A linear search by id that returns nullptr when no activity has that id, as after a soft
        // delete.
        for (TQ8ExamActivity &activity : list)
            if (activity.Id == id)
                return &activity;
        return nullptr;
    }

    static QString newMemo() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

    // Lists get this teacher through their constructor. The hook is passed only to the lists of
    // the hook tests, which install and remove its callback around each save.
    const SignedInTeacher m_teacher{kDemoTeacher, 100, {}};
    AnswerSaveHook m_answerSaveHook;
};

} // namespace

TEST_F(ExamActivityDatabaseTest, EveryStoredFieldComesBackFromTheDatabase)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher);
    TQ8ExamActivity *act = addActivity(list, 3);
    const QString memo = act->Memo;
    // The run-over tag appended here must not reach the stored Memo.
    act->Memo += TQ8ExamActivity::kRunOverTag;
    act->ExamStatus = 1;
    list.SaveToIni(db, kSection);

    EXPECT_GT(act->Id, 0);
    EXPECT_EQ(act->DataLevel, DataLevel::Stored);
    EXPECT_EQ(act->Memo, memo) << "stored without the run-over mark";
    // Each saved answer gets an id, the Stored level, its activity's new id as ActiveTestId, and
    // SavedToDatabase.
    for (int i = 0; i < 3; ++i) {
        const TQ8ExamAnswer &a = *act->Answers().Items(i);
        EXPECT_GT(a.Id, 0);
        EXPECT_EQ(a.DataLevel, DataLevel::Stored);
        EXPECT_EQ(a.ActiveTestId, act->Id);
        EXPECT_TRUE(a.SavedToDatabase);
    }

    const auto loaded = loadSheet(db, kScratchSheet);
    const TQ8ExamActivity *back = find(*loaded, act->Id);
    ASSERT_NE(back, nullptr);
    expectSameActivity(*back, *act, false);
    EXPECT_EQ(back->ExamClass().ClassName, u"七年级(1)班"_s);
    EXPECT_EQ(back->ExamClass().Students.Count(), 40) << "the class comes with its roster";

    // A changed activity is updated in place.
    act->Caption = u"改过的标题"_s;
    act->DataLevel = DataLevel::Changed;
    act->Answers().Items(0)->Score = 9.5;
    act->Answers().Items(0)->DataLevel = DataLevel::Changed;
    act->ClearModified(false);
    act->SetModified(true);
    act->Answers().Items(0)->SetModified(true);
    act->SaveToDatabase(db, kSection);
    EXPECT_EQ(act->DataLevel, DataLevel::Stored);
    const auto againSheet = loadSheet(db, kScratchSheet);
    const TQ8ExamActivity *again = find(*againSheet, act->Id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Caption, u"改过的标题"_s);
    EXPECT_DOUBLE_EQ(again->Answers().Items(0)->Score, 9.5);
}

TEST_F(ExamActivityDatabaseTest, AnswersGoInBatchesOfFifty)
{
    struct Case
    {
        int answers;
        std::vector<int> batchSizes;
    };
    // One answer is sent as a batch of two, the second row null. Fifty fill one batch. Fifty-one
    // send fifty and then one more with its null row, making two.
    for (const Case &c : {Case{1, {2}}, Case{50, {50}}, Case{51, {50, 2}}}) {
        // Each case gets a fresh recorder, so the batches seen are only those of this save.
        RecordingIniFile db(m_session);
        TQ8ExamActivityList list(&m_teacher);
        TQ8ExamActivity *act = addActivity(list, c.answers);
        const int uploadedBefore = AnswerUploadReport::uploadedAnswers();
        act->SaveToDatabase(db, kSection);

        ASSERT_EQ(db.batches.size(), c.batchSizes.size()) << c.answers;
        for (size_t b = 0; b < c.batchSizes.size(); ++b)
            EXPECT_EQ(db.batches[b].size(), c.batchSizes[b]) << c.answers;
        if (c.answers % 50 == 1) {
            EXPECT_FALSE(db.batches.back().back().isValid()) << "a single answer goes with a null row";
        }
        // The upload counter rises by the real answer count, not by the padded row count.
        EXPECT_EQ(AnswerUploadReport::uploadedAnswers() - uploadedBefore, c.answers);
        for (int i = 0; i < c.answers; ++i) {
            EXPECT_GT(act->Answers().Items(i)->Id, 0);
            EXPECT_EQ(act->Answers().Items(i)->DataLevel, DataLevel::Stored);
        }
        const auto backSheet = loadSheet(db, kScratchSheet);
        const TQ8ExamActivity *back = find(*backSheet, act->Id);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Answers().Count(), c.answers);
    }
}

TEST_F(ExamActivityDatabaseTest, DeletedRecordsAreMarkedNotRemoved)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher);
    TQ8ExamActivity *act = addActivity(list, 2);
    act->SaveToDatabase(db, kSection);

    TQ8ExamAnswer *gone = act->Answers().Items(1);
    // The deleted answer keeps its Deleted level after the save and is left out of the reload;
    // only the first answer's row comes back.
    gone->DataLevel = DataLevel::Deleted;
    gone->SetModified(true);
    act->SaveToDatabase(db, kSection);
    EXPECT_EQ(gone->DataLevel, DataLevel::Deleted);
    const auto backSheet = loadSheet(db, kScratchSheet);
    const TQ8ExamActivity *back = find(*backSheet, act->Id);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Answers().Count(), 1);
    EXPECT_EQ(back->Answers().Items(0)->Id, act->Answers().Items(0)->Id);

    act->DataLevel = DataLevel::Deleted;
    act->SetModified(true);
    act->SaveToDatabase(db, kSection);
    // A deleted activity no longer loads with its sheet.
    EXPECT_EQ(find(*loadSheet(db, kScratchSheet), act->Id), nullptr);
}

// An activity whose identity another teacher's activity holds already (the demo's second
// school has one) is not stored again.
TEST_F(ExamActivityDatabaseTest, AnActivityAlreadyUploadedIsReportedAndCtrlStoresItAsNew)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher);
    TQ8ExamActivity *first = addActivity(list, 1);
    first->SaveToDatabase(db, kSection);

    TQ8ExamActivity *copy = addActivity(list, 2);
    // This fixed Memo is the identity the demo data already holds for another teacher's activity.
    // It carries the run-over tag and is saved with ExamStatus 1.
    copy->Memo = u"{5E0C6A7B-2D1F-4E8A-9B3C-000000000001}"_s + TQ8ExamActivity::kRunOverTag;
    copy->Caption = u"第二个U盘"_s;
    copy->ExamStatus = 1;
    copy->SaveToDatabase(db, kSection);

    // The refused save leaves the activity and its answers as they were: no ids, still New, still
    // modified and unsaved. Only one activity is stored on the sheet.
    EXPECT_EQ(copy->Id, 0);
    EXPECT_EQ(copy->DataLevel, DataLevel::New);
    for (int i = 0; i < 2; ++i) {
        const TQ8ExamAnswer &a = *copy->Answers().Items(i);
        EXPECT_EQ(a.Id, 0);
        EXPECT_EQ(a.DataLevel, DataLevel::New);
        EXPECT_TRUE(a.Modified);
        EXPECT_FALSE(a.SavedToDatabase);
    }
    // The report text names the caption and ends in CRLF.
    EXPECT_EQ(AnswerUploadReport::messageText(), u"保存活动失败：第二个U盘 已从另一个U盘上传\r\n"_s);
    EXPECT_EQ(loadSheet(db, kScratchSheet)->Count(), 1);

    {
        // With Ctrl held, the same activity is stored as a new one: it gets a new Memo and an id
        // above the first activity's. Its answers follow it, and its ExamStatus is kept.
        ControlHeld ctrl;
        copy->SaveToDatabase(db, kSection);
    }
    EXPECT_GT(copy->Id, first->Id);
    EXPECT_NE(copy->Memo, u"{5E0C6A7B-2D1F-4E8A-9B3C-000000000001}"_s);
    EXPECT_EQ(copy->Answers().Items(1)->ActiveTestId, copy->Id);
    const auto stored = loadSheet(db, kScratchSheet);
    ASSERT_EQ(stored->Count(), 2);
    EXPECT_EQ(find(*stored, copy->Id)->Answers().Count(), 2);
    EXPECT_EQ(find(*stored, copy->Id)->ExamStatus, 1);
}

TEST_F(ExamActivityDatabaseTest, ANewActivityGoesInWithItsAnswersAndIsEndedOnce)
{
    RecordingIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher);
    TQ8ExamActivity *act = addActivity(list, 2);
    // Even when only its answers changed, a new activity is inserted first, so its answers are
    // stored under its real id instead of id 0.
    act->SetModified(false); // only its answers changed
    act->ExamStatus = 1;
    act->SaveToDatabase(db, kSection);
    ASSERT_GT(act->Id, 0);
    const auto stored = loadSheet(db, kScratchSheet);
    ASSERT_NE(find(*stored, act->Id), nullptr);
    EXPECT_EQ(find(*stored, act->Id)->Answers().Count(), 2) << "no answer under activity 0";

    act->ClearModified(false);
    addAnswer(*act, 450);
    act->SaveToDatabase(db, kSection);
    // ExamStatus 1 sends ops.end_activity_of_type during the first save only. The second save,
    // which adds an answer, does not send it again.
    EXPECT_EQ(db.statements.count(u"ops.end_activity_of_type"_s), 1) << "told once, when it ended";

    // A stored activity keeps its identity when Ctrl is held.
    const QString memo = act->Memo;
    // For an activity that is already stored, holding Ctrl keeps its Memo and adds no second
    // activity.
    act->SetModified(true);
    {
        ControlHeld ctrl;
        act->SaveToDatabase(db, kSection);
    }
    EXPECT_EQ(act->Memo, memo);
    EXPECT_EQ(loadSheet(db, kScratchSheet)->Count(), 1);
}

TEST_F(ExamActivityDatabaseTest, LocalOnlyActivitiesAreNotWritten)
{
    RecordingIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher);
    addActivity(list, 1)->LocalOnly = true;
    list.SaveToIni(db, kSection);
    // A local-only activity sends no batch, gets no id and leaves the sheet empty.
    EXPECT_TRUE(db.batches.empty());
    EXPECT_EQ(list.Items(0)->Id, 0);
    EXPECT_EQ(loadSheet(db, kScratchSheet)->Count(), 0);
}

TEST_F(ExamActivityDatabaseTest, TheSaveHookDecidesAndTheMediaFileIsStored)
{
    QTemporaryDir folder;
    // The recording's file name is relative to the program folder, so the folder is pointed at a
    // temporary directory that holds upload/s1.wav.
    AnswerMedia::setProgramFolder(folder.path());
    QDir(folder.path()).mkpath(u"upload"_s);
    QFile sound(folder.filePath(u"upload/s1.wav"_s));
    ASSERT_TRUE(sound.open(QIODevice::WriteOnly));
    const QByteArray content = QByteArray::fromHex("52494646000102ff") + QByteArray("sound");
    sound.write(content);
    sound.close();

    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher, &m_answerSaveHook);
    TQ8ExamActivity *act = addActivity(list, 3);
    TQ8ExamAnswer *recording = act->Answers().Items(0);
    // The Answer text carries the recording tag and then, on the next line, the file to store with
    // the answer.
    recording->Answer = AnswerMedia::kRecordingTag + u"\r\nMIC_FILE_NAME=upload/s1.wav"_s;
    TQ8ExamAnswer *refused = act->Answers().Items(1);

    std::vector<std::pair<TQ8ExamAnswer *, bool>> calls;
    // The hook is called with true before each answer and false after it. Returning false for one
    // answer keeps that answer out of the database.
    m_answerSaveHook.install([&](TQ8ExamAnswer &answer, bool before) {
        calls.emplace_back(&answer, before);
        return &answer != refused;
    });
    act->SaveToDatabase(db, kSection);
    m_answerSaveHook.remove();
    // The folder is reset so that later tests do not look in the removed directory.
    AnswerMedia::setProgramFolder({});

    // Three answers, each asked before and told after, give six calls, the refused answer's
    // included.
    EXPECT_EQ(calls.size(), 6u) << "asked before and told after, for every answer";
    EXPECT_EQ(refused->Id, 0);
    EXPECT_FALSE(refused->SavedToDatabase);
    EXPECT_TRUE(act->Answers().Items(2)->SavedToDatabase);
    act->ClearModified(false);
    // ClearModified(false) leaves the refused answer modified, so it is sent with the next save,
    // while the saved recording is cleared.
    EXPECT_TRUE(refused->Modified) << "goes with the next save";
    EXPECT_FALSE(recording->Modified);

    // The stored content is read back as a LOB and must equal the file's bytes.
    db.OpenSection(u"Content"_s, u"ops.download_answer_content"_s, {u"id"_s}, {recording->Id});
    ASSERT_FALSE(db.Eof());
    EXPECT_EQ(OracleLob(m_session, db.CurrentQuery()->Field(u"answercontent"_s)).readAll(), content);
    db.ClearStack();
}

// The session saves a single answer by itself; it asks the hook its list was given.
TEST_F(ExamActivityDatabaseTest, ASingleAnswerSaveAsksTheHookOfItsList)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher, &m_answerSaveHook);
    TQ8ExamActivity *act = addActivity(list, 0);
    // The activity is saved first to get an id, which the new answer then takes as its
    // ActiveTestId.
    act->SaveToDatabase(db, kSection);
    TQ8ExamAnswer *answer = addAnswer(*act, 400);
    answer->ActiveTestId = act->Id;

    bool allowed = false;
    std::vector<bool> calls;
    m_answerSaveHook.install([&](TQ8ExamAnswer &asked, bool before) {
        EXPECT_EQ(&asked, answer);
        calls.push_back(before);
        return allowed;
    });
    answer->SaveToDatabase(db, kSection);
    // A refused single answer gets only the call made before saving; no call follows the refusal,
    // and the answer gets no id.
    EXPECT_EQ(calls, std::vector<bool>{true}) << "a refused answer is left alone";
    EXPECT_EQ(answer->Id, 0);
    EXPECT_FALSE(answer->SavedToDatabase);

    allowed = true;
    calls.clear();
    answer->SaveToDatabase(db, kSection);
    m_answerSaveHook.remove();
    // An allowed save gets both calls, before and after, and an id.
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    EXPECT_GT(answer->Id, 0);
    EXPECT_TRUE(answer->SavedToDatabase);
}

TEST_F(ExamActivityDatabaseTest, ARowLockedElsewhereFailsTheSaveAndKeepsEverythingPending)
{
    // Rows another session can lock must be committed.
    TQ8OraDBIniFile db(m_session);
    TQ8ExamActivityList list(&m_teacher, &m_answerSaveHook);
    TQ8ExamActivity *act = addActivity(list, 1, kCommittedSheet);
    act->SaveToDatabase(db, kSection);
    // Committing lets the other session see these rows and lock them.
    db.Commit();
    TQ8ExamAnswer *held = act->Answers().Items(0);
    const int activityId = act->Id;
    const int heldId = held->Id;

    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    signIn(other);
    TQ8OraDBIniFile otherDb(other);
    otherDb.SkipSections = {u"TQ8C_Class"_s}; // its save would rewrite the class's groups
    {
        const auto copy = loadSheet(otherDb, kCommittedSheet);
        TQ8ExamActivity *otherAct = find(*copy, activityId);
        ASSERT_NE(otherAct, nullptr);
        otherAct->DataLevel = DataLevel::Changed;
        otherAct->SetModified(true);
        otherAct->Answers().Items(0)->DataLevel = DataLevel::Changed;
        otherAct->Answers().Items(0)->SetModified(true);
        // The other session's update of the activity and its answer holds both row locks while its
        // transaction stays open.
        otherAct->SaveToDatabase(otherDb, kSection); // holds both rows until it ends
    }

    act->DataLevel = DataLevel::Deleted;
    act->SetModified(true);
    // Deleting the activity meets the lock and fails with the resource-busy error. The activity
    // keeps its id and its Deleted level.
    QString error = errorText([&] { act->SaveToDatabase(db, kSection); });
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    EXPECT_EQ(act->Id, activityId);
    EXPECT_EQ(act->DataLevel, DataLevel::Deleted);
    db.Rollback();

    // A first batch of 50 goes through; the second meets the locked row. Questions of their
    // own keep the new answers off the statistics row the other session holds.
    act->DataLevel = DataLevel::Stored;
    act->Modified = false;
    held->Modified = false;
    // Index 0, the held answer, is marked unmodified, so it is not sent. The 50 new answers at
    // indexes 1–50 and the deleting copy at index 51 make 51 rows: a batch of 50, then one with
    // its null row.
    for (int i = 0; i < 50; ++i)
        addAnswer(*act, 500 + i)->ActiveTestId = activityId;
    TQ8ExamAnswer *last = act->Answers().Add(); // the held row, in the second batch
    last->Assign(held);
    last->DataLevel = DataLevel::Deleted;
    last->SetModified(true);

    std::vector<std::pair<TQ8ExamAnswer *, bool>> calls;
    m_answerSaveHook.install([&](TQ8ExamAnswer &answer, bool before) {
        calls.emplace_back(&answer, before);
        return true;
    });
    error = errorText([&] { act->SaveToDatabase(db, kSection); });
    m_answerSaveHook.remove();
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    // Each of the 51 modified answers is asked and told, 51 × 2 = 102 calls, so the held answer at
    // index 0 gets none.
    EXPECT_EQ(calls.size(), 102u);
    EXPECT_EQ(calls.back(), std::pair(last, false)) << "the hook is told also when the save failed";
    // The first batch went through, yet its answers are set back to unsaved and still modified,
    // matching the rollback that follows.
    for (int i = 1; i <= 50; ++i) {
        const TQ8ExamAnswer &a = *act->Answers().Items(i);
        EXPECT_EQ(a.Id, 0);
        EXPECT_EQ(a.DataLevel, DataLevel::New);
        EXPECT_TRUE(a.Modified);
        EXPECT_FALSE(a.SavedToDatabase);
    }
    EXPECT_EQ(last->Id, heldId);
    EXPECT_EQ(last->DataLevel, DataLevel::Deleted);
    db.Rollback();

    other.Rollback();
    // Once the other session has rolled back, only the held answer's deletion and the activity's
    // deletion are marked. Saving them and committing soft-deletes the committed rows again.
    for (int i = 0; i < act->Answers().Count(); ++i)
        act->Answers().Items(i)->Modified = false;
    last->SetModified(true);
    act->DataLevel = DataLevel::Deleted;
    act->SetModified(true);
    act->SaveToDatabase(db, kSection);
    db.Commit();
}
