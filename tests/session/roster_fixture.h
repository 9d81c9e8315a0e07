/*
 * Test helpers that build a student roster from a list of shown answers, set a question's id,
 * number, type and key, and store answers in an answer list. storeAnswers pairs answers[i] with
 * roster item i. It therefore expects a roster filled first with at least as many students as
 * answers, which fillRoster gives.
 */
#pragma once

#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_question.h"
#include "model/student_info.h"
#include "model/student_info_list.h"

#include <QStringList>

// A roster whose i-th student (seat and pod i + 1, Id 1000 + i + 1, name "学生<seat>")
// shows answers[i].
inline void fillRoster(TQ8CStudentInfoList &roster, const QStringList &answers)
{
    for (qsizetype i = 0; i < answers.size(); ++i) {
        TQ8CStudentInfo *student = roster.Add();
        student->SeatNo = int(i) + 1;
        student->PodNo = student->SeatNo;
        student->Id = 1000 + student->SeatNo;
        student->Name = QStringLiteral("学生%1").arg(student->SeatNo);
        student->Answer = answers.at(i);
        // Only an empty text leaves the student unresponded; "-" or a text with blanks still
        // counts as a response.
        student->Responded = !answers.at(i).isEmpty();
    }
}

inline void setQuestion(TQ8ExamQuestion &question, quint8 type, const QString &key, int id = 7, int qno = 1)
{
    question.Id = id;
    question.Qno = qno;
    question.QuestionType = type;
    question.Answer = key;
}

// Stores answers[i] (unless empty) as the answer of the roster's i-th student.
inline void storeAnswers(TQ8ExamAnswerList &list, int activityId, const TQ8ExamQuestion &question,
                         const TQ8CStudentInfoList &roster, const QStringList &answers)
{
    for (qsizetype i = 0; i < answers.size(); ++i) {
        if (answers.at(i).isEmpty())
            continue;
        // Keyed by activity, question Id and the roster student's Id, so storing twice for one
        // student overwrites the earlier text.
        TQ8ExamAnswer *answer = list.FindOrAdd(activityId, question.Id, roster.Items(int(i))->Id);
        answer->Answer = answers.at(i);
    }
}
