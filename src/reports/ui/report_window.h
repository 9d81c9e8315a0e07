#pragma once

#include "reports/activity_report.h"
#include "model/answer_detail_rec.h"
#include "reports/report_sources.h"

#include <QDialog>

#include <memory>
#include <optional>

class Dialogs;
class LocalSettings;
class QAction;
class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QVBoxLayout;
class ReportTable;
class ScoreCharts;

// The report window: the results of one activity on six pages (the current question, the
// ranking with the score distribution, the answers per question and per student, the wrong
// questions per student and the group sums), each exportable as a text file, the results as
// CSV and the whole report as PDF. It shows what ActivityReport computes from a copy of
// the records it is given.
class TfrmQ8CReport final : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{800, 600};
    static constexpr int kMinimumHeightOverWindow = 580;
    static constexpr int kMinimumHeightOverApplication = 600;
    static constexpr int kRankingRowHeight = 20;
    static constexpr int kMinimumRowsPerScreen = 10;

    // programFolder: where "conf/Image_q8clogo.bmp" replaces the built-in logo.
    TfrmQ8CReport(LocalSettings &settings, Dialogs &dialogs, const QString &programFolder = {},
                  QWidget *parent = nullptr);
    ~TfrmQ8CReport() override;

    // The records stay the caller's; the window reads them at every refresh.
    void SetRecords(const ReportRecords &records);
    // A stored activity: the window keeps what the source loaded and takes its caption.
    void SetSource(ReportSource source);
    void SetDetails(TAnswerDetailRec withKey, TAnswerDetailRec withoutKey);

    // Recomputes every page from the records; throws for missing records.
    void RefreshReport();
    void ShowReportPage(int page);
    void ShowQuestionDetail(bool showKey);
    // Keeps the page as it is for an unknown grouping or one without groups.
    void FillGroupStatistics(const QString &groupingKey);

    int CurrentPage() const { return m_currentPage; }
    const ActivityReport *Report() const { return m_report.get(); }

    // The exports without asking where: the current page as text, the results as CSV files
    // in a folder (answers their paths), the whole report as PDF.
    void ExportPageTo(const QString &path) const;
    QStringList ExportCsvTo(const QString &folder) const;
    void ExportPdfTo(const QString &path) const;

    QLabel *const lbTitle;
    QLabel *const lbScoreInfo;
    QTreeWidget *const ListView1;
    ScoreCharts *const Charts;
    ReportTable *const dxDBGrid1; // by question
    ReportTable *const dxDBGrid2; // by student
    ReportTable *const dxDBGrid4; // wrong questions
    ReportTable *const dxDBGrid3; // groups
    QLabel *const lbGroupSelected;
    QPushButton *const btnSelectGroup;
    QPushButton *const btnSettings;

signals:
    // The hidden settings button of the group page; the page is refilled afterwards.
    void settingsRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeBanner(const QString &programFolder);
    QWidget *makeTabs();
    QWidget *makeDetailPage();
    QWidget *makeRankingPage();
    QWidget *makeTablePage(const QString &title, ReportTable *table, QWidget *above = nullptr);
    QWidget *makeGroupPage();
    QWidget *makeButtons();
    void addKeys();
    void addContextMenu(QWidget *widget);

    void fillRanking();
    void fillQuestions();
    void fillStudents();
    void fillWrongQuestions();
    void updateArrowKeys();
    void moveRankingFocus(bool down);
    void moveOnPage(int step);
    void chooseGrouping();
    void refreshAndStay();
    void exportPage();
    void exportCsv();
    void exportPdf();
    void placeOverOwner();
    std::optional<QList<GroupRow>> shownGroups() const;

    LocalSettings &m_settings;
    Dialogs &m_dialogs;
    ReportRecords m_records;
    std::optional<ReportSource> m_source;
    TAnswerDetailRec m_detailWithKey;
    TAnswerDetailRec m_detailWithoutKey;
    std::unique_ptr<ActivityReport> m_report;
    QString m_groupingKey; // of the groups shown
    int m_currentPage = 2;
    bool m_placed = false;

    QStackedWidget *m_pages = nullptr;
    QButtonGroup *m_tabs = nullptr;
    QVBoxLayout *m_detailLines = nullptr;
    QWidget *m_detailArea = nullptr;
    QList<QAction *> m_arrowActions;
};
