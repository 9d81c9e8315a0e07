/*
 * Tests the report window TfrmQ8CReport on the demo teacher's activity. Before each test, the
 * fixture gives the class a fixed grouping of two four-student groups, points the records at the
 * class and hands them to the window. The tests refresh the report and check which page opens
 * first, the ranking list, the sort rules of the question table and the group statistics. They
 * also check the marks in the question detail, text, CSV and PDF export, the error on empty
 * records, and the offline entry point, which shows the window modally and returns the chosen
 * activity id.
 */
#include "demo_activity.h"
#include "support/scripted_menu.h"

#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/stu_grp_rel.h"
#include "reports/ui/report_entry_points.h"
#include "reports/ui/report_table.h"
#include "reports/ui/report_window.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The demo class with a fixed grouping of two groups of four.
void addGroups(TQ8C_Class &schoolClass)
{
    // The root group's type and caption together form the key that FillGroupStatistics takes,
    // "type::caption".
    TQ8StuGroup *root = schoolClass.StuGroups().Add();
    root->TypeName = u"固定分组"_s;
    root->Caption = u"学习小组"_s;
    root->EnsureChildren();
    for (int group = 0; group < 2; ++group) {
        TQ8StuGroup *child = root->ChildGroups()->Add();
        child->Caption = group == 0 ? u"第一组"_s : u"第二组"_s;
        // Students are taken by position: group 0 gets indices 0–3 and group 1 gets 4–7. For
        // example, group 1 seat 2 gives 1 × 4 + 2 − 1 = 5.
        for (int seat = 1; seat <= 4; ++seat)
            child->GroupStuRels.Add()->Stuid = schoolClass.Students.Items(group * 4 + seat - 1)->Id;
    }
}

class ReportWindowTest : public testing::Test
{
protected:
    // Members are built in declaration order, so m_folder exists before the settings file path is
    // taken from it, and m_settings and m_dialogs exist before the window that takes them.
    ReportWindowTest() : m_settings(m_folder.filePath(u"lectern.ini"_s)), m_window(m_settings, m_dialogs)
    {
        addGroups(m_demo.schoolClass());
        // The demo records come without a class. Setting it gives the window the grouping that the
        // group page needs.
        ReportRecords records = m_demo.records();
        records.schoolClass = &m_demo.schoolClass();
        m_window.SetRecords(records);
    }

    QTemporaryDir m_folder;
    DemoActivity::DemoTeacher m_demo;
    LocalSettings m_settings;
    ScriptedDialogs m_dialogs;
    TfrmQ8CReport m_window;
};

} // namespace

TEST_F(ReportWindowTest, ShowsTheRankingAndTheTablesOfTheActivity)
{
    m_window.RefreshReport();
    m_window.show();
    QApplication::processEvents();
    // Page 2 is the ranking page.
    EXPECT_EQ(m_window.CurrentPage(), 2) << "no question detail: the ranking first";
    EXPECT_EQ(m_window.lbScoreInfo->text(), m_window.Report()->ranking().summary);
    // One row for each of the 40 students.
    ASSERT_EQ(m_window.ListView1->topLevelItemCount(), 40);
    EXPECT_EQ(m_window.ListView1->topLevelItem(0)->text(1), u"  1"_s);
    // The first row's rank is padded to three characters. The last row shows only a full-width
    // space in place of a rank.
    EXPECT_EQ(m_window.ListView1->topLevelItem(39)->text(1), u"　"_s);

    // Screenshots for the documentation, when asked for.
    const QString shots = qEnvironmentVariable("LECTERN_REPORT_SCREENSHOTS");
    // Screenshots are only taken when the variable names a folder, for the ranking page (2) and
    // the question page (3).
    if (!shots.isEmpty()) {
        m_window.resize(1024, 700);
        for (const auto &[page, name] : {std::pair{2, u"report-ranking.png"_s}, {3, u"report-questions.png"_s}}) {
            m_window.ShowReportPage(page);
            QApplication::processEvents();
            EXPECT_TRUE(m_window.grab().save(QDir(shots).filePath(name)));
        }
    }

    // Highest wrong rate first, the totals row last whatever the order.
    QList<QStringList> questions = m_window.dxDBGrid1->shownTexts();
    // 13 rows: the 12 answerable questions and the totals row.
    ASSERT_EQ(questions.size(), 13);
    EXPECT_EQ(questions.last()[0], u"合计"_s);
    // Column 2 is parsed after its last character is chopped. An empty cell counts as −1 so it
    // ranks lowest.
    const auto wrongRate = [](const QStringList &row) { return row[2].isEmpty() ? -1 : row[2].chopped(1).toDouble(); };
    // Neighbouring rows are compared up to the one before last, so the totals row is left out of
    // the order check.
    for (qsizetype i = 1; i + 1 < questions.size(); ++i)
        EXPECT_GE(wrongRate(questions[i - 1]), wrongRate(questions[i])) << i;
    // Sorting by column 1 must still leave the totals row last.
    m_window.dxDBGrid1->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(m_window.dxDBGrid1->shownTexts().last()[0], u"合计"_s);
    questions = m_window.dxDBGrid1->shownTexts();
    m_window.dxDBGrid1->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(m_window.dxDBGrid1->shownTexts(), questions) << "the question number does not sort";

    // One row more than there are students.
    EXPECT_EQ(m_window.dxDBGrid2->shownTexts().size(), 41);
    EXPECT_EQ(m_window.dxDBGrid4->shownTexts().size(), 14);

    // A grouping of the class fills the group page; an unknown one leaves it.
    m_window.FillGroupStatistics(u"固定分组::学习小组"_s);
    // One row for each of the two groups.
    ASSERT_EQ(m_window.dxDBGrid3->shownTexts().size(), 2);
    EXPECT_EQ(m_window.lbGroupSelected->text(), u"固定分组::学习小组"_s);
    // An unknown grouping leaves both the table and the label as they were.
    m_window.FillGroupStatistics(u"固定分组::没有"_s);
    EXPECT_EQ(m_window.dxDBGrid3->shownTexts().size(), 2);
    EXPECT_EQ(m_window.lbGroupSelected->text(), u"固定分组::学习小组"_s);

    // Walking the pages from 6 down to 1 checks that each page can be reached.
    for (int page = 6; page >= 1; --page) {
        m_window.ShowReportPage(page);
        EXPECT_EQ(m_window.CurrentPage(), page);
    }

}

TEST_F(ReportWindowTest, TheQuestionDetailOpensFirstWhenTheSessionHasOne)
{
    // rightOption 2 selects the third option, "C", as the key. The other fields give the texts for
    // unanswered, absent, answered, right and wrong.
    TAnswerDetailRec withKey{u"1. 下列各数中，是负数的是："_s, {u"A. 3 (2人)"_s, u"B. 0"_s, u"C. -2 (30人)"_s}, 2,
                             u"未答: 3号"_s, u"缺席: 10号"_s, u"已答:36人"_s, u"正确:30人"_s, u"错误:6人"_s};
    TAnswerDetailRec withoutKey = withKey;
    // A right option of −1 stands for a question without a key.
    withoutKey.rightOption = -1;
    m_window.SetDetails(withKey, withoutKey);
    m_window.RefreshReport();
    // With details set, page 1 opens first instead of the ranking.
    EXPECT_EQ(m_window.CurrentPage(), 1);
    QStringList texts;
    for (const QLabel *label : m_window.findChild<QWidget *>(u"RzPanelDetail"_s)->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"✔ C. -2 (30人)"_s)) << texts.join(u'|').toStdString();
    // Option A has answers and is not the key, so it gets the cross mark.
    EXPECT_TRUE(texts.contains(u"✘ A. 3 (2人)"_s));
    // After ShowQuestionDetail(false), the labels carry no marks.
    m_window.ShowQuestionDetail(false);
    texts.clear();
    for (const QLabel *label : m_window.findChild<QWidget *>(u"RzPanelDetail"_s)->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(u"C. -2 (30人)"_s)) << "no marks without the key";
}

TEST_F(ReportWindowTest, ExportsTheShownPageTheResultsAndThePdf)
{
    m_window.RefreshReport();
    // Page 5 is the page exported as text below.
    m_window.ShowReportPage(5);
    const QString text = m_folder.filePath(u"错题.txt"_s);
    m_window.ExportPageTo(text);
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(textFile.readAll().count("\r\n"), 41) << "the title and a line per student";

    // ExportCsvTo returns the two files it wrote.
    const QStringList csv = m_window.ExportCsvTo(m_folder.filePath(u"csv"_s));
    ASSERT_EQ(csv.size(), 2);
    EXPECT_TRUE(QFile::exists(csv[0]) && QFile::exists(csv[1]));

    const QString pdf = m_folder.filePath(u"报表.pdf"_s);
    m_window.ExportPdfTo(pdf);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    const QByteArray content = pdfFile.readAll();
    EXPECT_TRUE(content.startsWith("%PDF-"));
    // Page objects are counted in both spellings, one followed by a newline and one by a space.
    EXPECT_GT(content.count("/Type /Page\n") + content.count("/Type /Page "), 3) << "a page per section at least";
    EXPECT_EQ(content.count("/Width 900"), 2) << "both charts drawn at the document's size, not their hidden views'";
    // To look at it: LECTERN_SCREENSHOT_DIR names where a copy goes.
    if (const QString folder = qEnvironmentVariable("LECTERN_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QFile::remove(folder + u"/report.pdf"_s);
        QFile::copy(pdf, folder + u"/report.pdf"_s);
    }
}

TEST_F(ReportWindowTest, MissingRecordsAreReportedOnRefresh)
{
    // Records set to empty make the refresh throw rather than show an empty report.
    m_window.SetRecords({});
    EXPECT_THROW(m_window.RefreshReport(), LecternError);
}

TEST_F(ReportWindowTest, TheOfflineEntryPointShowsTheChosenActivityModally)
{
    // The entry point returns this id when the window is closed.
    m_demo.activity().Id = 77;
    ScriptedMenu menu;
    menu.values.insert(u"班级"_s, u"1"_s);
    QString shown;
    // ChooseOfflineActivity blocks while its window is modal. A zero-delay timer fires inside that
    // modal loop, records the window title and closes it, so the call can return.
    QTimer::singleShot(0, [&shown] {
        if (QWidget *window = QApplication::activeModalWidget()) {
            shown = window->windowTitle();
            window->close();
        }
    });
    EXPECT_EQ(ReportEntryPoints::ChooseOfflineActivity(m_demo.user, DemoUserData::kSheetId, menu, m_settings,
                                                       m_dialogs),
              77);
    EXPECT_EQ(shown, u"晨曦学堂 - 报表"_s);

    // A cancelled menu makes the entry point return −1 without showing the window.
    menu.confirm = false;
    EXPECT_EQ(ReportEntryPoints::ChooseOfflineActivity(m_demo.user, DemoUserData::kSheetId, menu, m_settings,
                                                       m_dialogs),
              -1);
}
