#pragma once

#include "model/answer_detail_rec.h"

class SessionController;
class TQ8C_Class;
class TQ8CStudentInfoList;
class TQ8ExamActivity;
class TQ8ExamSheet;

// What the report of a running session opens with: the session's live records, which the
// report reads and never changes, and the question on the screen as the report's first
// page shows it, with and without its key.
struct SessionReport
{
    static SessionReport of(SessionController &session);

    const TQ8CStudentInfoList *students = nullptr;
    const TQ8C_Class *schoolClass = nullptr;
    const TQ8ExamActivity *activity = nullptr;
    const TQ8ExamSheet *sheet = nullptr;
    TAnswerDetailRec withKey;
    TAnswerDetailRec withoutKey;
    bool showKey = false; // the answer is on the class screen
};

// Shows the report of the session's activity over the session window, modally; the
// session window calls it and the program provides it.
class SessionReportViewer
{
public:
    virtual ~SessionReportViewer() = default;
    // Returns when the teacher closed the report.
    virtual void show(const SessionReport &report) = 0;
};
