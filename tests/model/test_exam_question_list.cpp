/*
 * Checks the exam question list: the negative temporary ids that new questions get, how Delete
 * treats new and stored questions differently, how deletions survive ClearModified inside an
 * offline save and a round trip through the binary ini container, and how Renumber,
 * SortByErrorRate and RestoreOrder move questions and their numbers. Lists are saved to and
 * reloaded from an in-memory buffer.
 */
#include "test_question_fixture.h"

#include "model/answer_upload_report.h"
#include "model/exam_question_list.h"
#include "storage/binary_ini_file.h"

#include <QBuffer>

// Add hands out -1, -2 and so on from Counter and marks each question New. A loaded list must
// continue below every negative id it already holds: after loading -3, the next Add gives -4
// rather than -1.
TEST(ExamQuestionList, TemporaryIdsAreNegativeAndSkipIdsAlreadyInTheList)
{
    TQ8ExamQuestionList list;
    TQ8ExamQuestion *first = list.Add();
    EXPECT_EQ(first->Id, -1);
    EXPECT_EQ(first->DataLevel, DataLevel::New);
    EXPECT_EQ(list.Add()->Id, -2);
    EXPECT_EQ(list.Counter, 2);

    // A file saved before its new questions reached the database holds their temporary ids.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TBinaryIniFile ini(buffer);
        // The file then holds one temporary id, -3, which lies below the counter's last value of
        // -2, and one stored id.
        list.Items(0)->Id = -3;
        list.Items(1)->Id = 4100; // stored
        list.SaveToIni(ini, u"Questions"_s);
    }
    buffer.seek(0);
    TQ8ExamQuestionList loaded;
    TBinaryIniFile ini(buffer);
    loaded.LoadFromIni(ini, u"Questions"_s);
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.Items(0)->Id, -3);
    // Loading assigns ListPosition from 1 in file order, so the second question gets 2.
    EXPECT_EQ(loaded.Items(1)->ListPosition, 2);
    EXPECT_EQ(loaded.Add()->Id, -4);
    EXPECT_EQ(loaded.FindById(4100), loaded.Items(1));
}

TEST(ExamQuestionList, DeleteDropsNewQuestionsAndKeepsStoredOnesForTheSave)
{
    TQ8ExamQuestionList list;
    TQ8ExamQuestion *stored = list.Add();
    stored->DataLevel = DataLevel::Stored;
    stored->Id = 500;
    list.Add();
    list.SetCurrent(stored);
    EXPECT_FALSE(list.IsModified());

    // Deleting the unsaved question removes it outright: nothing is queued for the database and
    // the list stays unmodified.
    list.Delete(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.DeletedItems().empty());
    EXPECT_FALSE(list.IsModified());

    // The stored question moves to DeletedItems as Deleted and Modified. Because it was current,
    // Current falls back to null.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(list.DeletedItems().size(), 1u);
    EXPECT_EQ(stored->DataLevel, DataLevel::Deleted);
    EXPECT_TRUE(stored->Modified);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_FALSE(list.CollectDeleted);
    EXPECT_TRUE(list.IsModified());
    // A true argument leaves the flags as they are; only false clears them.
    list.ClearModified(true);
    EXPECT_TRUE(list.IsModified());
    list.ClearModified(false);
    EXPECT_FALSE(list.IsModified());
}

TEST(ExamQuestionList, DeletionsTravelThroughTheContainersUntilTheDatabaseHasThem)
{
    TQ8ExamQuestionList list;
    for (int id : {500, 501}) {
        TQ8ExamQuestion *q = list.Add();
        q->Id = id;
        q->DataLevel = DataLevel::Stored;
    }
    list.Delete(0);
    {
        // The offline data file is written: the database has not seen the deletion yet.
        const AnswerUploadReport::OfflineSaveScope offline;
        list.ClearModified(false);
    }
    // Inside the offline scope the clear kept the deleted question, so the file saved below still
    // carries it.
    ASSERT_EQ(list.DeletedItems().size(), 1u);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TBinaryIniFile ini(buffer);
        list.SaveToIni(ini, u"Questions"_s);
    }
    buffer.seek(0);
    TQ8ExamQuestionList loaded;
    TBinaryIniFile ini(buffer);
    loaded.LoadFromIni(ini, u"Questions"_s);
    ASSERT_EQ(loaded.Count(), 1);
    EXPECT_EQ(loaded.Items(0)->Id, 501);
    // The surviving question, 501, takes position 1 on load. The deleted one comes back in
    // DeletedItems, not in the list.
    EXPECT_EQ(loaded.Items(0)->ListPosition, 1);
    ASSERT_EQ(loaded.DeletedItems().size(), 1u);
    EXPECT_EQ(loaded.DeletedItems().at(0)->Id, 500);
    EXPECT_TRUE(loaded.DeletedItems().at(0)->Modified) << "the next save sends it";
    EXPECT_TRUE(loaded.IsModified());
}

TEST(ExamQuestionList, RenumberSortAndRestoreOrder)
{
    TQ8ExamQuestionList list;
    const double rates[] = {0.5, 0.9, 0.5, 0.1};
    const int numbers[] = {1, 2, 4, 3};
    for (int i = 0; i < 4; ++i) {
        TQ8ExamQuestion *q = list.Add();
        q->DataLevel = DataLevel::Stored;
        q->ErrorRate = rates[i];
        q->Qno = numbers[i];
        q->ListPosition = i + 1;
    }
    // Renumber sets Qno to list order, so 1, 2, 4, 3 becomes 1, 2, 3, 4. Only the two questions
    // whose number changed become Modified and Changed.
    list.Renumber();
    EXPECT_FALSE(list.Items(1)->Modified);
    EXPECT_EQ(list.Items(2)->Qno, 3);
    EXPECT_TRUE(list.Items(2)->Modified);
    EXPECT_EQ(list.Items(2)->DataLevel, DataLevel::Changed);
    EXPECT_EQ(list.Items(3)->Qno, 4);

    list.Items(0)->Qno = 9; // equal rates go by number
    // Worked: 0.9 at position 2 comes first, then the two 0.5 rates with Qno 3 before Qno 9
    // (positions 3 and 1), then 0.1 at position 4.
    list.SortByErrorRate();
    std::vector<int> order;
    for (int i = 0; i < list.Count(); ++i)
        order.push_back(list.Items(i)->ListPosition);
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1, 4}));
    list.RestoreOrder();
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Items(i)->ListPosition, i + 1);
}
