#pragma once

#include "reports/report_data.h"

#include <QString>

// A small class and sheet whose every page the tests can work out by hand:
//   questions: 1 single choice (key C, 10), 2 true/false (key A, 10), 3 open (no key, 5)
//   student 1: C, A, text (right)              25
//   student 2: C (not marked right), B, "-"    10
//   student 3: A, A, a photo                   10
//   student 4: nothing                         -
//   student 5: "-", -, text (right)             5
namespace ReportFixture {

inline ReportData smallClass()
{
    using namespace Qt::Literals::StringLiterals;
    ReportData data;
    data.activityId = 7;
    data.activityCaption = u"七年级(1)班 随堂测试"_s;
    data.defaultQuestionScore = 10;
    const QString names[] = {u"王一"_s, u"李二"_s, u"张三"_s, u"刘四"_s, u"陈五"_s};
    for (int i = 0; i < 5; ++i)
        data.students.append({101 + i, names[i], i + 1, u"S%1"_s.arg(i + 1)});
    data.questions = {{11, 1, 1, u"C"_s, 10, false, false},
                      {12, 2, 3, u"A"_s, 10, false, false},
                      {13, 3, 4, QString(), 5, false, false}};
    data.answers = {{11, 101, u"C"_s, true, 10},
                    {12, 101, u"A"_s, true, 10},
                    {13, 101, u"正负数"_s, true, 5},
                    {11, 102, u" C "_s, false, 10},
                    {12, 102, u"B"_s, false, 0},
                    {13, 102, u"-"_s, false, 0},
                    {11, 103, u"A"_s, false, 0},
                    {12, 103, u"A"_s, true, 10},
                    {13, 103, u"[ANSWER_TYPE=UPLOAD_PIC]a.jpg"_s, false, 0},
                    {11, 105, u"-"_s, false, 0},
                    {13, 105, u"相反数"_s, true, 5}};
    data.hasClass = true;
    data.groupings = {{u"固定分组::学习小组"_s,
                       u"固定分组"_s,
                       u"学习小组"_s,
                       true,
                       {{u"一组"_s, {101, 102}}, {u"二组"_s, {103, 104, 999}}}},
                      {u"临时分组::空"_s, u"临时分组"_s, u"空"_s, false, {}},
                      {u"科目分组:数学::数学小组"_s, u"科目分组:数学"_s, u"数学小组"_s, true, {{u"甲"_s, {101}}}}};
    data.indexAnswers();
    return data;
}

} // namespace ReportFixture
