/*
 * Builds the report as one HTML text and prints it into a PDF in memory. html lays out the ranking
 * with both charts, then one table per section, and every later section starts on a new page.
 * write renders that text at 300 dpi on A4, with the chart images registered under the URLs the
 * HTML names, and hands the finished bytes to ReportFile::write.
 */
#include "reports/ui/report_pdf.h"

#include "core/program_info.h"
#include "reports/report_file.h"
#include "reports/report_format.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kResolutionDpi = 300;

// Escapes the markup and turns each CR LF inside a cell into a line break, so multi-line summaries
// keep their lines.
QString cellText(const QString &text)
{
    return text.toHtmlEscaped().replace(u"\r\n"_s, u"<br>"_s);
}

// An empty header list gives a table without a header row, which is what the wrong-question
// section uses.
QString table(const QStringList &headers, const QList<QStringList> &rows)
{
    QString html = u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"_s;
    if (!headers.isEmpty()) {
        html += u"<tr>"_s;
        for (const QString &header : headers)
            html += u"<th align=\"left\" bgcolor=\"#dde8f4\">"_s + cellText(header) + u"</th>"_s;
        html += u"</tr>"_s;
    }
    for (const QStringList &row : rows) {
        html += u"<tr>"_s;
        for (const QString &cell : row)
            html += u"<td valign=\"top\" class=\"text\">"_s + cellText(cell) + u"</td>"_s;
        html += u"</tr>"_s;
    }
    return html + u"</table>"_s;
}

QString section(const QString &title, const QString &body, bool newPage)
{
    // The page-break style on the heading starts the section, heading included, on a fresh page.
    return (newPage ? u"<h3 style=\"page-break-before: always\">"_s : u"<h3>"_s) + title.toHtmlEscaped() +
           u"</h3>"_s + body;
}

// No value gives an empty cell, not 0%.
QString percent(const std::optional<int> &value)
{
    return value ? QString::number(*value) + u"%"_s : QString();
}

// Only the groups passed in are printed; when nothing is passed, there is no group section.
QString html(const ActivityReport &report, const std::optional<QList<GroupRow>> &groups)
{
    const RankingPage &ranking = report.ranking();
    QList<QStringList> rankingRows;
    for (const RankingRow &row : ranking.rows)
        rankingRows << QStringList{row.student, row.rank, row.score};
    QList<QStringList> questionRows;
    for (const QuestionRow &row : report.questionRows())
        questionRows << QStringList{row.qno, row.rightAnswer, percent(row.wrongPercent), row.summary};
    QList<QStringList> studentRows;
    for (const StudentRow &row : report.studentRows())
        studentRows << QStringList{row.student, row.score, percent(row.scorePercent), row.summary};

    QString body = u"<html><head><style>td.text { white-space: pre-wrap; } h2, h3 { color: #1f4e79; }</style>"_s
                   u"</head><body><h2>"_s +
                   QString(ProgramInfo::kTitle + u" - 报表 "_s + report.data().activityCaption).toHtmlEscaped() +
                   u"</h2>"_s;
    // The first section shares the title's page. The summary, both charts and the ranking table
    // follow in that order.
    body += section(u"得分排名与分布情况"_s,
                    u"<p>"_s + ranking.summary.toHtmlEscaped() +
                        u"</p><p><img src=\"chart:bars\" width=\"600\"></p><p><img src=\"chart:pie\" width=\"600\"></p>"_s +
                        table({u"学生"_s, ranking.rankCaption, u"分数"_s}, rankingRows),
                    false);
    body += section(u"题目回答明细情况"_s, table({u"题号"_s, u"正确答案"_s, u"错误率"_s, u"回答情况"_s}, questionRows),
                    true);
    body += section(u"学生回答明细情况"_s, table({u"学生"_s, u"得分"_s, u"正确率"_s, u"回答情况"_s}, studentRows),
                    true);
    body += section(u"学生错题明细情况"_s, table({}, report.wrongQuestionRows()), true);
    if (groups) {
        QList<QStringList> groupRows;
        const auto number = ReportFormat::upToTwoDecimals;
        for (const GroupRow &row : *groups)
            groupRows << QStringList{row.name, number(row.sum), number(row.average), number(row.maximum), row.members};
        body += section(u"分组统计情况"_s,
                        table({u"小组"_s, u"总分"_s, u"平均分"_s, u"最高分"_s, u"成员"_s}, groupRows), true);
    }
    return body + u"</body></html>"_s;
}

} // namespace

namespace ReportPdf {

void write(const QString &path, const ActivityReport &report, const Charts &charts,
           const std::optional<QList<GroupRow>> &groups)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and the document live in this block, so both are destroyed, and the output is
        // complete, before the bytes go to the file.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolutionDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                         QPageLayout::Millimeter));
        writer.setTitle(ProgramInfo::kTitle + u" - 报表 "_s + report.data().activityCaption);
        writer.setCreator(ProgramInfo::kTitle);
        QTextDocument document;
        // These names must match the img sources that html writes.
        document.addResource(QTextDocument::ImageResource, QUrl(u"chart:bars"_s), charts.bars);
        document.addResource(QTextDocument::ImageResource, QUrl(u"chart:pie"_s), charts.pie);
        document.setHtml(html(report, groups));
        document.print(&writer);
    }
    ReportFile::write(path, pdf);
}

} // namespace ReportPdf
