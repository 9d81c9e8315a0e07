#pragma once

class TQ8CMsg;
class TQ8ExamActivity;
class TQ8ExamQuestion;
class TQ8ExamSheet;

// The fields of terminal messages that describe the sheet, its questions and the activity,
// filled alike in the state the service broadcasts and in its replies. Sheet and activity
// may be missing; a tag already present in custom_param3 is never added a second time.
class SheetFields
{
public:
    static constexpr int kDefaultTimeLimitSeconds = 20;

    SheetFields(const TQ8ExamSheet *sheet, const TQ8ExamActivity *activity) : m_sheet(sheet), m_activity(activity) {}

    // Question count, pages, file server and the lock; without a sheet only the lock, open.
    void FillSheet(TQ8CMsg &msg) const;
    void AddShowSlidesTag(TQ8CMsg &msg) const;
    // For the sheet's current question the sheet's type override wins over its own type.
    void FillQuestion(const TQ8ExamQuestion &question, TQ8CMsg &msg) const;
    // FillQuestion of the current question, if any.
    void FillCurrentQuestion(TQ8CMsg &msg) const;
    const TQ8ExamQuestion *CurrentQuestion() const;

private:
    const TQ8ExamSheet *m_sheet;
    const TQ8ExamActivity *m_activity;
};
