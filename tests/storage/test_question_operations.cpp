/*
 * Checks the question reads against the demo data: defaults for a new question taken from its
 * group or else the sheet, the sheet's groups in order, and the share mode of a library question.
 */
#include "demo_school.h"

#include "storage/question_operations.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using QuestionOperationsDatabaseTest = DatabaseTest;

constexpr qint64 kDemoQuestion = 101;
constexpr qint64 kCompositeQuestion = 106; // with the three parts 107-109
constexpr qint64 kLibraryQuestion = 1;     // filed under type 31

} // namespace

TEST_F(QuestionOperationsDatabaseTest, DefaultsOfANewQuestionComeFromItsGroupElseTheSheet)
{
    QuestionOperations operations(m_session);
    // Group 1 supplies its own name, score and time limit.
    const auto inGroup = operations.QuestionDefaults(kDemoSheet, 1);
    EXPECT_EQ(inGroup.groupName, u"一、选择题"_s);
    EXPECT_DOUBLE_EQ(inGroup.score, 5);
    EXPECT_EQ(inGroup.timeLimit, 20);

    // Group 0 means no group, so score and time limit fall back to the sheet's values.
    const auto ungrouped = operations.QuestionDefaults(kDemoSheet, 0);
    EXPECT_TRUE(ungrouped.groupName.isEmpty());
    EXPECT_DOUBLE_EQ(ungrouped.score, 10);
    EXPECT_EQ(ungrouped.timeLimit, 30);
    // The next question number does not depend on the group passed.
    EXPECT_EQ(ungrouped.qno, inGroup.qno);

    const auto sheet = operations.SheetDefaultsOfQuestion(kDemoQuestion);
    EXPECT_DOUBLE_EQ(sheet.score, 10);
    EXPECT_EQ(sheet.timeLimit, 30);
    // With three parts already present, the next sub-question number is 4.
    EXPECT_EQ(operations.NextSubQuestionNo(kCompositeQuestion), 4);
}

TEST_F(QuestionOperationsDatabaseTest, GroupsOfTheSheetInOrder)
{
    const auto groups = QuestionOperations(m_session).QuestionGroups(kDemoSheet);
    ASSERT_GE(groups.size(), 2);
    EXPECT_EQ(groups[0].caption, u"一、选择题"_s);
    EXPECT_EQ(groups[0].score, 5);
    EXPECT_EQ(groups[0].timeLimit, 20);
    EXPECT_EQ(groups[1].caption, u"二、非选择题"_s);
    EXPECT_EQ(groups[1].id, 2);
}

TEST_F(QuestionOperationsDatabaseTest, LibraryQuestionsAnswerTheirShareModeWithTypeOrQuestion)
{
    QuestionOperations operations(m_session);
    const auto info = operations.LibraryQuestionInfo(kLibraryQuestion);
    EXPECT_EQ(info.shareMode, 10);
    EXPECT_EQ(info.id, 31);
    // LibraryQuestionShare answers the same mode but with the question's own id, where
    // LibraryQuestionInfo gave the type's id.
    const auto share = operations.LibraryQuestionShare(kLibraryQuestion);
    EXPECT_EQ(share.shareMode, 10);
    EXPECT_EQ(share.id, kLibraryQuestion);
    // An unknown question gives share mode 0 instead of throwing.
    EXPECT_EQ(operations.LibraryQuestionInfo(987654).shareMode, 0);
}
