// Knowledge points of questions and the teacher's course plans, in the containers and in
// the school database.
#include "scratch_sheet.h"

#include "core/text_ini_file.h"
#include "dbclient/oracle_session.h"
#include "model/course_plan.h"
#include "model/data_level.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_question_list.h"
#include "model/file_format_version.h"
#include "model/ques_kpoint.h"
#include "model/signed_in_teacher.h"
#include "model/student_info.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"
#include "support/database_test.h"
#include "support/test_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used as the signed-in teacher and as the teacherid filter on users.course_plans. The demo data
// holds two plans for this teacher.
constexpr int kDemoTeacher = 1001;
// A question id no demo row uses, so that the relations of a test are its own.
constexpr int kScratchQuestion = 987001;

// Every entry targets kScratchQuestion as a sheet question, and entries start as New unless a
// level is passed in. The returned pointer is owned by the list.
TQ8QuesKPoint *addKPoint(TQ8QuesKPointList &list, int kpId, const QString &name, quint8 level = DataLevel::New)
{
    TQ8QuesKPoint *entry = list.Add();
    entry->KPId = kpId;
    entry->KPName = name;
    entry->TargetId = kScratchQuestion;
    entry->TargetType = TQ8QuesKPoint::kSheetQuestion;
    entry->DataLevel = level;
    return entry;
}

// Reads the relations stored in the database for one question and returns their names in the order
// they were loaded.
QStringList storedNames(TOraDBIniFile &db, int questionId = kScratchQuestion)
{
    TQ8QuesKPointList list;
    KPointRelations::LoadKPointRelations(db, questionId, false, list);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i)
        names << list.Items(i)->KPName;
    return names;
}

using KPointDatabaseTest = DatabaseTest;
using CoursePlanDatabaseTest = DatabaseTest;

} // namespace

TEST(QuesKPointTest, EntriesRoundTripThroughTheTextAndTheBinaryContainer)
{
    QTemporaryDir folder;
    TQ8QuesKPointList list;
    addKPoint(list, 2, u"数学"_s)->Notes = u"备注"_s;
    addKPoint(list, 3, u"英语"_s, DataLevel::Deleted);
    // NamesText leaves out the Deleted entry. With 数学 live and 英语 deleted, the result is just 数学.
    EXPECT_EQ(list.NamesText(), u"数学"_s);
    // FindByKPId returns the entry's own pointer, or nullptr for an unknown KPId.
    EXPECT_EQ(list.FindByKPId(3), list.Items(1));
    EXPECT_EQ(list.FindByKPId(9), nullptr);

    const auto expectSame = [&](const TQ8QuesKPointList &loaded) {
        ASSERT_EQ(loaded.Count(), 2);
        EXPECT_EQ(loaded.Items(0)->KPId, 2);
        EXPECT_EQ(loaded.Items(0)->Notes, u"备注"_s);
        EXPECT_EQ(loaded.Items(0)->TargetType, TQ8QuesKPoint::kSheetQuestion);
        EXPECT_EQ(loaded.Items(1)->DataLevel, DataLevel::Deleted);
    };
    {
        TextIniFile ini(folder.filePath(u"kp.ini"_s));
        list.SaveToIni(ini, u"KPoints"_s);
    }
    TextIniFile text(folder.filePath(u"kp.ini"_s));
    TQ8QuesKPointList fromText;
    fromText.LoadFromIni(text, u"KPoints"_s);
    expectSame(fromText);
    // A text container cannot take a database save, so SaveToDatabase throws LecternError.
    EXPECT_THROW(fromText.Items(0)->SaveToDatabase(text, {}), LecternError);

    {
        TBinaryIniFile ini(folder.filePath(u"kp.dat"_s), QIODevice::WriteOnly);
        list.SaveToIni(ini, u"KPoints"_s);
        // UpdateFile is called on the binary writer before it goes out of scope.
        ini.UpdateFile();
    }
    TBinaryIniFile binary(folder.filePath(u"kp.dat"_s), QIODevice::ReadOnly);
    TQ8QuesKPointList fromBinary;
    fromBinary.LoadFromIni(binary, u"KPoints"_s);
    expectSame(fromBinary);
}

TEST(QuesKPointTest, CopiesAreAimedAtTheirNewQuestion)
{
    TQ8QuesKPointList source;
    source.ReplaceAll = true;
    // This relation already targets question 55, the question being copied into, so it keeps its
    // Id of 70 and its Stored level.
    TQ8QuesKPoint *own = addKPoint(source, 1, u"语文"_s, DataLevel::Stored);
    own->Id = 70;
    own->TargetId = 55;
    addKPoint(source, 2, u"数学"_s, DataLevel::Stored)->Id = 71;
    addKPoint(source, 3, u"英语"_s, DataLevel::Deleted)->Id = 72;

    TQ8ExamQuestion question;
    question.Id = 55;
    question.FromLibrary = true;
    // Copying keeps ReplaceAll and drops deleted relations. A relation aimed at another question
    // loses its Id and becomes New. Because FromLibrary is set, every copy is re-aimed at question
    // 55 as a library question.
    question.CopyKPointsFrom(source);
    const TQ8QuesKPointList &copies = question.KPoints();
    EXPECT_TRUE(copies.ReplaceAll);
    ASSERT_EQ(copies.Count(), 2) << "another question's deleted relation is not copied";
    EXPECT_EQ(copies.Items(0)->Id, 70);
    EXPECT_EQ(copies.Items(0)->DataLevel, DataLevel::Stored);
    EXPECT_EQ(copies.Items(1)->Id, 0);
    EXPECT_EQ(copies.Items(1)->DataLevel, DataLevel::New);
    for (int i = 0; i < copies.Count(); ++i) {
        EXPECT_EQ(copies.Items(i)->TargetId, 55);
        EXPECT_EQ(copies.Items(i)->TargetType, TQ8QuesKPoint::kLibraryQuestion);
    }
    // Assigning a question to itself must keep its list. Assigning from a fresh question then
    // empties it.
    question.Assign(&question);
    TQ8ExamQuestion other;
    question.Assign(&other);
    EXPECT_FALSE(question.HasKPoints()) << "Assign discards the list";
}

TEST_F(KPointDatabaseTest, QuestionsSaveTheirKnowledgePointsInBatchesAndAlone)
{
    const SignedInTeacher teacher{kDemoTeacher, 100, {}};
    TOraDBIniFile db(m_session);
    const int sheetId = makeScratchSheet(db, teacher);
    TQ8ExamQuestionList list(&teacher);
    const auto addQuestion = [&](int qno) {
        TQ8ExamQuestion *question = list.Add();
        question->ExamSheetId = sheetId;
        question->Qno = qno;
        question->Title = u"题 %1"_s.arg(qno);
        question->CourseName = u"数学"_s;
        question->Modified = true;
        return question;
    };
    TQ8ExamQuestion *first = addQuestion(1);
    TQ8ExamQuestion *second = addQuestion(2);
    addKPoint(first->KPoints(), 2, u"数学"_s);
    addKPoint(second->KPoints(), 3, u"英语"_s);
    addKPoint(second->KPoints(), 4, u"物理"_s);
    // One batch save writes both questions, gives them database ids, and stores each question's
    // relations under its new id.
    list.SaveToIni(db, u"TQ8ExamQuestion"_s);
    ASSERT_GT(second->Id, 0);
    EXPECT_EQ(storedNames(db, first->Id), QStringList{u"数学"_s});
    EXPECT_EQ(storedNames(db, second->Id), (QStringList{u"英语"_s, u"物理"_s}));

    // Replacing them all on a single save of the question.
    TQ8QuesKPointList chosen;
    // With ReplaceAll set, a single save deletes the question's existing relations before it
    // writes the chosen ones. Two names become one.
    chosen.ReplaceAll = true;
    addKPoint(chosen, 1, u"语文"_s);
    second->CopyKPointsFrom(chosen);
    second->Modified = true;
    // Modified and Changed together mark the question for an update; the saved relations shown
    // below follow from that save.
    second->DataLevel = DataLevel::Changed;
    second->SaveToDatabase(db, {});
    EXPECT_EQ(storedNames(db, second->Id), QStringList{u"语文"_s});
    // Reloading from the database rebuilds the in-memory list from the stored rows.
    second->LoadKPoints(db);
    ASSERT_EQ(second->KPoints().Count(), 1);
    EXPECT_EQ(second->KPoints().NamesText(), u"语文"_s);
}

TEST_F(CoursePlanDatabaseTest, TheTeachersPlansComeWithTheirClasses)
{
    TOraDBIniFile db(m_session);
    TQ8CoursePlanList plans;
    // The section reads users.course_plans filtered to teacherid 1001. ClearStack after the load
    // releases the opened section.
    db.OpenSection(u"TQ8CoursePlan"_s, u"users.course_plans"_s, {u"teacherid"_s}, {kDemoTeacher});
    plans.LoadFromIni(db, u"TQ8CoursePlan"_s);
    db.ClearStack();
    ASSERT_EQ(plans.Count(), 2);
    const TQ8CoursePlan &plan = *plans.Items(0);
    EXPECT_EQ(plan.CourseName, u"数学"_s);
    EXPECT_EQ(plan.TextBook, u"人教版数学七年级上册"_s);
    // The class of each plan is loaded with it and agrees with the plan's ClassId and ClassName.
    EXPECT_EQ(plan.TeachClass().Id, plan.ClassId);
    EXPECT_EQ(plan.TeachClass().ClassName, plan.ClassName);
    EXPECT_GT(plan.TeachClass().Students.Count(), 0);

    // Through the binary container, and from a file of a version without the classes.
    QTemporaryDir folder;
    const QString file = folder.filePath(u"plans.dat"_s);
    {
        TBinaryIniFile ini(file, QIODevice::WriteOnly);
        plans.SaveToIni(ini, u"TQ8CoursePlan"_s);
        ini.UpdateFile();
    }
    TQ8CoursePlanList copy;
    {
        TBinaryIniFile ini(file, QIODevice::ReadOnly);
        copy.LoadFromIni(ini, u"TQ8CoursePlan"_s);
    }
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(1)->ClassName, plans.Items(1)->ClassName);
    // The binary round trip keeps each plan's class and its student list.
    EXPECT_EQ(copy.Items(1)->TeachClass().Students.Count(), plans.Items(1)->TeachClass().Students.Count());

}

TEST(CoursePlanTest, OlderDataFilesCarryNoClassWithThePlan)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"old.dat"_s);
    {
        TBinaryIniFile ini(file, QIODevice::WriteOnly);
        // The file is written by hand in the older layout: ItemCount, Id, ClassId, then three
        // unnamed strings in positional order, with no class data after them.
        ini.WriteInteger({}, u"ItemCount"_s, 1);
        ini.WriteInteger({}, u"Id"_s, 5);
        ini.WriteInteger({}, u"ClassId"_s, 2);
        for (const QString &text : {u"七年级2班"_s, u"数学"_s, u"人教版"_s})
            ini.WriteString({}, {}, text);
        ini.UpdateFile();
    }
    TQ8CoursePlanList plans;
    TBinaryIniFile ini(file, QIODevice::ReadOnly);
    // The scope makes the load read the older layout. Its lifetime spans the LoadFromIni call.
    const FileFormatVersion::Scope version(TQ8CoursePlan::kLastVersionWithoutClass);
    plans.LoadFromIni(ini, u"TQ8CoursePlan"_s);
    ASSERT_EQ(plans.Count(), 1);
    // The third positional string lands in TextBook, which shows the fields were read in the old
    // order.
    EXPECT_EQ(plans.Items(0)->TextBook, u"人教版"_s);
    // With no class in the file, TeachClass stays at its default Id of 0.
    EXPECT_EQ(plans.Items(0)->TeachClass().Id, 0);
}
