#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Dialogs;

// Which window holds the session for a multi-step business operation. A second window
// is turned away while the holder still exists; the teacher may go to the holder.
class BusinessClaim
{
public:
    explicit BusinessClaim(Dialogs &dialogs) : m_dialogs(dialogs) {}

    // True when the window holds the claim now. Otherwise, with ask, the teacher is told
    // which business is running and asked whether to go to it.
    bool claim(QObject *window, const QString &caption, bool ask);
    void release(QObject *window);

    // How a window comes to the front; by default its raise() slot.
    void setBringToFront(std::function<void(QObject *)> bringToFront) { m_bringToFront = std::move(bringToFront); }

private:
    Dialogs &m_dialogs;
    QMutex m_mutex;
    QPointer<QObject> m_holder;
    QString m_caption;
    std::function<void(QObject *)> m_bringToFront = [](QObject *window) {
        QMetaObject::invokeMethod(window, "raise");
    };
};
