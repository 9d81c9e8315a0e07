#pragma once

#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"

#include <memory>

class TOracleSession;
struct SignedInTeacher;

// The class and the sheet of an online session, read from the school database: the class
// with its roster and groups, the sheet with its questions and, when the session continues
// a stored activity, that activity with its answers. A new activity is added to this sheet by
// the session, so these records live as long as the session.
struct DatabaseSessionRecords
{
    explicit DatabaseSessionRecords(const SignedInTeacher &teacher) : sheet(&teacher) {}

    // activityId 0: no stored activity. Throws LecternError when the class, the sheet or the
    // activity is not there for the signed-in teacher (or the activity is of another class
    // or sheet), and for database errors.
    static std::unique_ptr<DatabaseSessionRecords> load(TOracleSession &session, const SignedInTeacher &teacher,
                                                        int classId, int sheetId, int activityId = 0);

    TQ8C_Class schoolClass;
    TQ8ExamSheet sheet;
    TQ8ExamActivity *storedActivity = nullptr; // one of the sheet's activities
};
