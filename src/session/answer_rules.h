#pragma once

#include "session/session_state.h"

#include <QString>

#include <optional>

// The rules that decide what a reading is and whether it counts, apart from any device,
// window or record, so that each is checked on its own.

// A reading's data with its tags taken off. "[qid=…]" and then "[qno=…]" are cut off the
// front up to their closing bracket; "[comment]" anywhere marks a comment.
struct ReadingTags
{
    QString data;
    std::optional<QString> qid;
    std::optional<QString> qno;
    bool comment = false;

    static ReadingTags parse(const QString &text);
};

// What the acceptance of one reading depends on.
struct AcceptanceState
{
    bool readOnly = false;
    bool finished = false; // the activity's ExamStatus is 1
    RunState runState = RunState::Stopped;
    int elapsed = 0;
    int limit = SessionLimits::kNoLimit;
    int timeoutAction = 0;
    bool answerShown = false;
    bool contentOnly = false;
    bool windowActive = true;
    bool commentMode = false;
    // The question being answered: none, or its Id and Qno.
    bool hasQuestion = false;
    int questionId = 0;
    int questionQno = 0;
    int questionCount = 0;
};

// Whether a reading with these tags is refused while one question is shown.
bool RefusedSingle(const AcceptanceState &state, const ReadingTags &tags);
// Whether a reading is refused while every question (or a screen of them) is open; the
// question number is checked against the student's progress by the intake.
bool RefusedBatch(const AcceptanceState &state, const QString &data);

// The receiver reports a press on a numbered question as "<number>:<letters>": the number
// becomes the reading's question number.
void TakeReceiverQuestionNumber(ReadingTags &tags);

// A right answer equals the key, blanks at both ends aside: letters, case and order count.
bool IsRightAnswer(const QString &answer, const QString &key);
// The score of a right answer: the question's own, or the sheet's when the question has none.
double ScoreOfRightAnswer(double questionScore, double sheetScore);

// The keys of the teacher's remote (pod 0 on the receiver).
enum class RemoteKey { Up, Previous, Down, Next, Menu, LockPods, Enter, Stop };
std::optional<RemoteKey> RemoteKeyOf(const QString &data);

// The receiver's status replies: no pod, five bytes or more starting 0xB1 0xB2.
enum class ReceiverStatus { None, DuplicateReceiver, DuplicateCleared };
ReceiverStatus ReceiverStatusOf(const QString &data);
