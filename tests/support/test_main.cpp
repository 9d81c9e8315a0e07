#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests run with a Qt application object so that sockets, timers and queued signals work.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
