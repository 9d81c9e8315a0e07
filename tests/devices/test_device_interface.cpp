/*
 * Checks TQ8DevIntf through FakeDevice: its start values, that DoError stores LastMessage before
 * OnError fires, that handlers added with install receive the raising object as sender, that a
 * second install on one signal replaces the earlier handler there while leaving other signals
 * alone, that installed tracks install, uninstall and the receiver's destruction, and that an
 * event raised on another thread runs on the receiver's thread. Consumer turns each call into a
 * line such as "menu: state from device", so a test compares which handler ran, in what order and
 * for which sender.
 */
#include "fake_device.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A window that takes the device over, recording what reached it.
class Consumer : public QObject
{
public:
    explicit Consumer(QString name) : m_name(std::move(name)) {}

    // Pod and data are joined with a space, so DoReadData("7", "1:AC") logs "menu: read 7 1:AC
    // from device".
    void readData(QObject *sender, const QString &pod, const QString &data)
    {
        log(u"read "_s + pod + u' ' + data, sender);
    }
    void stateChange(QObject *sender) { log(u"state"_s, sender); }
    void menuKey(QObject *sender) { log(u"menu key"_s, sender); }
    void released(QObject *sender) { log(u"released"_s, sender); }
    void restore(QObject *sender) { log(u"restore"_s, sender); }

    QStringList calls;

private:
    void log(const QString &what, QObject *sender)
    {
        // The sender must not be null; its objectName tells the device apart from a window that
        // emits the same signal itself.
        calls.append(m_name + u": "_s + what + u" from "_s + sender->objectName());
    }

    QString m_name;
};

class DeviceEvents : public ::testing::Test
{
protected:
    // This name is what Consumer logs as the sender, so expectations read "from device".
    DeviceEvents() { device.setObjectName(u"device"_s); }

    FakeDevice device;
};

// A default-constructed FakeDevice is inactive and unconfigured, with ConfigTail 100, AnswerMode 0
// and RawReport as twenty zero bytes.
TEST(TQ8DevIntf, StartsWithItsStartValues)
{
    const FakeDevice device;
    EXPECT_EQ(device.ConfigTail, 100u);
    EXPECT_TRUE(device.KeepRawReport);
    EXPECT_EQ(device.RawReport, QByteArray(20, '\0'));
    EXPECT_EQ(device.AnswerMode, 0);
    EXPECT_FALSE(device.Active);
    EXPECT_FALSE(device.Configured);
    EXPECT_FALSE(device.IsActive());
    EXPECT_FALSE(device.SupportsCompoundChannel());
}

TEST_F(DeviceEvents, DoErrorStoresTheMessageBeforeItsHandlerRuns)
{
    // With no handler installed, the message is still stored.
    device.DoError(0, u"first"_s);
    EXPECT_EQ(device.LastMessage, u"first"_s);

    QObject consumer;
    QStringList seen;
    // The handler reads LastMessage as it runs, so the fourth entry proves the message was stored
    // before OnError was emitted.
    device.install(&TQ8DevIntf::OnError, &consumer, [&](QObject *sender, int code, const QString &message) {
        seen << sender->objectName() << QString::number(code) << message << device.LastMessage;
    });
    device.DoError(0, u"ERROR: gone (5)"_s);
    EXPECT_EQ(seen, (QStringList{u"device"_s, u"0"_s, u"ERROR: gone (5)"_s, u"ERROR: gone (5)"_s}));
}

TEST_F(DeviceEvents, DeviceEventsCarryTheDeviceAsSender)
{
    Consumer consumer(u"menu"_s);
    device.install(&TQ8DevIntf::OnReadData, &consumer, &Consumer::readData);
    device.install(&TQ8DevIntf::OnStateChange, &consumer, &Consumer::stateChange);
    device.DoReadData(u"7"_s, u"1:AC"_s);
    device.DoStateChange();
    EXPECT_EQ(consumer.calls, (QStringList{u"menu: read 7 1:AC from device"_s, u"menu: state from device"_s}));
}

// Menu installs three handlers, then session takes over read data and restore; menu keeps menu key
// and released, which session emits itself with its own name as sender.
TEST_F(DeviceEvents, TakingOverReplacesOnlyTheHandlersItInstalls)
{
    Consumer menu(u"menu"_s);
    Consumer session(u"session"_s);
    session.setObjectName(u"session window"_s);
    device.install(&TQ8DevIntf::OnReadData, &menu, &Consumer::readData);
    device.install(&TQ8DevIntf::OnMenuKey, &menu, &Consumer::menuKey);
    device.install(&TQ8DevIntf::OnReleased, &menu, &Consumer::released);

    // The session window installs its handlers on every reconfiguration: never twice over.
    for (int i = 0; i < 2; ++i) {
        // Repeating the install replaces the handler instead of adding a second one, so session
        // logs the read once and not twice.
        device.install(&TQ8DevIntf::OnReadData, &session, &Consumer::readData);
        device.install(&TQ8DevIntf::OnRestore, &session, &Consumer::restore);
    }
    device.DoReadData(u"3"_s, u"B"_s);
    emit device.OnMenuKey(&session);
    emit device.OnRestore(&session);
    // On closing, the session window clears its re-take handler and hands the device back.
    device.uninstall(&TQ8DevIntf::OnRestore);
    // After uninstall, released still reaches menu while the second restore reaches no handler.
    emit device.OnReleased(&session);
    emit device.OnRestore(&session);

    EXPECT_EQ(session.calls, (QStringList{u"session: read 3 B from device"_s,
                                          u"session: restore from session window"_s}));
    EXPECT_EQ(menu.calls, (QStringList{u"menu: menu key from session window"_s,
                                       u"menu: released from session window"_s}));
}

TEST_F(DeviceEvents, InstalledFollowsInstallUninstallAndTheConsumersLife)
{
    // Held by unique_ptr so the receiver can be destroyed partway through the test.
    auto main = std::make_unique<QObject>();
    EXPECT_FALSE(device.installed(&TQ8DevIntf::OnSelectMode));
    device.install(&TQ8DevIntf::OnSelectMode, main.get(), [](QObject *, int) {});
    EXPECT_TRUE(device.installed(&TQ8DevIntf::OnSelectMode));
    EXPECT_FALSE(device.installed(&TQ8DevIntf::OnMenuKey));
    device.uninstall(&TQ8DevIntf::OnSelectMode);
    EXPECT_FALSE(device.installed(&TQ8DevIntf::OnSelectMode));

    device.install(&TQ8DevIntf::OnSelectMode, main.get(), [](QObject *, int) {});
    // Destroying the receiver drops its handler, so installed turns false; the uninstall that
    // follows must cope with nothing being installed.
    main.reset();
    EXPECT_FALSE(device.installed(&TQ8DevIntf::OnSelectMode));
    device.uninstall(&TQ8DevIntf::OnSelectMode);
}

TEST_F(DeviceEvents, DataFromAnotherThreadReachesTheConsumerOnItsOwnThread)
{
    Consumer session(u"session"_s);
    QThread *handlerThread = nullptr;
    // The handler records which thread it ran on, and the test later compares that thread with the
    // test's own.
    device.install(&TQ8DevIntf::OnReadData, &session, [&](QObject *, const QString &pod, const QString &) {
        handlerThread = QThread::currentThread();
        session.calls << pod;
    });
    // The event is raised on a std::thread while the receiver lives on the test thread, so the
    // call is queued and nothing is logged until events are processed.
    std::thread([this] { device.DoReadData(u"12"_s, u"[qid=55][qno=3]AC"_s); }).join();
    EXPECT_TRUE(session.calls.isEmpty());

    // The queued call runs here, on the test thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(session.calls, QStringList{u"12"_s});
    EXPECT_EQ(handlerThread, QThread::currentThread());
}

} // namespace
