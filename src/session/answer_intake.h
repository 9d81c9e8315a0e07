#pragma once

#include "session/answer_rules.h"
#include "session/shown_answers.h"

#include <QHash>
#include <QString>

class SessionController;
class TQ8CStudentInfo;
class TQ8ExamQuestion;
struct TQ8ReadData;

// Where the teacher's remote keys go: the session's own actions, not system key events.
class RemoteKeyTarget
{
public:
    virtual ~RemoteKeyTarget() = default;
    virtual void OnRemoteKey(RemoteKey key) = 0;
};

// Takes each reading of a pod or a terminal: decides by the session's state whether it
// counts, records and judges accepted answers against the student and the question, steps
// pods through the sheet when every question is open, hands the teacher's remote keys on and
// recognises the receiver's status replies. A reading for nobody in the class, or for a
// question that is not running, is logged and dropped, never recorded against anyone else.
class AnswerIntake
{
public:
    static constexpr qsizetype kMaxLoggedChars = 256;
    static inline const QString kDuplicateReceiverText =
        QStringLiteral("检测到附近有一个相同班级的主接收设备，系统可能无法正常运行。");

    AnswerIntake(SessionController &session, RemoteKeyTarget &keys) : m_session(session), m_keys(keys) { }

    // The intake of the session's current view.
    void Process(const TQ8ReadData &reading);
    // One question on screen (or roll call).
    void ProcessReading(const TQ8ReadData &reading);
    // Every question (or a screen of them) open at once.
    void ProcessReadingBatch(const TQ8ReadData &reading);
    // A new question is shown: presses and answer seconds start again.
    void ResetQuestion();

    QString DuplicateReceiverWarning() const { return m_duplicateWarning; }
    int Presses(int studentId) const { return m_presses.value(studentId); }
    // Seconds into the question of the student's first answer to it.
    int AnswerSeconds(int studentId) const { return m_answerSeconds.value(studentId); }
    // The seconds of every answer recorded in this session, by question and student.
    const AnswerSecondsLog &SecondsLog() const { return m_secondsLog; }

private:
    // The student a reading names: by pod number, or by Id for terminals without a pod.
    TQ8CStudentInfo *studentOf(const QString &podText, int &pod) const;
    void notAStudent(const TQ8ReadData &reading, int pod);
    void remoteKey(const TQ8ReadData &reading, bool batch);
    void receiverStatus(const QString &data);
    // A press or a terminal's sign of life during roll call.
    void takeRollCallReading(const TQ8ReadData &reading, const QString &data, TQ8CStudentInfo &student);
    void record(const TQ8ReadData &reading, const TQ8CStudentInfo &student, const TQ8ExamQuestion &question,
                int seconds);
    void stepProgress(TQ8CStudentInfo &student, int step) const;
    // The student's cell shows something new: the session tells its window after the batch.
    void redraw();

    SessionController &m_session;
    RemoteKeyTarget &m_keys;
    QHash<int, int> m_presses;       // by student id, of the current question (batch: of the run)
    QHash<int, int> m_answerSeconds; // by student id, of the current question
    AnswerSecondsLog m_secondsLog;
    QString m_duplicateWarning;
    bool m_duplicateShown = false;
};
