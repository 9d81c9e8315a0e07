/*
 * Tests TeacherRemoteKey, which listens to a FakeDevice receiver and calls its start callback only
 * for pod "0" sending exactly "G" while the main window is in front. It also requires that the
 * teacher is signed in and that no session has installed its own reading handler. Sign-in opens
 * the receiver on the channel and address saved from the last session. Sign-out after the receiver
 * was destroyed must not touch it.
 */
#include "app/teacher_remote_key.h"

#include "core/local_settings.h"
#include "devices/fake_device.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class TeacherRemoteKeyTest : public ::testing::Test
{
protected:
    // Feeds one reading through DoReadData, as if the receiver had reported it.
    void press(const QString &pod, const QString &data) { m_receiver.DoReadData(pod, data); }

    QTemporaryDir m_folder;
    LocalSettings m_settings {m_folder.filePath(u"lectern.ini"_s)};
    FakeDevice m_receiver;
    bool m_inFront = true;
    int m_started = 0;
    // The front-window query reads m_inFront at every press, and the start callback counts into
    // m_started; both members are declared above the key, so they exist before it.
    TeacherRemoteKey m_key {{&m_receiver, m_settings, [this] { return m_inFront; }, [this] { ++m_started; }}};
};

TEST_F(TeacherRemoteKeyTest, OnlyTheTeachersOkKeyStartsASessionWhileTheMainWindowIsInFront)
{
    m_key.SignedIn();
    struct Case
    {
        QString pod;
        QString data;
        bool inFront;
        int started;
    };
    const Case cases[] = {
        {u"0"_s, u"G"_s, true, 1},     // the teacher's OK
        {u"0"_s, u"G"_s, false, 0},    // another window in front
        {u"0"_s, u"A"_s, true, 0},     // another key of the teacher
        {u"0"_s, u"AG"_s, true, 0},    // several keys at once
        {u"0"_s, u"3:G"_s, true, 0},   // a pod's answer to question 3
        {u"5"_s, u"G"_s, true, 0},     // a student's pod
        {u""_s, u"G"_s, true, 0},      // the receiver's own status report
    };
    for (const Case &c : cases) {
        // Reset for each case, so each expected count covers that press alone.
        m_started = 0;
        m_inFront = c.inFront;
        press(c.pod, c.data);
        EXPECT_EQ(m_started, c.started) << c.pod.toStdString() << " " << c.data.toStdString();
    }
}

TEST_F(TeacherRemoteKeyTest, TheKeyIsHeardOnlyWhileSignedInAndNoSessionHoldsTheReceiver)
{
    press(u"0"_s, u"G"_s);
    EXPECT_EQ(m_started, 0) << "before sign-in";

    m_key.SignedIn();
    QObject session;
    // Installing another OnReadData handler on behalf of a session object takes the readings away
    // from the key.
    m_receiver.install(&TQ8DevIntf::OnReadData, &session, [](QObject *, const QString &, const QString &) {});
    press(u"0"_s, u"G"_s);
    EXPECT_EQ(m_started, 0) << "a session holds the readings";

    // OnReleased for that session hands the readings back to the key.
    emit m_receiver.OnReleased(&session);
    press(u"0"_s, u"G"_s);
    EXPECT_EQ(m_started, 1) << "the session gave the receiver back";

    m_key.SignedOut();
    // After SignedOut, a release no longer makes the key listen again.
    emit m_receiver.OnReleased(&session);
    press(u"0"_s, u"G"_s);
    EXPECT_EQ(m_started, 1) << "after sign-out";
}

TEST_F(TeacherRemoteKeyTest, SignInOpensTheReceiverOnTheChannelOfTheClassLastRun)
{
    m_settings.session.lastUsbParam1 = u"21"_s;
    m_settings.session.lastUsbParam2 = u"$12AB34"_s;
    m_key.SignedIn();
    EXPECT_TRUE(m_receiver.Active);
    EXPECT_EQ(m_receiver.Channel, u"21"_s);
    EXPECT_EQ(m_receiver.Address, u"$12AB34"_s);
}

TEST_F(TeacherRemoteKeyTest, AReceiverFreedBeforeSignOutIsLeftAlone)
{
    auto receiver = std::make_unique<FakeDevice>();
    TeacherRemoteKey key {{receiver.get(), m_settings, [] { return true; }, [] {}}};
    key.SignedIn();
    // The receiver is destroyed before SignedOut; the test passes if SignedOut does not touch it.
    receiver.reset();
    key.SignedOut();
}

} // namespace
