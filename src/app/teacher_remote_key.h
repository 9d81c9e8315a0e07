#pragma once

#include "devices/device_interface.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class LocalSettings;

// The teacher's own pod (number 0) as the main window's remote control: while the teacher is
// signed in and no class session holds the receiver, the pod's OK key starts a session that
// first lets the teacher choose what to run. At sign-in the receiver is opened on the channel
// and address of the class last run, so that the teacher's pod is heard before any session.
class TeacherRemoteKey final : public QObject
{
public:
    static inline const QString kTeacherPod = QStringLiteral("0");
    static inline const QString kOkKey = QStringLiteral("G");

    struct Services
    {
        TQ8DevIntf *receiver; // null: the program has no receiver; may be freed before sign-out
        LocalSettings &settings;
        // The main window is the active, enabled window with nothing modal over it.
        std::function<bool()> mainWindowInFront;
        std::function<void()> startSession;
    };

    explicit TeacherRemoteKey(Services services);

    void SignedIn();
    void SignedOut();

private:
    void listen();
    void openReceiver();
    void onReading(const QString &podText, const QString &dataText);

    Services m_services;
    QPointer<TQ8DevIntf> m_receiver;
    bool m_signedIn = false;
};
