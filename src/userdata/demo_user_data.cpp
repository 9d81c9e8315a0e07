/*
 * Builds the demo teacher's record in memory. Fill sets the teacher, adds one course plan whose
 * class fillClass fills with 40 students, and adds one sheet that fillSheet fills through
 * addQuestion. The class and sheet Ids come from kClassId and kSheetId. Student names come from
 * studentName, a pure function of class and seat.
 */
#include "userdata/demo_user_data.h"

#include "model/course_plan.h"
#include "model/data_level.h"
#include "model/exam_class.h"
#include "model/exam_question.h"
#include "model/exam_sheet.h"
#include "model/exam_sheet_list.h"
#include "model/question_type.h"
#include "model/student_info.h"
#include "userdata/q8_user.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo school's way of naming its students, so that offline and online agree.
QString studentName(int classId, int seat)
{
    static const QStringList surnames = {u"王"_s, u"李"_s, u"张"_s, u"刘"_s, u"陈"_s,
                                         u"杨"_s, u"赵"_s, u"黄"_s, u"周"_s, u"吴"_s};
    static const QStringList givenNames = {u"子涵"_s, u"浩然"_s, u"欣怡"_s, u"宇轩"_s, u"梓萱"_s, u"俊杰"_s, u"雨桐"_s,
                                           u"思远"_s, u"佳怡"_s, u"明轩"_s, u"诗涵"_s, u"天佑"_s, u"雅琪"_s, u"博文"_s,
                                           u"若曦"_s, u"一鸣"_s, u"可馨"_s, u"晨阳"_s, u"语嫣"_s, u"嘉懿"_s};
    // Seats count from 1. The surname follows the seat's last digit, and the given name mixes the
    // tens, the units and the class. For class 1, seat 12: the surname index is 11 % 10 = 1, and
    // the given-name index is (1 * 5 + 1 + 2) % 20 = 8.
    return surnames.at((seat - 1) % 10) + givenNames.at(((seat - 1) / 10 * 5 + (seat - 1) % 10 + classId * 2) % 20);
}

void fillClass(TQ8C_Class &schoolClass)
{
    schoolClass.Id = DemoUserData::kClassId;
    schoolClass.SchoolId = 1;
    schoolClass.SchoolName = u"晨曦实验中学"_s;
    schoolClass.GradeId = 1;
    schoolClass.GradeName = u"七年级"_s;
    schoolClass.ClassName = u"七年级(1)班"_s;
    schoolClass.ClassNo = u"0701"_s;
    schoolClass.ClassMaste = u"李明华"_s;
    for (int seat = 1; seat <= 40; ++seat) {
        TQ8CStudentInfo *student = schoolClass.Students.Add();
        // For seat 7, the Id is 100000 + 100 + 7 = 100107, and the student number ends in 07,
        // padded to two digits. The login name, pod and seat all follow the same seat.
        student->Id = 100000 + DemoUserData::kClassId * 100 + seat;
        student->Name = studentName(DemoUserData::kClassId, seat);
        student->StudentNo = u"20240701%1"_s.arg(seat, 2, 10, QLatin1Char('0'));
        student->UserName = student->StudentNo;
        student->PodNo = seat;
        student->SeatNo = seat;
        student->PodStatus = u"已配对"_s;
    }
}

struct DemoQuestion
{
    quint8 type;
    QString title;
    QStringList options;
    QString answer;
};

TQ8ExamQuestion *addQuestion(TQ8ExamSheet &sheet, const DemoQuestion &demo)
{
    TQ8ExamQuestion *question = sheet.Questions.Add();
    question->ExamSheetId = sheet.Id;
    // Counted after Add, so questions are numbered from 1 in the order they are added,
    // sub-questions included.
    question->Qno = sheet.Questions.Count();
    question->QuestionType = demo.type;
    question->Title = demo.title;
    QString *const candidates[] = {&question->CandidateA, &question->CandidateB, &question->CandidateC,
                                   &question->CandidateD, &question->CandidateE, &question->CandidateF};
    // The options must number at most six, the count of candidate fields.
    for (qsizetype i = 0; i < demo.options.size(); ++i)
        *candidates[i] = demo.options[i];
    // A true/false question takes its fixed option count. Any other takes the number of its
    // options, at least 1, so the subjective question with none gets 1 and the four-option single
    // choice gets 4.
    question->Bak_Answer_Num = demo.type == QuestionType::TrueFalse ? QuestionType::kTrueFalseOptionCount
                                                                    : std::max<int>(int(demo.options.size()), 1);
    question->Answer = demo.answer;
    question->Score = sheet.QuesScore;
    question->CourseName = sheet.CourseName;
    question->Modified = true;
    return question;
}

void fillSheet(TQ8ExamSheet &sheet)
{
    sheet.Id = DemoUserData::kSheetId;
    sheet.Title = u"演示试卷：有理数"_s;
    sheet.CourseName = u"数学"_s;
    const DemoQuestion questions[] = {
        {QuestionType::Single, u"下列各数中，是负数的是："_s, {u"3"_s, u"0"_s, u"-2"_s, u"1/2"_s}, u"C"_s},
        {QuestionType::Multiple, u"下列各数中，是整数的有："_s, {u"-5"_s, u"0.5"_s, u"0"_s, u"7"_s}, u"ACD"_s},
        {QuestionType::TrueFalse, u"0 既不是正数，也不是负数。"_s, {}, u"A"_s},
        {QuestionType::Subjective, u"请举例说明什么是相反数。"_s, {}, {}},
        {QuestionType::FillIn, u"-3 的绝对值是____。"_s, {}, u"3"_s},
        {QuestionType::Oral, u"请朗读：正数和负数表示相反意义的量。"_s, {}, {}},
        {QuestionType::Presentation, u"展示：在数轴上标出 -2、0、3。"_s, {}, {}},
        {QuestionType::Video, u"观看视频后回答：温度计上的负数表示什么？"_s, {}, {}},
    };
    for (const DemoQuestion &demo : questions)
        addQuestion(sheet, demo);

    // A composite question: a reading text and its two sub-questions.
    const QList<DemoQuestion> composites[] = {
        {{QuestionType::CompositeSingle, u"阅读：某地一天最高气温 5℃，最低气温 -3℃。"_s, {}, {}},
          {QuestionType::Single, u"这一天的温差是："_s, {u"2℃"_s, u"8℃"_s, u"5℃"_s, u"3℃"_s}, u"B"_s},
          {QuestionType::Single, u"最低气温比 0℃："_s, {u"高 3℃"_s, u"低 3℃"_s}, u"B"_s}},
        {{QuestionType::CompositeFillIn, u"填空：比较大小。"_s, {}, {}},
         {QuestionType::FillIn, u"-1 ____ -2（填 > 或 <）"_s, {}, u">"_s}},
        {{QuestionType::CompositeSubjective, u"解答：数轴上的点。"_s, {}, {}},
         {QuestionType::Subjective, u"说出数轴上到原点距离为 2 的点。"_s, {}, {}}},
    };
    for (const QList<DemoQuestion> &parts : composites) {
        // The first entry is the composite's main question, and the rest point to it through PID.
        // Numbering continues from the plain questions, so the first composite gets Qno 9 and its
        // parts 10 and 11.
        TQ8ExamQuestion *parent = addQuestion(sheet, parts.first());
        parent->IsMain = true;
        for (qsizetype i = 1; i < parts.size(); ++i)
            addQuestion(sheet, parts[i])->PID = parent->Id;
    }
}

} // namespace

namespace DemoUserData {

void Fill(TQ8User &user)
{
    user.Id = 1001;
    user.UserName = kLogin;
    user.RealName = u"李明华"_s;
    user.OrgId = 100;
    user.DepId = 100;
    user.DepName = u"晨曦实验中学"_s;
    // The plan's ClassId matches the Id that fillClass gives the class, kClassId.
    TQ8CoursePlan *plan = user.CoursePlans().Add();
    plan->Id = 1;
    plan->ClassId = kClassId;
    plan->ClassName = u"七年级(1)班"_s;
    plan->CourseName = u"数学"_s;
    plan->TextBook = u"人教版数学七年级上册"_s;
    fillClass(plan->TeachClass());
    fillSheet(*user.Sheets().Add());
}

} // namespace DemoUserData
