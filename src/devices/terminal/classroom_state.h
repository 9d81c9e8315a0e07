#pragma once

#include <QString>

class TQ8C_Class;
class TQ8CMsg;
class TQ8CStudentInfo;
class TQ8ExamActivity;
class TQ8ExamSheet;

// What the terminal service knows of the lesson under way: whom it speaks for, the class
// and the sheet, and the state it tells the terminals. Class, sheet and activity may be
// missing (the service opened without a sheet).
struct ClassroomState
{
    QString classId;                   // decimal
    QString teacherId;                 // decimal
    TQ8C_Class *schoolClass = nullptr; // requests bind terminals to its students
    const TQ8ExamSheet *sheet = nullptr;
    const TQ8ExamActivity *activity = nullptr;
    const TQ8CMsg &state; // what the terminals were told last
    QString runMode;    // of the last "start"
    int answerMode = 0; // 1 while an activity or a roll call runs

    // The student a message comes from, by student number, else by user name ("zs" and
    // "dg" before the number are dropped). The sender's class must be this one, or "any"
    // where that is allowed.
    TQ8CStudentInfo *FindStudent(const QString &msgfrom, bool allowAnyClass) const;
    QString TeacherAddress() const;
    QString StudentAddress(const QString &student) const;
};
