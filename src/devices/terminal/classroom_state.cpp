/*
 * Resolves terminal addresses against the lesson's class. FindStudent parses the sender address
 * and requires its class to match. It then strips a "zs" or "dg" prefix and looks the rest up
 * first as a student number, then as a user name. The other two methods format the teacher's
 * address and a student's address in this class.
 */
#include "devices/terminal/classroom_state.h"

#include "devices/message/terminal_message.h"
#include "model/exam_class.h"
#include "model/student_info.h"

using namespace Qt::Literals::StringLiterals;

TQ8CStudentInfo *ClassroomState::FindStudent(const QString &msgfrom, bool allowAnyClass) const
{
    if (!schoolClass)
        return nullptr;
    const TerminalAddress from = TQ8CMsg::ParseAddress(msgfrom);
    if (from.classId != classId && !(allowAnyClass && from.classId == u"any"_s))
        return nullptr;
    QString id = from.studentId;
    // For example, "zs1024" and "1024" both look up 1024.
    if (id.startsWith(u"zs"_s) || id.startsWith(u"dg"_s))
        id.remove(0, 2);
    // An empty id would match the first student without a user name.
    if (id.isEmpty())
        return nullptr;
    if (TQ8CStudentInfo *student = schoolClass->Students.FindByStudentNo(id))
        return student;
    return schoolClass->Students.FindByUserName(id);
}

QString ClassroomState::TeacherAddress() const
{
    return TQ8CMsg::FormatAddress(classId, teacherId, {});
}

QString ClassroomState::StudentAddress(const QString &student) const
{
    return TQ8CMsg::FormatAddress(classId, {}, student);
}
