#pragma once

#include "reports/activity_report.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// What two reports of one activity must agree on, page by page, as texts that a failure
// shows side by side.
namespace ReportTexts {

inline ActivityReport reportOf(const ReportRecords &records)
{
    return ActivityReport(ReportData::capture(records), {true, true});
}

// The summary line, every row of the ranking and the students counted in each score band.
inline QStringList ranking(const ActivityReport &report)
{
    using namespace Qt::Literals::StringLiterals;
    QStringList texts {report.ranking().summary};
    for (const RankingRow &row : report.ranking().rows)
        texts << row.student + u"|"_s + row.rank + u"|"_s + row.score;
    for (const BandCount &band : report.ranking().bands)
        texts << band.label + u"="_s + QString::number(band.count);
    return texts;
}

// The rows per question (with the totals row), per student and of the wrong questions.
inline QStringList pages(const ActivityReport &report)
{
    using namespace Qt::Literals::StringLiterals;
    QStringList texts;
    for (const QuestionRow &row : report.questionRows())
        texts << row.qno + u"|"_s + row.rightAnswer + u"|"_s + row.summary;
    for (const StudentRow &row : report.studentRows())
        texts << row.student + u"|"_s + row.score + u"|"_s + row.summary;
    for (const QStringList &row : report.wrongQuestionRows())
        texts << row.join(u"|"_s);
    return texts;
}

// Two reports show the same when every page reads the same.
inline void expectSame(const ActivityReport &actual, const ActivityReport &expected)
{
    EXPECT_EQ(ranking(actual), ranking(expected));
    EXPECT_EQ(pages(actual), pages(expected));
}

} // namespace ReportTexts
