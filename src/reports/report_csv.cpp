/*
 * Turns an activity report into CSV for a spreadsheet. results and questionStatistics build rows
 * of plain strings from the report and pass them to document, which runs every value through cell
 * and joins the rows. writeFiles makes the folder and writes both documents through
 * ReportFile::write, under names built from a cleaned stem.
 */
#include "reports/report_csv.h"

#include "core/lectern_error.h"
#include "model/question_type.h"
#include "reports/activity_report.h"
#include "reports/report_file.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

QString number(double value)
{
    // Gives the shortest text that reads back as the same double, so 2.5 gives "2.5" and 3.0 gives
    // "3".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

namespace ReportCsv {

QString cell(const QString &value)
{
    static const QString formulaStarts = u"=+-@\t\r"_s;
    QString text = value;
    // The prefix is added first and the quoting second, so the apostrophe ends up inside the
    // quotes: "=a,b" becomes '=a,b wrapped in quotes. A number text such as "-3" gets the prefix
    // too.
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')) {
        // Inner quotes are doubled before the value is wrapped: a"b becomes "a""b".
        text.replace(u"\""_s, u"\"\""_s);
        text = u"\""_s + text + u"\""_s;
    }
    return text;
}

QByteArray document(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &value : row)
            cells.append(cell(value));
        // Every row ends with CRLF, the last one included.
        text += cells.join(u',') + u"\r\n"_s;
    }
    return kByteOrderMark + text.toUtf8();
}

QByteArray results(const ActivityReport &report)
{
    const ReportData &data = report.data();
    QStringList header{u"学生"_s, u"学号"_s, u"答题器号"_s};
    // Each answered question gets three columns. The same list drives each student row below, so
    // the cells line up with this header.
    for (const ReportQuestion *question : report.answeredQuestions()) {
        const QString title = u"第%1题"_s.arg(question->qno);
        header << title + u"答案"_s << title + u"对错"_s << title + u"得分"_s;
    }
    header << u"总分"_s << u"正确题数"_s << u"错误题数"_s;
    QList<QStringList> rows{header};
    for (const ReportStudent &student : data.students) {
        QStringList row{student.name, student.studentNo, QString::number(student.podNo)};
        double total = 0;
        int right = 0;
        int wrong = 0;
        for (const ReportQuestion *question : report.answeredQuestions()) {
            const ReportAnswer *answer = data.answer(question->id, student.id);
            const QString text = answer ? answer->text.trimmed() : QString();
            // A missing answer and a blank one are treated alike: three empty cells, counted as
            // neither right nor wrong.
            if (text.isEmpty()) {
                row << QString() << QString() << QString();
                continue;
            }
            // A wrong answer shows 0 whatever score it carries; a right one shows the answer's own
            // stored score.
            row << text << (answer->isRight ? u"对"_s : u"错"_s) << number(answer->isRight ? answer->score : 0);
            if (answer->isRight) {
                ++right;
                total += answer->score;
            } else {
                ++wrong;
            }
        }
        const bool answered = right + wrong > 0;
        // The total stays blank for a student with no answers, while the right and wrong counts
        // still show 0.
        row << (answered ? number(total) : QString()) << QString::number(right) << QString::number(wrong);
        rows.append(row);
    }
    return document(rows);
}

QByteArray questionStatistics(const ActivityReport &report)
{
    QList<QStringList> rows{{u"题号"_s, u"题型"_s, u"正确答案"_s, u"作答人数"_s, u"正确人数"_s, u"错误人数"_s,
                              u"未答人数"_s, u"缺席人数"_s, u"错误率(%)"_s}};
    const QList<QuestionRow> &questionRows = report.questionRows();
    // The last entry of questionRows is the totals row. The loop therefore stops one short, and
    // that row is written below with only its first two columns and its counts filled.
    for (qsizetype i = 0; i + 1 < questionRows.size(); ++i) {
        const QuestionRow &row = questionRows[i];
        rows.append({row.qno, QuestionType::name(row.type), row.rightAnswer, QString::number(row.answered),
                     QString::number(row.right), QString::number(row.wrong), QString::number(row.unanswered),
                     QString::number(row.absent), row.wrongPercent ? QString::number(*row.wrongPercent) : QString()});
    }
    const QuestionRow &total = questionRows.last();
    rows.append({total.qno, total.rightAnswer, QString(), QString(), QString::number(total.right),
                 QString::number(total.wrong), QString(), QString(), QString()});
    return document(rows);
}

QStringList writeFiles(const ActivityReport &report, const QString &folder, const QString &stem)
{
    if (!QDir().mkpath(folder))
        throw LecternError(u"无法创建文件夹："_s + QDir::toNativeSeparators(folder));
    QString safeStem = stem;
    // Only ASCII letters, digits and hyphens are kept, so "7班-A" becomes "7-A".
    safeStem.remove(QRegularExpression(u"[^A-Za-z0-9-]"_s));
    const QString base = QDir(folder).filePath(safeStem);
    const QStringList paths{base + u"-results.csv"_s, base + u"-questions.csv"_s};
    ReportFile::write(paths[0], results(report));
    ReportFile::write(paths[1], questionStatistics(report));
    return paths;
}

} // namespace ReportCsv
