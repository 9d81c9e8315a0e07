/*
 * Turns a loaded teacher record into one JSON object. Each sheet holds its questions and its
 * activities, and each activity holds its answers. The course plans and media files follow, and a
 * teacher block and the pendingUpload flag sit at the top. The helpers each turn one record into a
 * flat object.
 */
#include "user_data_json.h"

#include "core/ole_date.h"
#include "model/course_plan.h"
#include "model/exam_activity.h"
#include "model/exam_answer.h"
#include "model/exam_answer_list.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/media_file.h"
#include "model/student_info.h"
#include "userdata/q8_user.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace UserDataJson {

namespace {

QString dateText(const OleDate &date)
{
    // Converts the OLE date to a QDateTime and prints it in ISO 8601 form.
    return date.toDateTime().toString(Qt::ISODate);
}

// Only non-empty candidates are kept, in order A to F. If C is empty but D is not, D becomes the
// third entry, so a position in the array is not always its letter.
QJsonObject question(const TQ8ExamQuestion &q)
{
    QJsonArray options;
    for (const QString *option : {&q.CandidateA, &q.CandidateB, &q.CandidateC, &q.CandidateD, &q.CandidateE,
                                  &q.CandidateF})
        if (!option->isEmpty())
            options.append(*option);
    return {{u"id"_s, q.Id},          {u"qno"_s, q.Qno},          {u"type"_s, q.QuestionType},
            {u"title"_s, q.Title},    {u"options"_s, options},    {u"answer"_s, q.Answer},
            {u"score"_s, q.Score},    {u"parentId"_s, q.PID},     {u"mediaFile"_s, q.MediaFile},
            {u"dataLevel"_s, q.DataLevel}};
}

// The answers are read by index from 0 to Count() - 1, dereferencing Items(i). "ended" is true
// only when ExamStatus is exactly 1.
QJsonObject activity(const TQ8ExamActivity &a)
{
    QJsonArray answers;
    const TQ8ExamAnswerList &list = a.Answers();
    for (int i = 0; i < list.Count(); ++i) {
        const TQ8ExamAnswer &answer = *list.Items(i);
        answers.append(QJsonObject{{u"questionId"_s, answer.QuestionId}, {u"studentId"_s, answer.StudentId},
                                   {u"answer"_s, answer.Answer},         {u"isRight"_s, answer.IsRight},
                                   {u"score"_s, answer.Score},           {u"dataLevel"_s, answer.DataLevel}});
    }
    return {{u"id"_s, a.Id},
            {u"caption"_s, a.Caption},
            {u"typeName"_s, a.TypeName},
            {u"classId"_s, a.ClassID},
            {u"created"_s, dateText(a.CreateDate)},
            {u"ended"_s, a.ExamStatus == 1},
            {u"dataLevel"_s, a.DataLevel},
            {u"answers"_s, answers}};
}

// Each student gives only its identifying and seating fields.
QJsonObject schoolClass(const TQ8C_Class &c)
{
    QJsonArray students;
    for (int i = 0; i < c.Students.Count(); ++i) {
        const TQ8CStudentInfo &s = *c.Students.Items(i);
        students.append(QJsonObject{{u"id"_s, s.Id},
                                    {u"name"_s, s.Name},
                                    {u"studentNo"_s, s.StudentNo},
                                    {u"podNo"_s, s.PodNo},
                                    {u"seatNo"_s, s.SeatNo}});
    }
    return {{u"id"_s, c.Id}, {u"name"_s, c.ClassName}, {u"school"_s, c.SchoolName}, {u"students"_s, students}};
}

} // namespace

// The sheets are the only part walked with range-for. The activities, plans and media files are
// read by index through Count() and Items().
QJsonObject fromUser(const TQ8User &user)
{
    QJsonArray sheets;
    for (const TQ8ExamSheet &sheet : user.Sheets()) {
        QJsonArray questions;
        for (const TQ8ExamQuestion &q : sheet.Questions)
            questions.append(question(q));
        QJsonArray activities;
        for (int i = 0; i < sheet.Activities.Count(); ++i)
            activities.append(activity(*sheet.Activities.Items(i)));
        sheets.append(QJsonObject{{u"id"_s, sheet.Id},
                                  {u"title"_s, sheet.Title},
                                  {u"course"_s, sheet.CourseName},
                                  {u"dataLevel"_s, sheet.DataLevel},
                                  {u"questions"_s, questions},
                                  {u"activities"_s, activities}});
    }
    // Each plan embeds its teaching class in full, students included, so a class taught under two
    // plans is written twice.
    QJsonArray plans;
    for (int i = 0; i < user.CoursePlans().Count(); ++i) {
        const TQ8CoursePlan &plan = *user.CoursePlans().Items(i);
        plans.append(QJsonObject{{u"id"_s, plan.Id},
                                 {u"className"_s, plan.ClassName},
                                 {u"course"_s, plan.CourseName},
                                 {u"textBook"_s, plan.TextBook},
                                 {u"class"_s, schoolClass(plan.TeachClass())}});
    }
    QJsonArray media;
    for (int i = 0; i < user.MediaFiles().Count(); ++i) {
        const TQ8MediaFile &file = *user.MediaFiles().Items(i);
        media.append(QJsonObject{{u"fileName"_s, file.FileName},
                                 {u"sheetId"_s, file.SheetId},
                                 {u"size"_s, file.PkgFileSize}});
    }
    // The teacher's ids and names come first, so the output can be checked against the --user
    // given to the tool.
    const QJsonObject teacher{{u"id"_s, user.Id},         {u"userName"_s, user.UserName},
                              {u"realName"_s, user.RealName}, {u"orgId"_s, user.OrgId},
                              {u"companyId"_s, user.CompanyId}, {u"department"_s, user.DepName}};
    return {{u"teacher"_s, teacher},
            {u"pendingUpload"_s, user.HasPendingUpload()},
            {u"sheets"_s, sheets},
            {u"coursePlans"_s, plans},
            {u"mediaFiles"_s, media}};
}

} // namespace UserDataJson
