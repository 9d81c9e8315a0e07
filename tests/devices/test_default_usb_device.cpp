/*
 * Checks that DefaultUsbDevice creates its device lazily through a registered factory function.
 * Get builds the device on its first call and returns the same object afterwards; Free destroys
 * it, so the next Get builds another. The device also outlives the factory being unregistered.
 * g_made counts factory calls and is reset by the fixture constructor for each test.
 */
#include "devices/default_usb_device.h"
#include "support/test_helpers.h"
#include "fake_device.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int g_made = 0;

std::unique_ptr<TQ8DevIntf> makeFakeDevice()
{
    ++g_made;
    return std::make_unique<FakeDevice>();
}

class DefaultUsbDeviceTest : public ::testing::Test
{
protected:
    DefaultUsbDeviceTest() { g_made = 0; }

    DefaultUsbDevice receiver;
};

TEST_F(DefaultUsbDeviceTest, FailsWithoutARegisteredFactory)
{
    // With no factory registered, Get raises an error, and errorText captures its text.
    EXPECT_EQ(errorText([this] { receiver.Get(); }), u"Q8C_DefUsbDevClass is null"_s);
}

TEST_F(DefaultUsbDeviceTest, IsMadeOnceUntilFreed)
{
    receiver.RegisterDefUsbDevClass(makeFakeDevice);
    const QPointer<TQ8DevIntf> first = receiver.Get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(receiver.Get(), first);
    EXPECT_EQ(g_made, 1);

    receiver.Free();
    // The QPointer turning null shows that Free destroyed the device.
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(receiver.Get(), nullptr);
    EXPECT_EQ(g_made, 2);
}

TEST_F(DefaultUsbDeviceTest, OutlivesItsFactorysRegistration)
{
    receiver.RegisterDefUsbDevClass(makeFakeDevice);
    TQ8DevIntf *device = receiver.Get();
    // Clearing the registration leaves the existing device in place, and Get still returns it.
    receiver.RegisterDefUsbDevClass(nullptr);
    EXPECT_EQ(receiver.Get(), device);
}

} // namespace
