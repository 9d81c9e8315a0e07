#pragma once

#include "model/exam_activity.h"
#include "model/exam_class.h"
#include "model/exam_sheet.h"

#include <memory>

struct OleDate;
class TOracleSession;
struct SignedInTeacher;

// A class and a sheet that a session owns rather than the teacher's record: read from the
// school database for an online session (the class with its roster and groups, the sheet
// with its questions and, when the session continues a stored activity, that activity with
// its answers), or made for a roll call of a class on its own. The session adds a new
// activity to this sheet, so these records live as long as the session.
struct SessionRecords
{
    explicit SessionRecords(const SignedInTeacher &teacher) : sheet(&teacher) {}

    // activityId 0: no stored activity. Throws LecternError when the class, the sheet or the
    // activity is not there for the signed-in teacher (or the activity is of another class
    // or sheet), and for database errors.
    static std::unique_ptr<SessionRecords> fromDatabase(TOracleSession &session, const SignedInTeacher &teacher,
                                                        int classId, int sheetId, int activityId = 0);
    // An empty "点名" sheet and a copy of the class with the teacher entry first.
    static std::unique_ptr<SessionRecords> forRollCall(const SignedInTeacher &teacher, const TQ8C_Class &source,
                                                       OleDate now);
    // The class with its roster; throws LecternError when it is not there for the teacher.
    static void loadClass(TOracleSession &session, int classId, TQ8C_Class &schoolClass);

    TQ8C_Class schoolClass;
    TQ8ExamSheet sheet;
    TQ8ExamActivity *storedActivity = nullptr; // one of the sheet's activities
};
