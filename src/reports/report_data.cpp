/*
 * Copies a report's inputs out of the model records into plain structures and answers lookups on
 * them. capture first checks the four required records. It then copies the students, the
 * answerable questions, the live answers of this activity and, when a class is given, its live
 * grouping schemes, and ends by building the answer index. answer() depends on that index, so it
 * must be rebuilt when answers gains or loses entries; markAnswersMatchingTheKey only flips flags
 * and leaves it valid.
 */
#include "reports/report_data.h"

#include "core/lectern_error.h"
#include "model/data_level.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/stu_grp_rel.h"
#include "model/student_info.h"

using namespace Qt::Literals::StringLiterals;

namespace {

bool liveLevel(quint8 level)
{
    // Both deleted states count as gone; every other level is kept.
    return level != DataLevel::Deleted && level != DataLevel::NewDeleted;
}

ReportGrouping captureGrouping(const TQ8StuGroup &root)
{
    ReportGrouping grouping{root.FullName(), root.TypeName, root.Caption, false, {}};
    const TQ8StuGroupList *children = root.ChildGroups();
    if (!children)
        return grouping;
    for (const TQ8StuGroup &child : *children) {
        // A deleted child is skipped and does not set hasChildren, so a root whose children are
        // all deleted reports none.
        if (child.IsDeleted())
            continue;
        grouping.hasChildren = true;
        ReportGroup group{child.Caption, {}};
        for (const TQ8StuGrpRel &relation : child.GroupStuRels)
            if (liveLevel(relation.DataLevel))
                group.memberIds.append(relation.Stuid);
        grouping.groups.append(group);
    }
    return grouping;
}

} // namespace

ReportData ReportData::capture(const ReportRecords &records)
{
    if (!records.students)
        throw LecternError(u"Students not assigned"_s);
    if (!records.sheet)
        throw LecternError(u"ExamSheet not assigned"_s);
    if (!records.answers)
        throw LecternError(u"Q8ExamAnswers not assigned"_s);
    if (!records.activity)
        throw LecternError(u"Q8ExamAct not assigned"_s);

    ReportData data;
    data.activityId = records.activity->Id;
    data.activityCaption = records.activity->Caption;
    data.defaultQuestionScore = records.sheet->QuesScore;
    for (const TQ8CStudentInfo &student : *records.students)
        data.students.append({student.Id, student.Name, student.PodNo, student.StudentNo});
    for (const TQ8ExamQuestion &question : records.sheet->Questions) {
        if (question.IsMain)
            continue;
        data.questions.append({question.Id, question.Qno, question.QuestionType, question.Answer, question.Score,
                               !question.CandidateE.isEmpty(), !question.CandidateF.isEmpty()});
    }
    // A stored activity's answers name it; answers of a run not stored yet name no activity.
    for (const TQ8ExamAnswer &answer : *records.answers) {
        // An answer is kept when either side has no positive id. With activityId 0 every answer is
        // kept, and an answer with ActiveTestId 0 is kept for any activity.
        const bool ofActivity =
            data.activityId <= 0 || answer.ActiveTestId <= 0 || answer.ActiveTestId == data.activityId;
        if (ofActivity && liveLevel(answer.DataLevel))
            data.answers.append({answer.QuestionId, answer.StudentId, answer.Answer, answer.IsRight, answer.Score});
    }
    if (records.schoolClass) {
        data.hasClass = true;
        for (const TQ8StuGroup &root : records.schoolClass->StuGroups())
            if (!root.IsDeleted())
                data.groupings.append(captureGrouping(root));
    }
    data.indexAnswers();
    return data;
}

void ReportData::indexAnswers()
{
    m_answerIndex.clear();
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const QPair<int, int> key{answers[i].questionId, answers[i].studentId};
        // Only the first position per question and student is stored, so a later duplicate stays
        // in answers but is never returned by answer().
        if (!m_answerIndex.contains(key))
            m_answerIndex.insert(key, i);
    }
}

const ReportAnswer *ReportData::answer(int questionId, int studentId) const
{
    const auto it = m_answerIndex.constFind({questionId, studentId});
    // The pointer points into answers, so any change to that list may leave it dangling.
    return it == m_answerIndex.cend() ? nullptr : &answers[*it];
}

void ReportData::markAnswersMatchingTheKey()
{
    QHash<int, QString> keys;
    // When a question id repeats, the last question's key wins, since insert replaces the value.
    for (const ReportQuestion &question : questions)
        keys.insert(question.id, question.trimmedKey());
    for (ReportAnswer &answer : answers) {
        const QString key = keys.value(answer.questionId);
        // An empty key matches nothing: an open question's empty answer is not right.
        if (!answer.isRight && !key.isEmpty() && answer.text.trimmed() == key)
            answer.isRight = true;
    }
}

double ReportData::totalScore(const QList<const ReportQuestion *> &questions, double defaultScore)
{
    double total = 0;
    for (const ReportQuestion *question : questions)
        total += question->score > 0 ? question->score : defaultScore;
    return total;
}
