/*
 * Tests that MenuKeyHook, while a window is registered against a receiver, keeps Tab and Backtab
 * from reaching a control and calls the receiver's OnMenuKey handler with that window as sender
 * instead. The fixture sends synthetic key events straight to a counting control. A count that
 * stays put shows an event was swallowed, and the senders list records each menu-key call.
 */
#include "core/local_settings.h"
#include "devices/usb/menu_key_hook.h"
#include "devices/usb/usb_device.h"
#include "platform/hid/fake_hid_backend.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A control that counts the key events reaching it.
class Control : public QObject
{
public:
    int keys = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            ++keys;
        return QObject::event(event);
    }
};

class MenuKeyHookTest : public ::testing::Test
{
protected:
    MenuKeyHookTest()
    {
        window.setObjectName(u"session window"_s);
        // Records every OnMenuKey call's sender, so tests can count the calls and check which
        // window each one names.
        receiver.install(&TQ8DevIntf::OnMenuKey, &menu, [this](QObject *sender) { senders.append(sender); });
    }

    void key(QEvent::Type type, int key, bool autoRepeat = false)
    {
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        // sendEvent delivers at once, so the counts can be checked right after each call.
        QCoreApplication::sendEvent(&control, &event);
    }
    void tab()
    {
        key(QEvent::KeyPress, Qt::Key_Tab);
        key(QEvent::KeyRelease, Qt::Key_Tab);
    }

    // Declared before receiver because members are built in declaration order and receiver takes
    // settings in its constructor.
    SessionSettings settings;
    TQ8UsbDev receiver{std::make_unique<FakeHidBackend>(), settings};
    QObject window;
    QObject menu;
    Control control;
    QList<QObject *> senders;
    MenuKeyHook hook;
};

TEST_F(MenuKeyHookTest, TabIsTheMenuKeyOnlyWhileASessionWindowIsRegistered)
{
    tab();
    EXPECT_EQ(control.keys, 2);
    EXPECT_TRUE(senders.isEmpty());

    hook.Register(&window, &receiver);
    hook.Register(&window, &receiver); // twice: still one hook
    tab();
    key(QEvent::KeyPress, Qt::Key_Backtab);
    key(QEvent::KeyRelease, Qt::Key_Backtab);
    key(QEvent::KeyRelease, Qt::Key_Tab, true);
    key(QEvent::KeyPress, Qt::Key_A);
    // Tab, Backtab and the auto-repeated Tab release are all held back; only the A press reaches
    // the control, raising 2 to 3.
    EXPECT_EQ(control.keys, 3) << "only the other key gets through";
    // Exactly two menu-key calls come from all those keys, and each names the registered window.
    EXPECT_EQ(senders, (QList<QObject *>{&window, &window}));

    hook.Unregister(&menu); // not the registered window
    EXPECT_TRUE(hook.IsRegistered(&window));
    hook.Unregister(&window);
    tab();
    // With the hook gone, Tab's press and release both reach the control again (3 + 2), and no
    // menu-key call is added.
    EXPECT_EQ(control.keys, 5);
    EXPECT_EQ(senders.size(), 2);
}

TEST_F(MenuKeyHookTest, WithoutAMenuKeyHandlerTabIsStillSwallowed)
{
    receiver.uninstall(&TQ8DevIntf::OnMenuKey);
    hook.Register(&window, &receiver);
    tab();
    // The key is swallowed even though no handler runs.
    EXPECT_EQ(control.keys, 0);
    EXPECT_TRUE(senders.isEmpty());
}

} // namespace
