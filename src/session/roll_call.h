#pragma once

#include "core/ole_date.h"

#include <QHash>
#include <QString>

#include <optional>

class TQ8C_Class;
class TQ8CStudentInfo;
class TQ8CStudentInfoList;
class TQ8ExamActivity;
class TQ8ExamSheet;

// The bookkeeping of a roll call: every press or terminal logon marks a student present,
// and presses from the receiver test the pod's keypad (keys seen, radio retries, grade).
// A stand-alone roll call adds the teacher's own remote as an extra first entry (pod 0).
// Lives as long as the session window; the window shows and logs what it reports.
class RollCall
{
public:
    static inline const QString kTitle = QStringLiteral("点名");
    static inline const QString kEnterLog = QStringLiteral("进入点名界面");
    static inline const QString kDebugOnText = QStringLiteral("已启用接收调试");
    static inline const QString kDebugOffText = QStringLiteral("已禁用接收调试");
    // In receiver debugging each student's first press within this window is timed.
    static constexpr qint64 kPressWindowMs = 20000;
    static constexpr int kTeacherPodNo = 0;

    // Applied to every reading of a roll call before the student is looked up: "H" (the
    // pod's return key) reads "Re", an empty press (OK) "Ok".
    static QString normalizeData(const QString &data);
    // The entry a reading of the pod number belongs to: the teacher entry for pod 0, else
    // the student paired to that pod; nullptr for none.
    static TQ8CStudentInfo *studentForPod(const TQ8CStudentInfoList &students, int podNo);
    static TQ8CStudentInfo *teacherEntry(const TQ8CStudentInfoList &students);

    // Starts a roll call: students already present stay present (Status 1), everyone
    // else is absent; keypad tests, presses, answers and press times start over.
    void enter(TQ8CStudentInfoList &students);
    // A reading accepted during roll call. fromReceiver: a radio pod, whose retryCount (the
    // receiver's retry byte) and keys feed the keypad test; terminals only mark presence.
    void recordPress(TQ8CStudentInfo &student, const QString &data, int retryCount, qint64 nowMs, bool fromReceiver);
    // A terminal logged on: present without a key press.
    void recordLogon(TQ8CStudentInfo &student);

    // Receiver debugging: a press shows its data and retry byte and is timed instead of
    // tested. Answers the text that tells the teacher the new state.
    QString toggleDebug();
    bool debugEnabled() const { return m_debug; }
    // Milliseconds from the start of the timing window to the student's timed press.
    std::optional<qint64> pressOffsetMs(const TQ8CStudentInfo &student) const;

    // Present students and class size, the teacher entry not counted.
    static int presentCount(const TQ8CStudentInfoList &students);
    // "连线人数: %d/%d人": students with a sign of life.
    static QString statusLine(const TQ8CStudentInfoList &students);
    // What leaving the roll call logs: with a teacher entry the keypad test results too.
    static QString leaveLog(const TQ8CStudentInfoList &students);
    static QString pairAgainQuestion(const TQ8CStudentInfo &student);

    // A roll call without an activity: the session's sheet becomes an empty "点名" sheet,
    // its activity and answers are emptied and its class becomes a copy of source with the
    // teacher entry first (source's own, or a new one made at now). Answers the title label.
    static QString prepareStandalone(TQ8C_Class &sessionClass, const TQ8C_Class &source, TQ8ExamSheet &sheet,
                                     TQ8ExamActivity &activity, OleDate now);

private:
    struct TimedPress
    {
        qint64 windowStartMs;
        qint64 offsetMs;
    };
    void timePress(const TQ8CStudentInfo &student, qint64 nowMs);

    bool m_debug = false;
    std::optional<qint64> m_windowStartMs;
    QHash<const TQ8CStudentInfo *, TimedPress> m_timedPresses;
};
