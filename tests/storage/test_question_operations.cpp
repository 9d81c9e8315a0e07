#include "demo_school.h"

#include "storage/question_operations.h"
#include "support/database_test.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using QuestionOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(QuestionOperationsDatabaseTest, DefaultsOfANewQuestionComeFromItsGroupElseTheSheet)
{
    QuestionOperations operations(m_session);
    const auto inGroup = operations.QuestionDefaults(kDemoSheet, 1);
    EXPECT_EQ(inGroup.groupName, u"一、选择题"_s);
    EXPECT_EQ(inGroup.timeLimit, 20);
}
