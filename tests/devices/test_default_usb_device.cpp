#include "devices/default_usb_device.h"
#include "fake_device.h"
#include "platform/test_helpers.h"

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
    ~DefaultUsbDeviceTest() override
    {
        FreeDefaultUsbDevice();
        RegisterDefUsbDevClass(nullptr);
    }
};

TEST_F(DefaultUsbDeviceTest, FailsWithoutARegisteredFactory)
{
    EXPECT_EQ(errorText([] { DefaultUsbDevice(); }), u"Q8C_DefUsbDevClass is null"_s);
}

TEST_F(DefaultUsbDeviceTest, IsMadeOnceUntilFreed)
{
    RegisterDefUsbDevClass(makeFakeDevice);
    const QPointer<TQ8DevIntf> first = DefaultUsbDevice();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DefaultUsbDevice(), first);
    EXPECT_EQ(g_made, 1);

    FreeDefaultUsbDevice();
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(DefaultUsbDevice(), nullptr);
    EXPECT_EQ(g_made, 2);
}

TEST_F(DefaultUsbDeviceTest, OutlivesItsFactorysRegistration)
{
    RegisterDefUsbDevClass(makeFakeDevice);
    TQ8DevIntf *device = DefaultUsbDevice();
    RegisterDefUsbDevClass(nullptr);
    EXPECT_EQ(DefaultUsbDevice(), device);
}

} // namespace
