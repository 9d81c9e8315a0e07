/*
 * Checks against the suite's server that a radio key stored for one class is refused for another
 * class, even with the same number and address.
 */
#include "demo_school.h"

#include "storage/class_operations.h"
#include "support/database_test.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using ClassOperationsDatabaseTest = DatabaseTest;

} // namespace

TEST_F(ClassOperationsDatabaseTest, RadioAddressKeyIsGivenToOneClassOnly)
{
    ClassOperations operations(m_session);
    // The random hex suffix gives each run its own key, so the first store meets no key from
    // another run.
    const QString key = u"1:test-"_s + QString::number(QRandomGenerator::global()->generate64(), 16);
    EXPECT_TRUE(operations.StoreRadioForClass(kDemoClass, 5, u"$12345678"_s, key));
    EXPECT_FALSE(operations.StoreRadioForClass(kOtherClass, 5, u"$12345678"_s, key));
}
