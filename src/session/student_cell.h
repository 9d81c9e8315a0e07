#pragma once

#include <QString>

class TQ8CStudentInfo;
class TQ8ExamAnswerList;
class TQ8ExamQuestion;

// What one student's cell of the answer grid shows: who (name or seat number), what (the
// shown answer, or progress as "%d/%d"), and a tone the grid paints it in.
namespace StudentCell {

enum class Tone {
    Absent,        // no sign of life
    Present,       // there, nothing answered yet
    Answered,      // answered (in roll call: pressed a key)
    Late,          // answered after the time limit
    Right,         // results shown: the key
    Wrong,         // results shown: anything else, "未答" included
    KeypadPassed,  // roll call: every key seen, few radio retries
    KeypadTooSlow, // roll call: every key seen, too many radio retries
};

enum class View { Question, TestOverview, RollCall };

struct Context
{
    View view = View::Question;
    bool showRealName = true;
    // Right/wrong colouring: the answer is shown, AutoShowAnswerRes is on and the question
    // is a choice question (see showsResults).
    bool showResults = false;
    const TQ8ExamQuestion *question = nullptr;
    // The test overview counts each student's stored answers.
    const TQ8ExamAnswerList *answers = nullptr;
    int questionCount = 0;

    bool operator==(const Context &) const = default;
};

struct Content
{
    QString title;
    QString text;
    Tone tone = Tone::Absent;
    bool late = false; // answered after the time limit, also marked when results are shown

    bool operator==(const Content &) const = default;
};

// Keys a keypad test looks for (A to H): a roll-call cell shows how many were seen.
inline constexpr int kKeypadKeys = 8;

bool showsResults(bool answerShown, bool autoShowAnswerRes, const TQ8ExamQuestion *question);
Content of(const TQ8CStudentInfo &student, const Context &context);
// The labels beside each row of cells: "姓名" or "座号", then "题号" (test overview),
// "内容" (roll call) or "答案".
QString titleHeader(bool showRealName);
QString textHeader(View view);

} // namespace StudentCell
