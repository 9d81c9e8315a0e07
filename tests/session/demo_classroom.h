#pragma once

#include "model/course_plan.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/student_info.h"
#include "userdata/demo_user_data.h"
#include "userdata/q8_user.h"

#include <QStringList>

// The demo class of 40 in the middle of the demo sheet's first question (single choice,
// key C): most answered right, some wrong, three late, three absent, two present without
// an answer and one who pressed without choosing ("-").
class DemoClassroom
{
public:
    DemoClassroom()
    {
        DemoUserData::Fill(m_user);
        for (TQ8CStudentInfo &student : students()) {
            const int seat = student.SeatNo;
            student.Responded = !absentSeats().contains(seat);
            student.Status = student.Responded ? 1 : 0;
            if (!student.Responded || seat == 12 || seat == 27)
                continue;
            student.Answer = seat == 38 ? QStringLiteral("-") : answerOf(seat);
            student.Status = lateSeats().contains(seat) ? 3 : 2;
        }
    }

    TQ8C_Class &schoolClass() const { return m_user.CoursePlans().Items(0)->TeachClass(); }
    TQ8CStudentInfoList &students() const { return schoolClass().Students; }
    TQ8ExamSheet &sheet() const { return *m_user.Sheets().Items(0); }
    TQ8ExamQuestion &question() const { return *sheet().Questions.Items(0); }

    static QList<int> absentSeats() { return {7, 19, 33}; }
    static QList<int> lateSeats() { return {5, 14, 30}; }

private:
    static QString answerOf(int seat)
    {
        static const QStringList pattern = {QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("A"),
                                            QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("D")};
        return pattern.at(seat % pattern.size());
    }

    TQ8User m_user;
};
