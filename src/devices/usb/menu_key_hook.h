#pragma once

#include <QObject>
#include <QPointer>

class TQ8DevIntf;

// While a session window is registered the Tab key belongs to the teacher: no control sees
// it (pressed or released), and its release fires the receiver's OnMenuKey with the session
// window as sender, so that the teacher menu window shows or hides. The session window
// registers itself when it is created and unregisters when it is destroyed; main.cpp makes
// the one hook of the program. User-interface thread only.
class MenuKeyHook final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Filters the application's events from now on. Registering the window that is
    // already registered does nothing; another window takes the registration over.
    // The receiver is not owned.
    void Register(QObject *sessionWindow, TQ8DevIntf *receiver);
    // Does nothing for a window that is not the registered one.
    void Unregister(const QObject *sessionWindow);
    bool IsRegistered(const QObject *sessionWindow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QObject> m_sessionWindow;
    QPointer<TQ8DevIntf> m_receiver;
};
