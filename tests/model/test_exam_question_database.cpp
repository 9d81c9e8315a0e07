/*
 * Tests of saving exam questions to the database through the ini-file interface: every stored
 * field comes back from a row, new questions are sent in batches of up to twenty ids,
 * sub-questions take their new parent's id, a row locked by another session fails the whole save
 * and leaves every question pending, and a deleted question stays as a row marked deleted.
 * RecordingIniFile captures the bind values of the batch and after-save statements, so tests can
 * check what was sent. Each test uses the session from DatabaseTest and a scratch sheet made in
 * SetUp; the batch tests roll back after each case.
 */
#include "scratch_sheet.h"
#include "test_question_fixture.h"

#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"
#include "model/exam_question_list.h"
#include "model/question_batch.h"
#include "model/signed_in_teacher.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"

#include <QProcess>

#include <functional>
#include <set>

namespace {

constexpr int kDemoTeacher = 1001;
constexpr int kDemoSheet = 1;

// Records the batches sent (for each, the rows of its id array) and the teachers named to
// the server: the user id column of each batch and the user id of each single save.
class RecordingIniFile final : public TOraDBIniFile
{
public:
    using TOraDBIniFile::TOraDBIniFile;

    void OpenSection(const QString &name, const QString &statement, const QStringList &bindNames,
                     const QVariantList &bindValues) override
    {
        // A batch binds res_id and userid as lists with one entry per row. The ids list is kept
        // per batch, while the user ids are appended one by one to a single flat list.
        if (statement == u"questions.batch"_s) {
            batches.push_back(bindValues.at(bindNames.indexOf(u"res_id"_s)).toList());
            userIds.append(bindValues.at(bindNames.indexOf(u"userid"_s)).toList());
        } else if (statement == u"questions.after_save"_s) {
            userIds.append(bindValues.at(bindNames.indexOf(u"userid"_s)));
        }
        // The statement still runs after it is recorded, so the save goes on as normal.
        TOraDBIniFile::OpenSection(name, statement, bindNames, bindValues);
    }

    std::vector<QVariantList> batches;
    QVariantList userIds;
};

class ExamQuestionDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        TOraDBIniFile db(m_session);
        // A sheet owned by the teacher, made fresh for each test.
        m_scratchSheet = makeScratchSheet(db, m_teacher);
    }

    // The live row of a sheet question; false when there is none.
    static bool loadRow(TOraDBIniFile &db, int id, TQ8ExamQuestion &into)
    {
        db.OpenSection(u"TQ8ExamQuestion"_s, u"questions.load"_s, {u"id"_s}, {id});
        const bool found = !db.Eof();
        if (found)
            into.LoadFromIni(db, {});
        // ClearStack runs whether or not a row was found, before the db is used again.
        db.ClearStack();
        return found;
    }

    const SignedInTeacher m_teacher{kDemoTeacher, 100, {}};
    int m_scratchSheet = 0;

    // New questions of the demo teacher's sheet, or of the given one of theirs.
    static TQ8ExamQuestion *addNew(TQ8ExamQuestionList &list, int qno, int sheetId = kDemoSheet)
    {
        // Add gives the question a temporary Id, and Modified makes the list send it on the next
        // save.
        TQ8ExamQuestion *q = list.Add();
        q->ExamSheetId = sheetId;
        q->Qno = qno;
        q->Title = u"新题 %1"_s.arg(qno);
        q->CourseName = u"数学"_s;
        q->Modified = true;
        return q;
    }
};

} // namespace

TEST_F(ExamQuestionDatabaseTest, EveryStoredFieldComesBackFromTheDatabase)
{
    RecordingIniFile db(m_session);
    TQ8ExamQuestionList list(&m_teacher);
    TQ8ExamQuestion *q = list.Add();
    const int temporaryId = q->Id;
    fillQuestion(*q);
    q->ExamSheetId = m_scratchSheet;
    // fillQuestion overwrites Id, so the temporary one from Add is put back for the batch to
    // carry.
    q->Id = temporaryId;
    q->DataLevel = DataLevel::New;
    q->PID = 0;
    q->Modified = true;
    q->CandidateA.clear(); // rich content would fold the options into the stem
    q->CandidateB.clear();
    list.SaveToIni(db, u"TQ8ExamQuestion"_s);

    ASSERT_EQ(db.batches.size(), 1u);
    // A batch with a single question is padded with a null second row, and its userid list is
    // padded the same way.
    EXPECT_EQ(db.batches[0], (QVariantList{temporaryId, QVariant()})) << "one question goes with a null row";
    EXPECT_EQ(db.userIds, (QVariantList{kDemoTeacher, QVariant()})) << "the teacher the list handed down";
    EXPECT_GT(q->Id, 0);
    EXPECT_EQ(q->DataLevel, DataLevel::Stored);
    EXPECT_TRUE(q->SavedInBatch);
    EXPECT_TRUE(q->Modified) << "the owner clears it after the commit";

    TQ8ExamQuestion loaded(&m_teacher);
    ASSERT_TRUE(loadRow(db, q->Id, loaded));
    expectSameStoredFields(loaded, *q, false);
    EXPECT_FALSE(loaded.FromLibrary);

    // A single save updates the row in place.
    loaded.Title = u"改过的题干"_s;
    // 3000 characters of answer analysis check that a long text is stored and read back whole.
    loaded.AnswerAna = QString(3000, u'析');
    loaded.Modified = true;
    loaded.DataLevel = DataLevel::Changed;
    loaded.SaveToDatabase(db, {});
    EXPECT_EQ(loaded.DataLevel, DataLevel::Stored);
    // A single save names the teacher in the after_save statement.
    EXPECT_EQ(db.userIds.last(), kDemoTeacher);
    TQ8ExamQuestion again;
    ASSERT_TRUE(loadRow(db, q->Id, again));
    expectSameStoredFields(again, loaded, false);
}

TEST_F(ExamQuestionDatabaseTest, BatchesHoldTwentyQuestionsAndPadASingleOne)
{
    for (int count : {20, 21}) {
        SCOPED_TRACE(count);
        RecordingIniFile db(m_session);
        TQ8ExamQuestionList list(&m_teacher);
        for (int i = 0; i < count; ++i)
            addNew(list, i + 1);
        // This unmodified question at the end is not sent and stays New.
        list.Add(); // unmodified: not sent
        list.SaveToIni(db, u"TQ8ExamQuestion"_s);

        // 20 questions fit in one batch; 21 need a second batch that holds the last question plus
        // a null pad row.
        ASSERT_EQ(db.batches.size(), count == 20 ? 1u : 2u);
        EXPECT_EQ(db.batches[0].size(), 20);
        if (count == 21) {
            EXPECT_EQ(db.batches[1].size(), 2);
            EXPECT_TRUE(db.batches[1][1].isNull());
        }
        std::set<int> ids;
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(list.Items(i)->SavedInBatch);
            EXPECT_EQ(list.Items(i)->DataLevel, DataLevel::Stored);
            ids.insert(list.Items(i)->Id);
        }
        // Every saved question gets its own positive id.
        EXPECT_EQ(ids.size(), size_t(count));
        EXPECT_GT(*ids.begin(), 0);
        EXPECT_EQ(list.Items(count)->DataLevel, DataLevel::New);
        // Rolling back makes each count start from the same data.
        db.Rollback();
    }
}

TEST_F(ExamQuestionDatabaseTest, SubQuestionsFollowTheirNewParentsId)
{
    struct Case
    {
        const char *name;
        int childrenBefore; // sent before their parent
        int childrenAfter;
    };
    // The cases place the parent before its children, after them, or in another batch. With 20
    // children before it, the parent is 21st and goes into the second batch; with 21 children
    // after it, the last two children go there.
    for (const Case &c : {Case{"parent first, one batch", 0, 3}, Case{"parent last, one batch", 3, 0},
                          Case{"parent in a later batch", 20, 1}, Case{"children in a later batch", 0, 21}}) {
        SCOPED_TRACE(c.name);
        RecordingIniFile db(m_session);
        TQ8ExamQuestionList list(&m_teacher);
        std::vector<TQ8ExamQuestion *> children;
        for (int i = 0; i < c.childrenBefore; ++i)
            children.push_back(addNew(list, i + 1));
        TQ8ExamQuestion *parent = addNew(list, 100);
        parent->IsMain = true;
        for (int i = 0; i < c.childrenAfter; ++i)
            children.push_back(addNew(list, 200 + i));
        for (TQ8ExamQuestion *child : children)
            child->PID = parent->Id;

        list.SaveToIni(db, u"TQ8ExamQuestion"_s);
        ASSERT_GT(parent->Id, 0);
        for (TQ8ExamQuestion *child : children) {
            EXPECT_EQ(child->PID, parent->Id);
            TQ8ExamQuestion stored;
            ASSERT_TRUE(loadRow(db, child->Id, stored));
            EXPECT_EQ(stored.PID, parent->Id) << "qno " << child->Qno;
        }
        db.Rollback();
    }
}

TEST_F(ExamQuestionDatabaseTest, ARowLockedElsewhereFailsTheSaveAndKeepsEverythingPending)
{
    TQ8OraDBIniFile db(m_session);
    // Reads the id of the first question on the demo sheet.
    db.OpenSection(u"TQ8ExamQuestion"_s, u"sheets.questions"_s, {u"sheetid"_s, u"typename"_s, u"ids"_s},
                   {kDemoSheet, QString(), QVariant()});
    ASSERT_FALSE(db.Eof());
    const int demoId = db.ReadInteger({}, u"id"_s, 0);
    db.ClearStack();

    ScriptedDialogs dialogs;
    TOracleSession other(dialogs);
    signIn(other);
    TQ8OraDBIniFile holderDb(other);
    TQ8ExamQuestion held(&m_teacher);
    ASSERT_TRUE(loadRow(holderDb, demoId, held));
    held.Modified = true;
    held.DataLevel = DataLevel::Changed;
    // The other session saves without a commit, and the row stays locked until that session rolls
    // back.
    held.SaveToDatabase(holderDb, {});

    TQ8ExamQuestionList list(&m_teacher);
    std::vector<int> temporaryIds;
    // A sheet of their own, so that saving its questions waits for no lock on the demo sheet.
    for (int i = 0; i < QuestionBatch::kMaxRows; ++i)
        temporaryIds.push_back(addNew(list, i + 1, m_scratchSheet)->Id);
    // Then the demo question, changed so that the save must update the locked row.
    TQ8ExamQuestion *locked = list.Add();
    ASSERT_TRUE(loadRow(db, demoId, *locked));
    locked->Modified = true;
    locked->DataLevel = DataLevel::Changed;

    const QString error = errorText([&] { list.SaveToIni(db, u"TQ8ExamQuestion"_s); });
    // The save fails with the lock error. The batch questions keep their temporary ids, stay New
    // and Modified, and are not marked SavedInBatch.
    EXPECT_TRUE(error.startsWith(u"ORA-00054"_s)) << error.toStdString();
    for (int i = 0; i < QuestionBatch::kMaxRows; ++i) {
        EXPECT_EQ(list.Items(i)->Id, temporaryIds[size_t(i)]);
        EXPECT_EQ(list.Items(i)->DataLevel, DataLevel::New);
        EXPECT_TRUE(list.Items(i)->Modified);
        EXPECT_FALSE(list.Items(i)->SavedInBatch);
    }
    EXPECT_EQ(locked->DataLevel, DataLevel::Changed);
    EXPECT_TRUE(locked->Modified);
    // Releases the other session's lock.
    other.Rollback();
}

TEST_F(ExamQuestionDatabaseTest, DeletedQuestionsStayAsDeletedRows)
{
    TQ8OraDBIniFile db(m_session);
    TQ8ExamQuestionList list(&m_teacher);
    TQ8ExamQuestion *q = addNew(list, 1);
    q->Title = u"将被删除的题目"_s;
    list.SaveToIni(db, u"TQ8ExamQuestion"_s);
    db.Commit();
    // After the commit the owner clears Modified, so that only the deletion is sent next.
    list.ClearModified(false);
    const int id = q->Id;

    // Delete removes the question from the list, and the next save writes its row as deleted.
    list.Delete(0);
    list.SaveToIni(db, u"TQ8ExamQuestion"_s);
    db.Commit();
    TQ8ExamQuestion gone;
    // questions.load finds no row for a deleted question.
    EXPECT_FALSE(loadRow(db, id, gone));

    QProcess psql;
    // Queries the table directly with psql, outside the program's statements, to show the row
    // still exists with datalevel -1; the wait allows up to 30 seconds.
    psql.start(u"/usr/lib/postgresql/15/bin/psql"_s,
               {MiddlewareProcess::databaseConnection(), u"-X"_s, u"-At"_s, u"-c"_s,
                u"select datalevel from ct_jg_q8examques where id = %1"_s.arg(id)});
    ASSERT_TRUE(psql.waitForFinished(30'000));
    EXPECT_EQ(QString::fromUtf8(psql.readAllStandardOutput()).trimmed(), u"-1"_s);
}
