#pragma once

#include "core/clock.h"
#include "core/local_settings.h"
#include "devices/usb/usb_device.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/question_type.h"
#include "model/student_info.h"
#include "platform/hid/fake_hid_backend.h"
#include "session/results_store.h"
#include "session/session_controller.h"
#include "support/receiver_info.h"
#include "support/scripted_dialogs.h"
#include "support/test_helpers.h"
#include "support/test_log.h"

#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// A clock the test moves on by hand.
class ManualClock final : public Clock
{
public:
    QDateTime now() const override { return m_now; }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
};

// Counts the saves; a failure text makes the next saves throw it.
class RecordingResults final : public ResultsStore
{
public:
    void Save(TQ8ExamActivity &) override
    {
        ++saves;
        if (!failure.isEmpty())
            throw LecternError(failure);
    }
    int saves = 0;
    QString failure;
};

// The questions of the sheet the session tests run: their type and key.
struct SheetQuestion
{
    quint8 type;
    QString key;
    double score = 5;
    int timeLimit = 10;
};

// A session over a class of pod students, the receiver in memory (its reports sent by the
// test) and no terminal service; settings in a file of the test's own.
class SessionTest : public ::testing::Test
{
protected:
    static inline const QString kReceiverPath = QStringLiteral("/dev/hidraw7");
    static constexpr int kFirstStudentId = 500;

    SessionTest();

    // A sheet of these questions (ids 101, 102, ...) and a class of students on pods 1..pods.
    void makeLesson(const QList<SheetQuestion> &questions, int pods = 5);
    // A session of the lesson; makeLesson first.
    SessionController &open(RunKind kind = RunKind::Interactive, TQ8ExamActivity *continued = nullptr,
                            bool readOnly = false);
    // A key press of the pod as the receiver reports it, processed at once.
    void press(int pod, const QString &letters, int question = 0, int retries = 0);
    // A reading as the terminal service reports it, processed at once.
    void terminal(const QString &podText, const QString &data);
    // Moves the clock on and lets the session count.
    void pass(int seconds);
    TQ8CStudentInfo &student(int pod) const;
    // The stored answer of the student on the pod to the question, or nullptr.
    const TQ8ExamAnswer *answerOf(int pod, int questionId) const;

    TestLog m_log;
    QTemporaryDir m_folder;
    LocalSettings m_settings;
    ManualClock m_clock;
    ScriptedDialogs m_dialogs;
    ActivityRunningFlag m_running;
    RecordingResults m_results;
    ActivityUploads *m_uploads = nullptr; // the synchronisation of the sessions opened next
    PodPairing *m_pairing = nullptr;      // the pairing settings of the sessions opened next
    FakeHidBackend *m_fake = nullptr;
    std::unique_ptr<TQ8UsbDev> m_receiver;
    TQ8ExamSheet m_sheet;
    TQ8C_Class m_class;
    std::unique_ptr<SessionController> m_session;
    SessionController *m_controller = nullptr; // m_session's, also once a window took it over
};
