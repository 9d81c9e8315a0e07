/*
 * Tests that saving an exam sheet stores its questions, activities, answers and an ended
 * activity's group tree as one unit. A DatabaseFault planted on a table makes matching writes
 * fail. After the failure and a rollback, the in-memory state snapshot from pendingState must
 * equal the one taken before. A retry of the same sheet must then store every record once, with
 * each answer under its own activity. A second test carries deletions made offline through the
 * binary container and checks they reach the database on the next save. binaryImage and loadBinary
 * move records through an in-memory TBinaryIniFile.
 */
#include "database_fault.h"
#include "model/answer_upload_report.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/signed_in_teacher.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/stu_grp_rel.h"
#include "storage/binary_ini_file.h"
#include "storage/q8_ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/test_helpers.h"

#include <QBuffer>
#include <QRandomGenerator>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kDemoTeacher = 1001;
constexpr int kDemoClass = 1;
// Students are numbered up from here: child c of a built tree holds kFirstDemoStudent + 2c and +
// 2c + 1.
constexpr int kFirstDemoStudent = 100101;
// Answers alternate between this question id and the next one.
constexpr int kFirstDemoQuestion = 101;
constexpr int kAnswersPerActivity = 3;

// "FAULT" plus a random 64-bit value as 16 zero-padded hex digits. Titles, captions and fault
// conditions then match only this run's rows, even when earlier runs left committed rows behind.
QString newMarker()
{
    return u"FAULT%1"_s.arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
}

QByteArray binaryImage(const std::function<void(IniFile &)> &save)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TBinaryIniFile ini(buffer);
    save(ini);
    return buffer.data();
}

// Takes the bytes by value so the read-only QBuffer has a local array of its own to point at.
void loadBinary(QByteArray bytes, const std::function<void(IniFile &)> &load)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TBinaryIniFile ini(buffer);
    load(ini);
}

// A root group of the demo class with two children of two students each.
void buildGroupTree(TQ8StuGroupList &groups, const QString &marker)
{
    // The root is made able to hold children before any are added. Each relation is added to the
    // root's tree-wide list, and the child shares the newest one through Shared(Count() - 1), so
    // the child and the tree hold the same record.
    TQ8StuGroup *root = groups.Add();
    root->Classid = kDemoClass;
    root->Caption = marker;
    root->TypeName = TQ8StuGroup::kFixedGroupType;
    root->CreateDate = OleDate{45100.25};
    root->EnsureChildren();
    for (int c = 0; c < 2; ++c) {
        TQ8StuGroup *child = root->ChildGroups()->Add();
        // Assign copies the root's fields, such as class, type and date, into the child. Caption
        // and DataLevel are set after it so the copy cannot overwrite them.
        child->Assign(root);
        child->Caption = marker + u"-child"_s + QString::number(c);
        child->DataLevel = DataLevel::New;
        for (int s = 0; s < 2; ++s) {
            TQ8StuGrpRel *relation = root->AllStuGrpRelList()->Add();
            relation->Stuid = kFirstDemoStudent + 2 * c + s;
            child->GroupStuRels.Append(root->AllStuGrpRelList()->Shared(root->AllStuGrpRelList()->Count() - 1));
        }
    }
}

// Writes one line per group (id, parent, level, modified), then its own relations. It recurses
// into the children and lists the tree-wide relations only when HasChildren reports them.
void addState(QStringList &state, const TQ8StuGroup &group)
{
    state << u"group %1 %2 %3 %4"_s.arg(group.Id).arg(group.Pid).arg(group.DataLevel).arg(group.Modified);
    for (const TQ8StuGrpRel &relation : group.GroupStuRels)
        state << u"relation %1 %2 %3 %4"_s.arg(relation.Id).arg(relation.DataLevel).arg(relation.RootGroupid)
                     .arg(relation.SubGroupid);
    if (!group.HasChildren())
        return;
    for (const TQ8StuGroup &child : *group.ChildGroups())
        addState(state, child);
    for (const TQ8StuGrpRel &relation : *group.AllStuGrpRelList())
        state << u"tree relation %1 %2 %3"_s.arg(relation.Id).arg(relation.DataLevel).arg(relation.RootGroupid);
}

// What a save may change on every record of the sheet, and the count of uploaded answers.
QStringList pendingState(const TQ8ExamSheet &sheet)
{
    QStringList state;
    state << u"sheet %1 %2 %3 %4"_s.arg(sheet.Id).arg(sheet.DataLevel).arg(sheet.SheetCode).arg(sheet.Modified);
    // The upload count is read from AnswerUploadReport, so a failed save that still counted
    // uploads shows up as a difference.
    state << u"uploaded %1"_s.arg(AnswerUploadReport::uploadedAnswers());
    const auto addQuestion = [&](const TQ8ExamQuestion &q) {
        state << u"question %1 %2 %3 %4 %5"_s.arg(q.Id).arg(q.DataLevel).arg(q.ExamSheetId).arg(q.PID).arg(q.Modified);
    };
    for (const TQ8ExamQuestion &question : sheet.Questions)
        addQuestion(question);
    // Deleted questions are included because a failed save must leave the pending deletions in
    // place.
    for (const auto &question : sheet.Questions.DeletedItems())
        addQuestion(*question);
    for (const TQ8ExamActivity &activity : sheet.Activities) {
        state << u"activity %1 %2 %3 %4 %5 %6"_s.arg(activity.Id).arg(activity.DataLevel).arg(activity.SheetID)
                     .arg(activity.Memo).arg(activity.Modified).arg(activity.UDataModified);
        for (const TQ8ExamAnswer &answer : activity.Answers())
            state << u"answer %1 %2 %3 %4 %5 %6"_s.arg(answer.Id).arg(answer.DataLevel).arg(answer.ActiveTestId)
                         .arg(answer.Modified).arg(answer.UDataModified).arg(answer.SavedToDatabase);
        for (const TQ8StuGroup &group : activity.ExamClass().StuGroups())
            addState(state, group);
    }
    return state;
}

class SheetSaveUnitDatabaseTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // Without a working fault helper no failure could be planted, so the test stops here.
        ASSERT_TRUE(m_fault.error().isEmpty()) << m_fault.error().toStdString();
    }

    // A new sheet with two questions and two new activities of three answers each; the
    // second has ended and carries the stored group tree with its first child deleted.
    void buildSheet(TQ8ExamSheet &sheet, const QString &marker, const QByteArray &storedGroups)
    {
        // Clear comes first so leftovers from the previous failure point cannot leak in. Every
        // question and answer is marked modified, so all of them are pending.
        sheet.Clear();
        sheet.Title = marker;
        sheet.Modified = true;
        for (int i = 0; i < 2; ++i) {
            TQ8ExamQuestion *question = sheet.Questions.Add();
            question->Title = marker + u"-question"_s + QString::number(i);
            question->Answer = u"A"_s;
            question->Modified = true;
        }
        for (int a = 1; a <= 2; ++a) {
            TQ8ExamActivity *activity = sheet.Activities.Add();
            activity->ClassID = kDemoClass;
            activity->Caption = marker + u'-' + QString::number(a);
            activity->TypeName = TQ8ExamActivity::kTestType;
            activity->SetModified(true);
            for (int s = 0; s < kAnswersPerActivity; ++s) {
                TQ8ExamAnswer *answer = activity->Answers().Add();
                answer->QuestionId = kFirstDemoQuestion + s % 2;
                answer->StudentId = kFirstDemoStudent + s;
                answer->Answer = u"A"_s;
                // The memo is the activity caption plus the answer index, e.g. "<marker>-2-1" for
                // the second answer of the second activity. The batch failure point matches
                // exactly that.
                answer->Memo = activity->Caption + u'-' + QString::number(s);
                answer->SetModified(true);
            }
        }
        TQ8ExamActivity *ended = sheet.Activities.Items(1);
        ended->ExamStatus = 1;
        // The tree is rebuilt from the committed tree's image, so the deletion below targets a
        // child that already exists in the database.
        loadBinary(storedGroups, [&](IniFile &ini) { ended->ExamClass().StuGroups().LoadFromIni(ini, u"G"_s); });
        TQ8StuGroup *deleted = ended->ExamClass().StuGroups().Items(0)->ChildGroups()->Items(0);
        deleted->DataLevel = DataLevel::Deleted;
        deleted->SetModified(true);
    }

    bool loadSheet(TOraDBIniFile &db, int id, TQ8ExamSheet &into)
    {
        // Eof right after opening means no sheet with that id. ClearStack runs in both cases so
        // the container is ready for the next section.
        db.OpenSection(TQ8ExamSheet::kDatabaseSection, u"sheets.load"_s, {u"sheetid"_s}, {id});
        const bool found = !db.Eof();
        if (found)
            into.LoadFromIni(db, u"Sheet"_s);
        db.ClearStack();
        return found;
    }

    // The live group tree of the demo class with the caption.
    const TQ8StuGroup *loadTree(TOraDBIniFile &db, TQ8C_Class &cls, const QString &caption)
    {
        // Loads the whole demo class and looks up the root group by its caption; this returns null
        // if no live root has that caption.
        db.OpenSection(u"TQ8C_Class"_s, u"activities.class"_s, {u"classid"_s}, {kDemoClass});
        cls.LoadFromIni(db, u"C"_s);
        db.ClearStack();
        return cls.StuGroups().FindByCaption(caption);
    }

    // The sheet as stored: every record once, every answer under its own activity.
    void expectStoredOnce(TOraDBIniFile &db, const TQ8ExamSheet &sheet, const QString &groupCaption)
    {
        ASSERT_GT(sheet.Id, 0);
        TQ8ExamSheet stored(&m_teacher);
        ASSERT_TRUE(loadSheet(db, sheet.Id, stored));
        EXPECT_EQ(stored.Questions.Count(), 2);
        ASSERT_EQ(stored.Activities.Count(), 2);
        for (int a = 0; a < 2; ++a) {
            const TQ8ExamActivity &activity = *stored.Activities.Items(a);
            EXPECT_EQ(activity.Id, sheet.Activities.Items(a)->Id);
            ASSERT_EQ(activity.Answers().Count(), kAnswersPerActivity);
            for (const TQ8ExamAnswer &answer : activity.Answers())
                EXPECT_EQ(answer.ActiveTestId, activity.Id);
        }
        EXPECT_EQ(stored.Activities.Items(1)->ExamStatus, 1);

        // The Id of 0 matches the examtestid queried below. Answers saved before their activity
        // received an id would be stored under 0, and their memo would start with this sheet's
        // title.
        TQ8ExamActivity orphans;
        orphans.Id = 0;
        db.OpenSection(TQ8ExamAnswer::kDatabaseSection, u"activities.answers"_s, {u"examtestid"_s}, {0});
        orphans.Answers().LoadFromIni(db, u"A"_s);
        db.ClearStack();
        for (const TQ8ExamAnswer &answer : orphans.Answers())
            EXPECT_FALSE(answer.Memo.startsWith(sheet.Title)) << "an answer without its activity";

        TQ8C_Class cls;
        const TQ8StuGroup *tree = loadTree(db, cls, groupCaption);
        ASSERT_NE(tree, nullptr);
        // The deleted first child is gone and only the second child's two relations remain.
        EXPECT_EQ(tree->ChildGroups()->Count(), 1);
        EXPECT_EQ(tree->AllStuGrpRelList()->Count(), 2) << "the deleted group's relations went with it";
    }

    const SignedInTeacher m_teacher{kDemoTeacher, 100, u"李明华"_s};
    DatabaseFault m_fault;
};

} // namespace

TEST_F(SheetSaveUnitDatabaseTest, AFailureAnywhereLeavesEverythingPendingAndARetryStoresItOnce)
{
    TQ8OraDBIniFile db(m_session);
    // The group tree is committed, so that its deletion survives the rollback of a failure.
    const QString groupCaption = newMarker();
    // This tree is committed before any sheet save. Each failure and each retry is rolled back, so
    // the child deletion is still pending for the next failure point.
    TQ8StuGroupList committed;
    buildGroupTree(committed, groupCaption);
    committed.SaveToIni(db, u"G"_s);
    m_session.Commit();
    // Cleared after the commit so the image carries a tree with nothing pending. Only the deletion
    // set in buildSheet will then be pending.
    committed.ClearModified(false);
    const QByteArray storedGroups = binaryImage([&](IniFile &ini) { committed.SaveToIni(ini, u"G"_s); });

    struct FailurePoint
    {
        const char *name;
        QString table;
        // "%%" stands for a literal "%" in LIKE patterns. It is turned into "%" only after the
        // marker is put in.
        QString condition; // %1: the sheet's marker
    };
    // Failures are placed at both activity writes, one answer, the group deletion and the
    // end-of-activity call. Each condition matches only rows carrying this run's marker or group
    // caption.
    const QList<FailurePoint> points = {
        {"the first activity, after the questions", u"ct_jg_q8examtest"_s, u"new.caption = '%1-1'"_s},
        {"the second activity, after the first", u"ct_jg_q8examtest"_s, u"new.caption = '%1-2'"_s},
        {"an answer inside a batch", u"ct_jg_q8examansw"_s, u"new.memo = '%1-2-1'"_s},
        {"the group deletion", u"ct_jg_q8stugroup"_s,
         u"new.datalevel = -1 and new.caption = '"_s + groupCaption + u"-child0'"_s},
        {"the end-of-activity call", u"ct_jg_q8examtestreinfo"_s,
         u"context like '%%endactivetest%%' and new.examtestid in "
         "(select id from ct_jg_q8examtest where caption like '%1-%%')"_s},
    };
    for (const FailurePoint &point : points) {
        SCOPED_TRACE(point.name);
        const QString marker = newMarker();
        TQ8ExamSheet sheet(&m_teacher);
        buildSheet(sheet, marker, storedGroups);
        const QStringList before = pendingState(sheet);

        // E.g. "context like '%%endactivetest%%'" becomes "context like '%endactivetest%'", and
        // "%1-%%" becomes "<marker>-%".
        const QString condition = QString(point.condition).replace(u"%1"_s, marker).replace(u"%%"_s, u"%"_s);
        // An empty string from plant means the fault is in place.
        ASSERT_EQ(m_fault.plant(point.table, condition), QString());
        const QString error = errorText([&] { sheet.SaveToDatabase(db, u"Sheet"_s); });
        EXPECT_TRUE(error.contains(DatabaseFault::kMessage)) << error.toStdString();
        // The rollback undoes every write made before the failure. Ids, levels, modified flags,
        // deleted items and the upload count on the sheet must all match the snapshot taken before
        // the save.
        m_session.Rollback();
        EXPECT_EQ(pendingState(sheet), before);

        m_fault.remove();
        // The retry uses the same sheet object with the same pending state. expectStoredOnce then
        // shows that nothing from the failed attempt is stored twice.
        sheet.SaveToDatabase(db, u"Sheet"_s);
        expectStoredOnce(db, sheet, groupCaption);
        m_session.Rollback();
    }

    // Deletes the committed tree and commits, so the demo class does not keep a group tree from
    // each run.
    committed.Items(0)->DataLevel = DataLevel::Deleted;
    committed.SaveToIni(db, u"G"_s);
    m_session.Commit();
}

TEST_F(SheetSaveUnitDatabaseTest, DeletionsMadeOfflineReachTheServerWithTheNextSave)
{
    TQ8OraDBIniFile db(m_session);
    const QString marker = newMarker();
    TQ8ExamSheet sheet(&m_teacher);
    sheet.Clear();
    sheet.Title = marker;
    sheet.Modified = true;
    for (int i = 0; i < 2; ++i) {
        TQ8ExamQuestion *question = sheet.Questions.Add();
        question->Title = marker + QString::number(i);
        question->Modified = true;
    }
    TQ8ExamActivity *activity = sheet.Activities.Add();
    activity->ClassID = kDemoClass;
    activity->Caption = marker;
    activity->SetModified(true);
    buildGroupTree(activity->ExamClass().StuGroups(), marker);
    sheet.SaveToDatabase(db, u"Sheet"_s);
    // Everything saved so far is marked stored, so only the offline changes below are pending.
    sheet.ClearModified(false);
    // Question 1 is the one that remains once question 0 is deleted.
    const int keptQuestion = sheet.Questions.Items(1)->Id;

    // Offline: a stored question and a stored child group are deleted, and the sheet goes
    // through the binary container.
    sheet.Questions.Delete(0);
    TQ8StuGroup *child = activity->ExamClass().StuGroups().Items(0)->ChildGroups()->Items(0);
    child->DataLevel = DataLevel::Deleted;
    child->SetModified(true);
    const QByteArray offline = binaryImage([&](IniFile &ini) { sheet.SaveToIni(ini, u"Sheet"_s); });
    TQ8ExamSheet reloaded(&m_teacher);
    loadBinary(offline, [&](IniFile &ini) { reloaded.LoadFromIni(ini, u"Sheet"_s); });
    // The deleted question comes back as an entry in DeletedItems rather than vanishing, and it
    // leaves the reloaded sheet modified.
    ASSERT_EQ(reloaded.Questions.Count(), 1);
    ASSERT_EQ(reloaded.Questions.DeletedItems().size(), 1U);
    EXPECT_TRUE(reloaded.IsModified());

    // The reloaded copy is saved, so the deletions can only come from what the binary container
    // carried. It keeps the sheet's id, which is what loadSheet queries next.
    reloaded.SaveToDatabase(db, u"Sheet"_s);
    TQ8ExamSheet stored(&m_teacher);
    ASSERT_TRUE(loadSheet(db, sheet.Id, stored));
    ASSERT_EQ(stored.Questions.Count(), 1);
    EXPECT_EQ(stored.Questions.Items(0)->Id, keptQuestion);
    TQ8C_Class cls;
    const TQ8StuGroup *tree = loadTree(db, cls, marker);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->ChildGroups()->Count(), 1);
    EXPECT_EQ(tree->AllStuGrpRelList()->Count(), 2);

    // Once the deletion is committed, ClearModified releases the deleted question.
    reloaded.ClearModified(false);
    EXPECT_TRUE(reloaded.Questions.DeletedItems().empty()) << "released once the deletion is committed";
}
