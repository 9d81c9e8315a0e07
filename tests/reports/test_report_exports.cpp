/*
 * Checks the report's export forms, all built from the hand-worked fixture.
 * ReportTextExport::lines turns one page into lines, encode makes them GBK with a CR LF after
 * each, and fileLines reads them back. ReportFile::write puts bytes on disk. ReportCsv builds
 * UTF-8 CSV with a byte-order mark and escapes each cell against spreadsheet formulas and broken
 * rows. fixtureReport plants risky names so both CSV files show the escaping, and the last test
 * confirms the result with Python's csv reader.
 */
#include "report_fixture.h"

#include "core/gbk.h"
#include "core/lectern_error.h"
#include "reports/activity_report.h"
#include "reports/report_csv.h"
#include "reports/report_file.h"
#include "reports/report_text_export.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every text page starts with this title line, made of a fixed prefix and the fixture's activity
// caption.
const QString kTitle = u"晨曦学堂 - 报表 七年级(1)班 随堂测试"_s;

// The lines of a text file as the teacher's editor shows them.
QStringList fileLines(const QByteArray &gbk)
{
    // Splitting on CR LF leaves an empty last piece when the text ends with CR LF. takeLast checks
    // it and removes it.
    QStringList lines = Gbk::decode(gbk).split(u"\r\n"_s);
    EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with CR LF";
    return lines;
}

ActivityReport fixtureReport()
{
    ReportData data = ReportFixture::smallClass();
    // Texts a spreadsheet would run, and the characters that need quoting.
    data.students[0].name = u"=HYPERLINK(\"x\")"_s;
    data.students[1].name = u"@李,二"_s;
    data.answers[0].text = u"C"_s;
    return ActivityReport(std::move(data), {true, true});
}

} // namespace

TEST(ReportTextExportTest, EachPageIsWrittenLineByLine)
{
    const ActivityReport report(ReportFixture::smallClass(), {false, true});
    using Page = ReportPage;

    // The detail page exports only the title.
    EXPECT_EQ(fileLines(ReportTextExport::encode(ReportTextExport::lines(report, Page::Detail))), QStringList{kTitle});

    // Ranking lines are tab-separated. The absent student's line keeps the full-width rank blank
    // and an empty score.
    EXPECT_EQ(fileLines(ReportTextExport::encode(ReportTextExport::lines(report, Page::Ranking))),
              (QStringList{kTitle, u"总分:25.00 平均分:12.50 回答人数:4 及格人数:1 及格率:25.00%"_s,
                            u"学生\t名次\t分数"_s, u"1号 \t  1\t 25"_s, u"2号 \t  2\t 10"_s, u"3号 \t  2\t 10"_s,
                            u"5号 \t  4\t  5"_s, u"4号 \t　\t"_s}));

    const QStringList questions = fileLines(ReportTextExport::encode(ReportTextExport::lines(report, Page::Questions)));
    ASSERT_GE(questions.size(), 4);
    EXPECT_EQ(questions.mid(0, 4),
              (QStringList{kTitle, u"题号: 1\t正确答案: C\t错误率: 50%"_s, u"回答情况:"_s, u"A.  (1人) 3号 "_s}));
    // The totals row's wrong rate is left empty.
    EXPECT_EQ(questions.mid(questions.size() - 3),
              (QStringList{u"题号: 合计\t正确答案: 共 3 题\t错误率: "_s, u"回答情况:"_s,
                            u"共答:8人次  正确:4人次(50.00%)  错误:4人次(50.00%)"_s}));

    const QStringList students = fileLines(ReportTextExport::encode(ReportTextExport::lines(report, Page::Students)));
    EXPECT_EQ(students.mid(1, 4),
              (QStringList{u"学生: 1号 \t得分:  25\t正确率: 100%"_s, u"回答情况:"_s,
                            u" 1. √ C   2. √ 对   3. √ 正负数"_s, u"已答:3题  正确:3题(100.00%)  错误:0题(0.00%)"_s}));

    EXPECT_EQ(fileLines(ReportTextExport::encode(ReportTextExport::lines(report, Page::WrongQuestions))),
              (QStringList{kTitle, u"1号　 : 满分"_s, u"2号　 : 2   3"_s, u"3号　 : 1   3"_s, u"4号　 : 未答"_s,
                            u"5号　 : 1   2"_s}));

    EXPECT_EQ(fileLines(ReportTextExport::encode(
                  ReportTextExport::lines(report, Page::Groups, report.groupRows(u"固定分组::学习小组"_s)))),
              (QStringList{kTitle, u"小组: 一组\t总分: 35\t平均分: 17.5\t最高分: 25"_s, u"成员:"_s, u"1号  2号 "_s,
                            u"小组: 二组\t总分: 10\t平均分: 5\t最高分: 10"_s, u"成员:"_s, u"3号  4号 "_s}));
    // Without group rows the groups page is only the title.
    EXPECT_EQ(ReportTextExport::lines(report, Page::Groups), QStringList{kTitle}) << "no grouping chosen";
}

TEST(ReportTextExportTest, TheFileIsGbkAndReplacedWhole)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"报表.txt"_s);
    const QByteArray content = ReportTextExport::encode({u"总分"_s});
    ReportFile::write(path, content);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The expected bytes carry no byte-order mark, and the line ends in CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("\xD7\xDC\xB7\xD6\r\n"));
    // A folder that doesn't exist is not created, so write throws LecternError.
    EXPECT_THROW(ReportFile::write(folder.filePath(u"没有/报表.txt"_s), content), LecternError);
}

TEST(ReportCsvTest, CellsAreNeitherFormulasNorBrokenApart)
{
    // A leading =, +, -, @ or tab gets an apostrophe so spreadsheets read the cell as text. A
    // comma, quote or line break wraps the cell in quotes with inner quotes doubled. When both
    // apply, the apostrophe goes inside the quotes. A minus later in the text, as in 1-2, changes
    // nothing.
    const std::pair<QString, QString> cases[] = {
        {u"A"_s, u"A"_s},
        {u"=1+2"_s, u"'=1+2"_s},
        {u"+86"_s, u"'+86"_s},
        {u"-"_s, u"'-"_s},
        {u"@SUM(A1)"_s, u"'@SUM(A1)"_s},
        {u"\t=1"_s, u"'\t=1"_s},
        {u"a,b"_s, u"\"a,b\""_s},
        {u"say \"hi\""_s, u"\"say \"\"hi\"\"\""_s},
        {u"=a,\"b\""_s, u"\"'=a,\"\"b\"\"\""_s},
        {u"two\r\nlines"_s, u"\"two\r\nlines\""_s},
        {u"1-2"_s, u"1-2"_s},
        {QString(), QString()},
    };
    for (const auto &[value, written] : cases)
        EXPECT_EQ(ReportCsv::cell(value), written) << value.toStdString();
}

TEST(ReportCsvTest, ResultsHaveOneRowPerStudentAndAColumnGroupPerQuestion)
{
    const QByteArray csv = ReportCsv::results(fixtureReport());
    // The file begins with the UTF-8 byte-order mark, which mid(3) strips before splitting.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
    // There are fifteen columns: three per student, three per question, then total, right and
    // wrong counts. The absent student leaves the answer cells and the total empty. The final CR
    // LF yields the trailing empty string.
    EXPECT_EQ(lines,
              (QStringList{u"学生,学号,答题器号,第1题答案,第1题对错,第1题得分,第2题答案,第2题对错,第2题得分,"
                            u"第3题答案,第3题对错,第3题得分,总分,正确题数,错误题数"_s,
                            u"\"'=HYPERLINK(\"\"x\"\")\",S1,1,C,对,10,A,对,10,正负数,对,5,25,3,0"_s,
                            u"\"'@李,二\",S2,2,C,对,10,B,错,0,'-,错,0,10,1,2"_s,
                            u"张三,S3,3,A,错,0,A,对,10,[ANSWER_TYPE=UPLOAD_PIC]a.jpg,错,0,10,1,2"_s,
                            u"刘四,S4,4,,,,,,,,,,,0,0"_s, u"陈五,S5,5,'-,错,0,,,,相反数,对,5,5,1,1"_s, QString()}));
}

TEST(ReportCsvTest, QuestionStatisticsHaveOneRowPerQuestion)
{
    const QByteArray csv = ReportCsv::questionStatistics(fixtureReport());
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(u"\r\n"_s);
    // The open question gets no wrong rate. The totals row fills in only the right and wrong
    // counts.
    EXPECT_EQ(lines, (QStringList{u"题号,题型,正确答案,作答人数,正确人数,错误人数,未答人数,缺席人数,错误率(%)"_s,
                                   u"1,单选题,C,4,2,2,1,1,50"_s, u"2,判断题,A,3,2,1,0,2,33"_s,
                                   u"3,主观题,,4,0,1,1,1,"_s, u"合计,共 3 题,,,4,4,,,"_s, QString()}));
}

// A spreadsheet's reader sees the cells that were meant: Python's csv module reads the files.
TEST(ReportCsvTest, PythonsCsvReaderGetsTheCellsBack)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"results.csv"_s);
    ReportFile::write(path, ReportCsv::results(fixtureReport()));
    QProcess python;
    // utf-8-sig makes Python drop the byte-order mark, and newline='' lets the csv module handle
    // quoted line breaks itself.
    python.start(u"python3"_s, {u"-c"_s,
                                u"import csv, json, sys\n"
                                u"with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                u"    print(json.dumps(list(csv.reader(f))))\n"_s,
                                path});
    // waitForFinished returns false if python3 cannot start or takes over 30 seconds, so the test
    // fails instead of skipping.
    ASSERT_TRUE(python.waitForFinished(30'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // The header plus five students; the final CR LF adds no row.
    ASSERT_EQ(rows.size(), 6);
    const auto cell = [&](int row, int column) { return rows[row].toArray()[column].toString(); };
    EXPECT_EQ(rows[0].toArray().size(), 15);
    EXPECT_EQ(cell(0, 3), u"第1题答案"_s);
    // The reader undoes the quoting but keeps the apostrophe, which is part of the cell's text.
    EXPECT_EQ(cell(1, 0), u"'=HYPERLINK(\"x\")"_s);
    EXPECT_EQ(cell(2, 0), u"'@李,二"_s);
    EXPECT_EQ(cell(2, 9), u"'-"_s);
    EXPECT_EQ(cell(3, 9), u"[ANSWER_TYPE=UPLOAD_PIC]a.jpg"_s);
    EXPECT_EQ(cell(1, 12), u"25"_s);
    for (const QJsonValue &row : rows)
        EXPECT_EQ(row.toArray().size(), 15);
}
