/*
 * Turns the teacher's pod into a start key. Sign-in opens the receiver and listens for readings.
 * It listens again each time a session releases the receiver, but only while the teacher is still
 * signed in. Sign-out removes both handlers. A reading starts a session only when it comes from
 * the teacher's pod with the OK key and the main window is in front.
 */
#include "app/teacher_remote_key.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"

using namespace Qt::Literals::StringLiterals;

TeacherRemoteKey::TeacherRemoteKey(Services services)
    : m_services(std::move(services)), m_receiver(m_services.receiver)
{
}

void TeacherRemoteKey::SignedIn()
{
    m_signedIn = true;
    // m_receiver is a QPointer, so a receiver already freed reads as null here and nothing is
    // touched.
    if (!m_receiver)
        return;
    openReceiver();
    listen();
    // A session takes the receiver's readings while it runs and gives them back at its end.
    m_receiver->install(&TQ8DevIntf::OnReleased, this, [this](QObject *) {
        if (m_signedIn)
            listen();
    });
}

void TeacherRemoteKey::SignedOut()
{
    m_signedIn = false;
    if (!m_receiver)
        return;
    m_receiver->uninstall(&TQ8DevIntf::OnReleased);
    m_receiver->uninstall(&TQ8DevIntf::OnReadData);
}

void TeacherRemoteKey::listen()
{
    m_receiver->install(&TQ8DevIntf::OnReadData, this,
                                 [this](QObject *, const QString &podText, const QString &dataText) {
                                     onReading(podText, dataText);
                                 });
}

void TeacherRemoteKey::openReceiver()
{
    TQ8DevIntf &receiver = *m_receiver;
    const SessionSettings &session = m_services.settings.session;
    // With no channel set yet, the last class's channel and address are reused and the receiver
    // opens. With a channel set, a receiver that is already active is left alone.
    if (receiver.Channel.isEmpty() && !session.lastUsbParam1.isEmpty()) {
        receiver.Channel = session.lastUsbParam1;
        receiver.Address = session.lastUsbParam2;
    } else if (receiver.Active) {
        return;
    }
    // A failure to open is only logged, so sign-in carries on without the key.
    try {
        receiver.Open({});
    } catch (const LecternError &error) {
        WriteLog(u"初始化设置出错："_s + error.text());
    }
}

void TeacherRemoteKey::onReading(const QString &podText, const QString &dataText)
{
    if (podText == kTeacherPod && dataText == kOkKey && m_services.mainWindowInFront())
        m_services.startSession();
}
