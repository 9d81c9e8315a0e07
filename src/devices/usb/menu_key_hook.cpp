/*
 * An application-wide event filter installed by Register and removed by Unregister; while
 * installed it consumes every Tab and Backtab press and release sent to any object and turns each
 * non-repeated release into OnMenuKey. Both members are QPointers that become null when their
 * object is destroyed; with no session window the filter passes every event on.
 */
#include "devices/usb/menu_key_hook.h"

#include "devices/device_interface.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

bool isTab(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab; // Shift+Tab is the same key
}

} // namespace

void MenuKeyHook::Register(QObject *sessionWindow, TQ8DevIntf *receiver)
{
    if (IsRegistered(sessionWindow))
        return;
    m_sessionWindow = sessionWindow;
    m_receiver = receiver;
    QCoreApplication::instance()->installEventFilter(this);
}

void MenuKeyHook::Unregister(const QObject *sessionWindow)
{
    if (!IsRegistered(sessionWindow))
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    m_sessionWindow.clear();
    m_receiver.clear();
}

bool MenuKeyHook::IsRegistered(const QObject *sessionWindow) const
{
    // A null window never counts as registered, even after the stored pointer has itself become
    // null.
    return sessionWindow && m_sessionWindow == sessionWindow;
}

bool MenuKeyHook::eventFilter(QObject *, QEvent *event)
{
    if (!m_sessionWindow || !isTab(event))
        return false;
    // Held keys repeat their press and release: only the real release counts.
    const bool released = event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat();
    // A press or an auto-repeated release is still consumed by the return below but emits nothing.
    if (released && m_sessionWindow && m_receiver && m_receiver->installed(&TQ8DevIntf::OnMenuKey))
        emit m_receiver->OnMenuKey(m_sessionWindow);
    return true;
}
