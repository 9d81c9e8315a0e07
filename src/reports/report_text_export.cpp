/*
 * Renders one report page as plain text lines and encodes them for a text file. lines starts with
 * a title line and appends the rows of the chosen page through one add function per page.
 * Question, student and group rows go through rowLine, which lays out label-value fields. encode
 * joins the lines with CRLF and hands the text to Gbk::encode.
 */
#include "reports/report_text_export.h"

#include "core/gbk.h"
#include "core/program_info.h"
#include "reports/report_format.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Field
{
    QString label;
    QString value;
    bool multiLine = false;
};

// The first field as "label: value", each further one after a tab, a multi-line field on
// lines of its own below its label.
QString rowLine(const QList<Field> &fields)
{
    QString line;
    for (const Field &field : fields) {
        if (field.multiLine)
            line += u"\r\n"_s + field.label + u":\r\n"_s + field.value;
        else
            line += (line.isEmpty() ? QString() : u"\t"_s) + field.label + u": "_s + field.value;
    }
    return line;
}

QString percentText(const std::optional<int> &percent)
{
    // The percent is a whole number, so the result looks like "25%"; an absent value gives an
    // empty text.
    return percent ? ReportFormat::upToTwoDecimals(*percent) + u"%"_s : QString();
}

void addRanking(const ActivityReport &report, QStringList &lines)
{
    const RankingPage &page = report.ranking();
    // The summary line comes before the column header.
    lines << page.summary << (u"学生\t"_s + page.rankCaption + u"\t分数"_s);
    for (const RankingRow &row : page.rows)
        lines << row.student + u"\t"_s + row.rank + u"\t"_s + row.score;
}

void addQuestions(const ActivityReport &report, QStringList &lines)
{
    for (const QuestionRow &row : report.questionRows())
        lines << rowLine({{u"题号"_s, row.qno},
                          {u"正确答案"_s, row.rightAnswer},
                          {u"错误率"_s, percentText(row.wrongPercent)},
                          {u"回答情况"_s, row.summary, true}});
}

void addStudents(const ActivityReport &report, QStringList &lines)
{
    for (const StudentRow &row : report.studentRows())
        lines << rowLine({{u"学生"_s, row.student},
                          {u"得分"_s, row.score},
                          {u"正确率"_s, percentText(row.scorePercent)},
                          {u"回答情况"_s, row.summary, true}});
}

void addWrongQuestions(const ActivityReport &report, QStringList &lines)
{
    for (const QStringList &row : report.wrongQuestionRows())
        for (const QString &cell : row)
            if (!cell.isEmpty())
                lines << cell;
}

void addGroups(const QList<GroupRow> &groups, QStringList &lines)
{
    const auto number = ReportFormat::upToTwoDecimals;
    for (const GroupRow &row : groups)
        lines << rowLine({{u"小组"_s, row.name},
                          {u"总分"_s, number(row.sum)},
                          {u"平均分"_s, number(row.average)},
                          {u"最高分"_s, number(row.maximum)},
                          {u"成员"_s, row.members, true}});
}

} // namespace

namespace ReportTextExport {

QStringList lines(const ActivityReport &report, ReportPage page, const std::optional<QList<GroupRow>> &groups)
{
    QStringList lines{ProgramInfo::kTitle + u" - 报表 "_s + report.data().activityCaption};
    switch (page) {
    case ReportPage::Detail:
        // The detail page writes only the title line.
        break;
    case ReportPage::Ranking:
        addRanking(report, lines);
        break;
    case ReportPage::Questions:
        addQuestions(report, lines);
        break;
    case ReportPage::Students:
        addStudents(report, lines);
        break;
    case ReportPage::WrongQuestions:
        addWrongQuestions(report, lines);
        break;
    case ReportPage::Groups:
        if (groups)
            addGroups(*groups, lines);
        break;
    }
    return lines;
}

QByteArray encode(const QStringList &lines)
{
    // A final CRLF follows the last line as well.
    return Gbk::encode(lines.join(u"\r\n"_s) + u"\r\n"_s);
}

} // namespace ReportTextExport
