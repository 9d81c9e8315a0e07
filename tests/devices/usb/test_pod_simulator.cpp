/*
 * Runs the pod simulator, in-process and as a separate command, against a receiver whose HID
 * backend talks over a local socket. The tests check the whole path from configuration report and
 * question setup to the readings the device hands out. Each test gets its own server name, and the
 * receiver becomes active only once the simulator listens. Destroying or terminating the simulator
 * must make the receiver inactive again. A third test checks the command's help text and its
 * refusal of a malformed option.
 */
#include "core/local_settings.h"
#include "devices/usb/question_setup_report.h"
#include "devices/usb/receiver_config_report.h"
#include "devices/usb/usb_device.h"
#include "platform/hid/socket_hid_backend.h"
#include "support/test_helpers.h"
#include "pod_simulator.h"
#include "usb_test_support.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kAddress = u"$2A6B3C11"_s;

QString serverName(const char *test)
{
    // The process id and test tag keep server names apart when several test processes run side by
    // side.
    return u"lectern-test-pods-%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(QString::fromLatin1(test));
}

const SessionSettings kSettings;

std::unique_ptr<TQ8UsbDev> socketReceiver(const QString &name)
{
    return std::make_unique<TQ8UsbDev>(std::make_unique<SocketHidBackend>(name), kSettings);
}

TEST(PodSimulator, AClassAnswersThroughTheSocketBackend)
{
    PodSimulatorOptions options;
    options.serverName = serverName("class");
    // Six pods numbered from 3 give pods 3 to 8, the range the loop below checks.
    options.pods = 6;
    options.firstPod = 3;
    options.paceMs = 1;
    options.pattern = PodSimulatorOptions::Pattern::Key;
    options.key = {u"A"_s, u"BC"_s, u"D"_s};
    options.maxRetries = 3;
    // Every press is sent twice, so each pod's answer appears twice among the readings.
    options.duplicatePercent = 100;
    options.seed = 5;

    // The receiver is looked for before the simulator is there: it arrives later.
    const auto device = socketReceiver(options.serverName);
    DeviceRecorder recorder(*device);
    EXPECT_FALSE(device->IsActive());
    auto simulator = std::make_unique<PodSimulator>(options);
    ASSERT_EQ(simulator->listen(), QString());
    ASSERT_TRUE(waitUntil([&] { return device->IsActive(); }));
    // Version=257 in the name is 0x0101, which the device takes for the compound-capable model.
    EXPECT_EQ(device->DeviceName, u"Orvane 88TAP USB Receiver (Serial=SIM0001,Version=257)"_s);
    EXPECT_TRUE(device->SupportsCompoundChannel());

    device->Channel = u"5"_s;
    device->Address = kAddress;
    device->AnswerMode = 1;
    ASSERT_TRUE(device->Open({}));
    const QByteArray configuration =
        BuildConfigReport(ReceiverModel::CompoundCapable, u"5"_s, kAddress, 1, TQ8DevIntf::kConfigTail);
    // The simulator keeps the last configuration report it received; it must equal the bytes built
    // locally for the same channel, address and answer mode.
    ASSERT_TRUE(waitUntil([&] { return simulator->lastConfiguration() == configuration; }));
    ASSERT_TRUE(waitUntil([&] { return recorder.readings.size() == 1; }));
    // A reply has an empty pod, so the reading begins with the joining space, followed by the
    // reply bytes as Latin-1.
    EXPECT_TRUE(recorder.readings.constFirst().startsWith(u" \u00b1\u00b2\u00a1"_s)) << "the receiver's reply";

    // One question: every pod presses the right answer, each press arriving twice.
    recorder.readings.clear();
    recorder.retryBytes.clear();
    ASSERT_EQ(device->Write(BuildQuestionSetupReport({2, QuestionSetup::kSeveralLetters, 0})), 9);
    // One reply plus 6 pods × 2 copies = 13 readings.
    ASSERT_TRUE(waitUntil([&] { return recorder.readings.size() == 1 + 12; }));
    recorder.readings.removeFirst(); // the reply to the setup
    // Keeps retryBytes in step with the readings, so each duplicate pair starts at an even index
    // in the loop below.
    recorder.retryBytes.removeFirst();
    for (int pod = 3; pod <= 8; ++pod)
        EXPECT_EQ(recorder.readings.count(u"%1 2:BC"_s.arg(pod)), 2) << pod;
    for (qsizetype i = 0; i < recorder.retryBytes.size(); i += 2) {
        // No press carries more retries than maxRetries (3).
        EXPECT_LE(recorder.retryBytes[i], 3);
        EXPECT_EQ(recorder.retryBytes[i], recorder.retryBytes[i + 1]) << "a duplicate carries its own retry count";
    }

    // Three questions open at once: one batch of five answers per pod.
    recorder.readings.clear();
    ASSERT_EQ(device->Write(BuildQuestionSetupReport({21, QuestionSetup::kSeveralQuestions, 3})), 9);
    // One reply plus 6 pods × 2 copies × 5 readings per batch = 61.
    ASSERT_TRUE(waitUntil([&] { return recorder.readings.size() == 1 + 6 * 2 * 5; }));
    // Pod 3's first batch comes right after the reply: the key's three answers, then two questions
    // with empty letters.
    EXPECT_EQ(recorder.readings.mid(1, 5), (QStringList{u"3 1:A"_s, u"3 2:BC"_s, u"3 3:D"_s, u"3 4:"_s, u"3 5:"_s}));

    const int changesBefore = recorder.stateChanges;
    simulator.reset();
    ASSERT_TRUE(waitUntil([&] { return !device->IsActive(); }));
    // Losing the simulator must be reported as a state change, not only seen through IsActive.
    EXPECT_GT(recorder.stateChanges, changesBefore);
}

TEST(PodSimulator, TheCommandServesAnOlderReceiver)
{
    const QString name = serverName("command");
    QProcess simulator;
    simulator.start(QStringLiteral(LECTERN_SIM_PROGRAM),
                    {u"pods"_s, u"--name"_s, name, u"--pods"_s, u"3"_s, u"--pace"_s, u"0"_s, u"--answers"_s,
                     u"fixed:ba"_s, u"--model"_s, u"older"_s});
    ASSERT_TRUE(simulator.waitForStarted());

    const auto device = socketReceiver(name);
    DeviceRecorder recorder(*device);
    ASSERT_TRUE(waitUntil([&] { return device->IsActive(); })) << simulator.readAllStandardError().toStdString();
    EXPECT_FALSE(device->SupportsCompoundChannel());

    ASSERT_EQ(device->Write(BuildQuestionSetupReport({1, QuestionSetup::kSeveralLetters, 0})), 9);
    ASSERT_TRUE(waitUntil([&] { return recorder.readings.size() == 4; }));
    // The lower-case fixed answer comes back as upper-case letters in alphabetical order, from
    // pods 1 to 3.
    EXPECT_EQ(recorder.readings.mid(1), (QStringList{u"1 1:AB"_s, u"2 1:AB"_s, u"3 1:AB"_s}));

    simulator.terminate();
    ASSERT_TRUE(simulator.waitForFinished());
    // The simulator has to handle termination and exit normally with code 0.
    EXPECT_EQ(simulator.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(simulator.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return !device->IsActive(); }));
}

TEST(PodSimulator, TheCommandListsItsOptionsAndRefusesBadOnes)
{
    QProcess help;
    help.start(QStringLiteral(LECTERN_SIM_PROGRAM), {u"pods"_s, u"--help"_s});
    ASSERT_TRUE(help.waitForFinished());
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    // Each option the help text must mention.
    for (const char *option : {"--name", "--pods", "--pace", "--answers", "--retries", "--duplicates", "--model"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(option))) << option;

    QProcess bad;
    bad.start(QStringLiteral(LECTERN_SIM_PROGRAM), {u"pods"_s, u"--answers"_s, u"sometimes"_s});
    ASSERT_TRUE(bad.waitForFinished());
    // A bad option value exits with code 2 and names the option on standard error.
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--answers takes"));
}

} // namespace
