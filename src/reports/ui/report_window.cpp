/*
 * A dialog that shows one activity's report on six pages held in a stacked widget, switched by tab
 * buttons in the banner or by the arrow keys. The records come from SetSource or SetRecords and
 * the question detail from SetDetails. RefreshReport then builds an ActivityReport from them and
 * fills the grids and the ranking. The export methods and the grouping menu return early until
 * that report exists. Exports write a text file of the current page, CSV files or a PDF, and
 * LecternError texts they throw are shown through Dialogs.
 */
#include "reports/ui/report_window.h"

#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "core/local_settings.h"
#include "core/program_info.h"
#include "reports/report_csv.h"
#include "reports/report_file.h"
#include "reports/report_format.h"
#include "reports/report_text_export.h"
#include "reports/ui/report_pdf.h"
#include "reports/ui/report_table.h"
#include "reports/ui/score_charts.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// This is the banner height in pixels; the logo square sits inside it at a fixed place.
constexpr int kBannerHeight = 127;
constexpr QRect kLogoRect(36, 32, 72, 72);
constexpr int kFontPixels = 13;
const QString kFontFamily = u"Noto Sans CJK SC"_s;
const QString kLogoFile = u"conf/Image_q8clogo.bmp"_s;
const QString kNoGrouping = u"未选择分组"_s;
const QColor kRightColor(Qt::blue);

// Tab captions are in page order: page n uses entry n - 1.
const QStringList kTabCaptions = {u"当前题目"_s, u"成绩排名"_s, u"题目分析"_s,
                                  u"学生答题"_s, u"错题统计"_s, u"分组统计"_s};

// Sets the object name and hands back the same pointer, so widgets can be named inside the member
// initialisers.
template <typename Widget>
Widget *named(Widget *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel *pageTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(kFontPixels + 3);
    label->setFont(font);
    label->setStyleSheet(u"color: #1f4e79;"_s);
    return label;
}

// The built-in logo: a blue badge with the report's character.
QPixmap builtInLogo()
{
    QPixmap logo(kLogoRect.size());
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath badge;
    // Draws a 68 px square with a 2 px edge inside the 72 px logo, leaving room for the 3 px pen.
    badge.addRoundedRect(QRectF(2, 2, 68, 68), 14, 14);
    painter.fillPath(badge, QColor(255, 255, 255, 230));
    painter.setPen(QPen(QColor(31, 78, 121), 3));
    painter.drawPath(badge);
    QFont font(kFontFamily);
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 72, 72), Qt::AlignCenter, u"报"_s);
    return logo;
}

// With no number, the cell sorts by its text.
ReportTable::Cell text(const QString &value)
{
    return {value, std::nullopt};
}

ReportTable::Cell percentCell(const std::optional<int> &value)
{
    // A missing percentage shows empty and sorts as -1, below every real percentage.
    if (!value)
        return {QString(), -1.0};
    return {ReportFormat::upToTwoDecimals(*value) + u"%"_s, double(*value)};
}

ReportTable::Cell numberCell(double value)
{
    return {ReportFormat::upToTwoDecimals(value), value};
}

} // namespace

// Every widget the pages use is made in the member initialisers before any page is built. The
// pages go into m_pages in page order, so page n sits at index n - 1.
TfrmQ8CReport::TfrmQ8CReport(LocalSettings &settings, Dialogs &dialogs, const QString &programFolder,
                             QWidget *parent)
    : QDialog(parent),
      lbTitle(named(new QLabel(this), u"lbTitle"_s)),
      lbScoreInfo(named(new QLabel(u"总分:??  平均分:??  回答人数:??  及格人数:??  及格率:??"_s, this), u"lbScoreInfo"_s)),
      ListView1(named(new QTreeWidget(this), u"ListView1"_s)),
      Charts(named(new ScoreCharts(this), u"Chart_ScoreRes"_s)),
      dxDBGrid1(named(new ReportTable({u"题号"_s, u"正确答案"_s, u"错误率"_s, u"回答情况"_s}, this), u"dxDBGrid1"_s)),
      dxDBGrid2(named(new ReportTable({u"学生"_s, u"得分"_s, u"正确率"_s, u"回答情况"_s}, this), u"dxDBGrid2"_s)),
      dxDBGrid4(named(new ReportTable({QString(), QString(), QString()}, this), u"dxDBGrid4"_s)),
      dxDBGrid3(named(new ReportTable({u"小组"_s, u"总分"_s, u"平均分"_s, u"最高分"_s, u"成员"_s}, this),
                      u"dxDBGrid3"_s)),
      lbGroupSelected(named(new QLabel(kNoGrouping, this), u"lbGroupSelected"_s)),
      btnSelectGroup(named(new QPushButton(u"选择分组"_s, this), u"btnSelectGroup"_s)),
      btnSettings(named(new QPushButton(u"设置"_s, this), u"btnSettings"_s)),
      m_settings(settings),
      m_dialogs(dialogs)
{
    setWindowTitle(ProgramInfo::kTitle + u" - 报表"_s);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    resize(kDesignSize);
    QFont windowFont(kFontFamily);
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);
    setStyleSheet(u"TfrmQ8CReport { background: #eef4fa; }"_s);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(makeDetailPage());
    m_pages->addWidget(makeRankingPage());
    m_pages->addWidget(makeTablePage(u"题目回答明细情况:"_s, dxDBGrid1));
    m_pages->addWidget(makeTablePage(u"学生回答明细情况:"_s, dxDBGrid2));
    m_pages->addWidget(makeTablePage(u"学生错题明细情况:"_s, dxDBGrid4));
    m_pages->addWidget(makeGroupPage());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    // makeBanner also creates the tab group, which ShowReportPage relies on.
    layout->addWidget(makeBanner(programFolder));
    auto *body = new QVBoxLayout();
    body->setContentsMargins(16, 0, 16, 0);
    body->addWidget(m_pages, 1);
    body->addWidget(makeButtons());
    layout->addLayout(body, 1);

    // A click on the question-number column leaves the question grid's order as it is.
    dxDBGrid1->setUnsortableColumn(0);
    // The wrong-question grid has no captions and keeps its rows in the order fill gives them.
    dxDBGrid4->horizontalHeader()->hide();
    dxDBGrid4->setSortingEnabled(false);
    for (QWidget *widget : std::initializer_list<QWidget *>{ListView1, dxDBGrid1, dxDBGrid2, dxDBGrid3, dxDBGrid4})
        addContextMenu(widget);
    addKeys();
    // The arrow-key shortcuts are switched on or off whenever the focus moves, through
    // updateArrowKeys.
    connect(qApp, &QApplication::focusChanged, this, &TfrmQ8CReport::updateArrowKeys);
}

TfrmQ8CReport::~TfrmQ8CReport()
{
    // Hiding the window on destruction moves the focus: this half-destroyed window must not hear of it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QWidget *TfrmQ8CReport::makeBanner(const QString &programFolder)
{
    // The banner is laid out by hand: the logo, heading and activity title get fixed places, and
    // the layout only puts the tabs at its bottom right.
    auto *banner = named(new QWidget(this), u"Image_Banner"_s);
    banner->setFixedHeight(kBannerHeight);
    banner->setAttribute(Qt::WA_StyledBackground);
    banner->setStyleSheet(u"#Image_Banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "_s
                          u"stop:0 #1f4e79, stop:1 #3d85c6); }"_s);
    auto *logo = named(new QLabel(banner), u"Image_q8clogo"_s);
    logo->setGeometry(kLogoRect);
    // A logo file under the program folder replaces the drawn badge when it loads. An empty
    // folder, or a file that fails to load, gives the badge.
    const QString logoFile = programFolder.isEmpty() ? QString() : programFolder + u"/"_s + kLogoFile;
    const QPixmap custom(logoFile);
    logo->setPixmap(!logoFile.isEmpty() && !custom.isNull()
                        ? custom.scaled(kLogoRect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : builtInLogo());

    auto *heading = new QLabel(u"答题报表"_s, banner);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(26);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setStyleSheet(u"color: white;"_s);
    // kLogoRect.right() is 107, so the text starts 20 px past the logo.
    heading->move(kLogoRect.right() + 20, 34);
    lbTitle->setParent(banner);
    lbTitle->setStyleSheet(u"color: #dbe9f7;"_s);
    lbTitle->setGeometry(kLogoRect.right() + 20, 74, 560, 22);

    auto *tabs = makeTabs();
    tabs->setParent(banner);
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(0, 0, 16, 0);
    bannerLayout->addStretch(1);
    bannerLayout->addWidget(tabs, 0, Qt::AlignBottom);
    return banner;
}

QWidget *TfrmQ8CReport::makeTabs()
{
    auto *tabs = new QWidget(this);
    auto *layout = new QHBoxLayout(tabs);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Button ids equal page numbers, 1 to kReportPageCount, so a click passes the page straight to
    // ShowReportPage.
    m_tabs = new QButtonGroup(this);
    for (int page = 1; page <= kReportPageCount; ++page) {
        auto *tab = named(new QToolButton(tabs), u"Tab%1"_s.arg(page));
        tab->setText(kTabCaptions[page - 1]);
        tab->setCheckable(true);
        tab->setStyleSheet(u"QToolButton { color: white; background: rgba(255,255,255,40); border: none; "_s
                           u"border-top-left-radius: 6px; border-top-right-radius: 6px; padding: 6px 10px; }"_s
                           u"QToolButton:checked { color: #1f4e79; background: #eef4fa; font-weight: bold; }"_s);
        m_tabs->addButton(tab, page);
        layout->addWidget(tab);
    }
    connect(m_tabs, &QButtonGroup::idClicked, this, &TfrmQ8CReport::ShowReportPage);
    return tabs;
}

QWidget *TfrmQ8CReport::makeDetailPage()
{
    auto *page = named(new QWidget(this), u"RzPanelDetail"_s);
    auto *layout = new QVBoxLayout(page);
    // ShowQuestionDetail empties and refills m_detailLines each time. The scroll area lets a long
    // question grow past the page.
    m_detailArea = new QWidget(page);
    m_detailLines = new QVBoxLayout(m_detailArea);
    m_detailLines->setSpacing(6);
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_detailArea);
    layout->addWidget(scroll);
    return page;
}

QWidget *TfrmQ8CReport::makeRankingPage()
{
    auto *page = named(new QWidget(this), u"RzPanelScore"_s);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageTitle(u"得分排名与分布情况:"_s, page));
    QFont infoFont = lbScoreInfo->font();
    infoFont.setBold(true);
    lbScoreInfo->setFont(infoFont);
    layout->addWidget(lbScoreInfo);
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels({u"学生"_s, u"名次"_s, u"分数"_s});
    ListView1->setRootIsDecorated(false);
    ListView1->setAlternatingRowColors(true);
    ListView1->setUniformRowHeights(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    ListView1->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The list takes two parts of the width and the charts five.
    auto *splitter = new QSplitter(page);
    splitter->addWidget(ListView1);
    splitter->addWidget(Charts);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 5);
    layout->addWidget(splitter, 1);
    return page;
}

// When given, the above widget sits between the title and the table.
QWidget *TfrmQ8CReport::makeTablePage(const QString &title, ReportTable *table, QWidget *above)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(pageTitle(title, page));
    if (above)
        layout->addWidget(above);
    layout->addWidget(table, 1);
    return page;
}

QWidget *TfrmQ8CReport::makeGroupPage()
{
    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(lbGroupSelected, 1);
    barLayout->addWidget(btnSelectGroup);
    barLayout->addWidget(btnSettings);
    btnSettings->hide();
    connect(btnSelectGroup, &QPushButton::clicked, this, &TfrmQ8CReport::chooseGrouping);
    // After the signal, the grid is refilled from the grouping saved in the settings.
    connect(btnSettings, &QPushButton::clicked, this, [this] {
        emit settingsRequested();
        FillGroupStatistics(m_settings.main.curStuGroup);
    });
    return named(makeTablePage(u"分组统计情况:"_s, dxDBGrid3, bar), u"RzPanelSummary"_s);
}

QWidget *TfrmQ8CReport::makeButtons()
{
    auto *buttons = new QWidget(this);
    auto *layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(0, 4, 0, 0);
    const auto add = [&](const QString &caption, const QString &name, void (TfrmQ8CReport::*slot)()) {
        auto *button = named(new QPushButton(caption, buttons), name);
        // With auto-default off, Enter in the dialog presses none of these buttons.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, slot);
        layout->addWidget(button);
        return button;
    };
    add(u"导出到文件"_s, u"btnExportText"_s, &TfrmQ8CReport::exportPage);
    add(u"导出成绩表(CSV)"_s, u"btnExportCsv"_s, &TfrmQ8CReport::exportCsv);
    add(u"导出PDF"_s, u"btnExportPdf"_s, &TfrmQ8CReport::exportPdf);
    layout->addStretch(1);
    // Esc closes the window through the dialog's own reject.
    add(u"关闭"_s, u"btnCancel"_s, &TfrmQ8CReport::reject);
    return buttons;
}

void TfrmQ8CReport::addContextMenu(QWidget *widget)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both actions work on the whole window, whichever list was clicked: refresh keeps the page,
    // and export writes the current page.
    connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(u"刷新"_s, this, &TfrmQ8CReport::refreshAndStay);
        menu.addAction(u"导出到文件"_s, this, &TfrmQ8CReport::exportPage);
        menu.exec(widget->mapToGlobal(at));
    });
}

void TfrmQ8CReport::addKeys()
{
    // Each shortcut is kept in m_arrowActions, so updateArrowKeys can switch all four together.
    const auto add = [this](Qt::Key key, auto handler) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
        m_arrowActions.append(action);
    };
    // Steps through page numbers 1 to kReportPageCount with wrap-around, skipping hidden tabs. For
    // example, going left from page 2 with tab 1 hidden lands on the last page. It stops back at
    // the start page when no other tab is visible.
    const auto visiblePages = [this](int from, int step) {
        int page = from;
        do
            page = (page - 1 + step + kReportPageCount) % kReportPageCount + 1;
        while (m_tabs->button(page)->isHidden() && page != from);
        return page;
    };
    add(Qt::Key_Left, [=, this] { ShowReportPage(visiblePages(m_currentPage, -1)); });
    add(Qt::Key_Right, [=, this] { ShowReportPage(visiblePages(m_currentPage, 1)); });
    // On the detail page, Up shows the question with its key and Down shows it without.
    add(Qt::Key_Up, [this] { m_currentPage == 1 ? ShowQuestionDetail(true) : moveOnPage(-1); });
    add(Qt::Key_Down, [this] { m_currentPage == 1 ? ShowQuestionDetail(false) : moveOnPage(1); });
}

// The ranking list and the two big grids use the arrow keys themselves while they have the focus.
void TfrmQ8CReport::updateArrowKeys()
{
    const QWidget *focus = QApplication::focusWidget();
    // With the group grid or the wrong-question grid focused, the shortcuts stay on, and Up and
    // Down move their rows through moveOnPage.
    const bool ownArrows = focus == ListView1 || focus == dxDBGrid1 || focus == dxDBGrid2;
    for (QAction *action : m_arrowActions)
        action->setEnabled(!ownArrows);
}

void TfrmQ8CReport::moveOnPage(int step)
{
    switch (ReportPage(m_currentPage)) {
    case ReportPage::Ranking:
        moveRankingFocus(step > 0);
        break;
    case ReportPage::Questions:
        dxDBGrid1->moveCurrentRow(step);
        break;
    case ReportPage::Students:
        dxDBGrid2->moveCurrentRow(step);
        break;
    case ReportPage::WrongQuestions:
        dxDBGrid4->moveCurrentRow(step);
        break;
    case ReportPage::Groups:
        dxDBGrid3->moveCurrentRow(step);
        break;
    case ReportPage::Detail:
        break;
    }
}

// One screen of rows at a time.
void TfrmQ8CReport::moveRankingFocus(bool down)
{
    const int count = ListView1->topLevelItemCount();
    if (count == 0)
        return;
    // A screen is the number of rows the viewport shows, but never fewer than
    // kMinimumRowsPerScreen.
    const int screen = std::max(ListView1->viewport()->height() / kRankingRowHeight, kMinimumRowsPerScreen);
    QTreeWidgetItem *current = ListView1->currentItem();
    int row;
    if (!current)
        row = down ? std::max(ListView1->indexOfTopLevelItem(ListView1->itemAt(0, 0)), 0) : 0;
    else
        row = std::clamp(ListView1->indexOfTopLevelItem(current) + (down ? screen : -screen), 0, count - 1);
    ListView1->setCurrentItem(ListView1->topLevelItem(row));
    ListView1->scrollToItem(ListView1->topLevelItem(row));
}

void TfrmQ8CReport::SetRecords(const ReportRecords &records)
{
    // Takes records without a source: the source is dropped, and the window title is left as it
    // is. Nothing changes on screen until RefreshReport.
    m_source.reset();
    m_records = records;
}

void TfrmQ8CReport::SetSource(ReportSource source)
{
    m_source = std::move(source);
    // The records are taken from the source now; the report is built from them only at
    // RefreshReport.
    m_records = m_source->records();
    setWindowTitle(m_source->caption());
}

void TfrmQ8CReport::SetDetails(TAnswerDetailRec withKey, TAnswerDetailRec withoutKey)
{
    m_detailWithKey = std::move(withKey);
    m_detailWithoutKey = std::move(withoutKey);
}

// Builds a fresh report from m_records with the session's real-name and rank options, then fills
// each grid and the ranking.
void TfrmQ8CReport::RefreshReport()
{
    m_report = std::make_unique<ActivityReport>(ReportData::capture(m_records),
                                                ReportOptions{m_settings.session.showRealName,
                                                              m_settings.session.showRankInReport});
    lbTitle->setText(m_report->data().activityCaption);
    // The detail tab shows only when SetDetails gave a question with its key. The window then
    // opens on that tab, and otherwise on the question page.
    const bool detail = m_detailWithKey.hasQuestion();
    m_tabs->button(1)->setVisible(detail);
    fillQuestions();
    fillStudents();
    fillWrongQuestions();
    // Reapplies the grouping saved in the settings; an unknown key leaves the group page as it
    // was.
    FillGroupStatistics(m_settings.main.curStuGroup);
    fillRanking();
    // This comes last, so the pages are filled before the first one is shown.
    ShowReportPage(detail ? 1 : 2);
}

void TfrmQ8CReport::fillRanking()
{
    const RankingPage &page = m_report->ranking();
    lbScoreInfo->setText(page.summary);
    ListView1->clear();
    ListView1->headerItem()->setText(1, page.rankCaption);
    for (const RankingRow &row : page.rows) {
        auto *item = new QTreeWidgetItem(ListView1, {row.student, row.rank, row.score});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The first row is selected only when the ranking has a rank column caption.
    if (!page.rankCaption.isEmpty() && ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    Charts->show(page);
}

void TfrmQ8CReport::fillQuestions()
{
    QList<QList<ReportTable::Cell>> rows;
    for (const QuestionRow &row : m_report->questionRows()) {
        bool numeric = false;
        // A numeric question number sorts as a number, so 10 comes after 9; anything else sorts as
        // text.
        const int qno = row.qno.toInt(&numeric);
        rows.append({{row.qno, numeric ? std::optional<double>(qno) : std::nullopt},
                     text(row.rightAnswer),
                     percentCell(row.wrongPercent),
                     text(row.summary)});
    }
    dxDBGrid1->fill(rows, true);
    // The grid opens sorted by error rate, highest first, and the totals row still ends last.
    dxDBGrid1->sortByColumn(2, Qt::DescendingOrder);
}

void TfrmQ8CReport::fillStudents()
{
    QList<QList<ReportTable::Cell>> rows;
    for (const StudentRow &row : m_report->studentRows())
        rows.append({text(row.student), text(row.score), percentCell(row.scorePercent), text(row.summary)});
    dxDBGrid2->fill(rows, true);
}

void TfrmQ8CReport::fillWrongQuestions()
{
    QList<QList<ReportTable::Cell>> rows;
    for (const QStringList &cells : m_report->wrongQuestionRows()) {
        QList<ReportTable::Cell> row;
        for (int i = 0; i < ActivityReport::kWrongCellsPerRow; ++i)
            row.append(text(cells.value(i)));
        rows.append(row);
    }
    dxDBGrid4->fill(rows, false);
    // All columns share the width equally, overriding the sizing done by fill.
    dxDBGrid4->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Refills the group grid only for a grouping the report knows. Only then is the key remembered and
// shown, so exports use the last grouping that filled the grid.
void TfrmQ8CReport::FillGroupStatistics(const QString &groupingKey)
{
    if (!m_report)
        return;
    const auto rows = m_report->groupRows(groupingKey);
    if (!rows)
        return;
    m_groupingKey = groupingKey;
    lbGroupSelected->setText(groupingKey);
    QList<QList<ReportTable::Cell>> cells;
    for (const GroupRow &row : *rows)
        cells.append({text(row.name), numberCell(row.sum), numberCell(row.average), numberCell(row.maximum),
                      text(row.members)});
    dxDBGrid3->fill(cells, false);
}

std::optional<QList<GroupRow>> TfrmQ8CReport::shownGroups() const
{
    // Returns nothing while no grouping has been shown, so exports leave the group section out.
    return m_report && !m_groupingKey.isEmpty() ? m_report->groupRows(m_groupingKey) : std::nullopt;
}

void TfrmQ8CReport::chooseGrouping()
{
    // Groupings need the activity's class.
    if (!m_report || !m_report->data().hasClass)
        return;
    QMenu menu(this);
    // Adds one submenu per grouping of the subject saved in the settings. A choice saves its key
    // to the settings before filling the grid.
    for (const GroupingMenu &grouping : m_report->groupingMenus(m_settings.main.curSubject)) {
        QMenu *submenu = menu.addMenu(grouping.title);
        if (grouping.choices.isEmpty())
            submenu->addAction(u"无"_s)->setEnabled(false);
        for (const GroupingChoice &choice : grouping.choices)
            submenu->addAction(choice.caption, this, [this, key = choice.key] {
                m_settings.main.curStuGroup = key;
                m_settings.SaveMainSettings();
                FillGroupStatistics(key);
            });
    }
    // The menu opens just below the button.
    menu.exec(btnSelectGroup->mapToGlobal(QPoint(0, btnSelectGroup->height())));
}

void TfrmQ8CReport::ShowReportPage(int page)
{
    // Page numbers outside 1 to kReportPageCount are ignored.
    if (page < 1 || page > kReportPageCount)
        return;
    m_currentPage = page;
    m_pages->setCurrentIndex(page - 1);
    m_tabs->button(page)->setChecked(true);
    // Entering the detail page always rebuilds it with the key shown.
    if (page == 1)
        ShowQuestionDetail(true);
}

void TfrmQ8CReport::ShowQuestionDetail(bool showKey)
{
    const TAnswerDetailRec &detail = showKey ? m_detailWithKey : m_detailWithoutKey;
    // Updates are held off while the old lines are deleted and the new ones added, and are
    // switched back on at the end.
    setUpdatesEnabled(false);
    // takeAt hands back each item in turn. Spacings and stretches have no widget, so only the
    // labels and the counts row are deleted along with them.
    while (QLayoutItem *item = m_detailLines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addLine = [this](const QString &line, const QString &style) {
        auto *label = new QLabel(line, m_detailArea);
        label->setWordWrap(true);
        label->setStyleSheet(style);
        m_detailLines->addWidget(label);
        return label;
    };
    if (!detail.title.isEmpty()) {
        QLabel *title = addLine(detail.title, u"color: #1f4e79;"_s);
        QFont font = title->font();
        font.setBold(true);
        font.setPixelSize(kFontPixels + 3);
        title->setFont(font);
    }
    for (qsizetype i = 0; i < detail.optionLines.size(); ++i) {
        // Empty option lines are skipped, but i still counts them, so rightOption indexes the full
        // option list.
        if (detail.optionLines[i].isEmpty())
            continue;
        // With the key shown, the right option gets a tick in kRightColor and the others get a
        // cross in black. Without the key, every option is plain black.
        const bool right = i == detail.rightOption;
        if (!showKey)
            addLine(detail.optionLines[i], u"color: black;"_s);
        else
            addLine((right ? u"✔ "_s : u"✘ "_s) + detail.optionLines[i],
                    right ? u"color: %1;"_s.arg(kRightColor.name()) : u"color: black;"_s);
    }
    m_detailLines->addSpacing(14);
    for (const QString &line : {detail.noAnswerLine, detail.absentLine})
        if (!line.isEmpty())
            addLine(line, u"color: black;"_s);
    // One widget for the row, so that the next layout removes its labels with it.
    auto *countsRow = new QWidget(m_detailArea);
    auto *counts = new QHBoxLayout(countsRow);
    counts->setContentsMargins(0, 0, 0, 0);
    for (const QString &count : {detail.answeredText, detail.rightText, detail.wrongText})
        if (!count.isEmpty())
            counts->addWidget(new QLabel(count, countsRow));
    counts->addStretch(1);
    m_detailLines->addWidget(countsRow);
    m_detailLines->addStretch(1);
    setUpdatesEnabled(true);
}

void TfrmQ8CReport::refreshAndStay()
{
    // RefreshReport jumps to the detail or question page, so the page shown before is restored
    // after a refresh that succeeds.
    const int page = m_currentPage;
    try {
        RefreshReport();
    } catch (const LecternError &error) {
        // On failure, the error text is shown and the current page is left as it is.
        m_dialogs.showMessage(windowTitle(), error.text(), Dialogs::Icon::Error);
        return;
    }
    ShowReportPage(page);
}

void TfrmQ8CReport::ExportPageTo(const QString &path) const
{
    if (!m_report)
        return;
    // Writes the current page's lines, with the shown groups, encoded by ReportTextExport, through
    // ReportFile::write.
    ReportFile::write(path, ReportTextExport::encode(ReportTextExport::lines(*m_report, ReportPage(m_currentPage),
                                                                             shownGroups())));
}

QStringList TfrmQ8CReport::ExportCsvTo(const QString &folder) const
{
    if (!m_report)
        return {};
    // Files are named after the activity id. exportCsv lists the returned paths to the teacher.
    return ReportCsv::writeFiles(*m_report, folder, u"activity-%1"_s.arg(m_report->data().activityId));
}

namespace {
// This is the pixel size of each chart picture in the PDF, whose HTML draws it 600 wide.
const QSize kPdfChartSize(900, 540);
} // namespace

void TfrmQ8CReport::ExportPdfTo(const QString &path) const
{
    if (!m_report)
        return;
    // The chart itself at the size of the picture in the document, whatever its view's: a
    // view on a page not shown yet has hardly any size, and its layout keeps it so.
    const auto image = [](QChartView *view) {
        QChart *chart = view->chart();
        const QSizeF shown = chart->size();
        // Resizing the chart lays it out at the picture's size. The old size is put back after
        // rendering, so the view in the window is unchanged.
        chart->resize(kPdfChartSize);
        QImage picture(kPdfChartSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // Renders the part of the scene the chart covers, starting from the chart's position, into
        // the whole picture.
        view->scene()->render(&painter, QRectF(QPointF(), kPdfChartSize), QRectF(chart->pos(), kPdfChartSize));
        painter.end();
        chart->resize(shown);
        return picture;
    };
    ReportPdf::write(path, *m_report, {image(Charts->barView()), image(Charts->pieView())}, shownGroups());
}

void TfrmQ8CReport::exportPage()
{
    QFileDialog dialog(this, u"导出到文件"_s, QString(), u"文本文件(*.txt)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"txt"_s);
    // A cancelled dialog, or one with no chosen file, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    try {
        ExportPageTo(path);
        // Opens the written file with the system's handler for it; this is only reached when
        // writing did not throw.
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const LecternError &error) {
        m_dialogs.showMessage(windowTitle(), error.text(), Dialogs::Icon::Error);
    }
}

void TfrmQ8CReport::exportCsv()
{
    const QString folder = QFileDialog::getExistingDirectory(this, u"导出成绩表到文件夹"_s);
    if (folder.isEmpty())
        return;
    try {
        const QStringList paths = ExportCsvTo(folder);
        // Lists every file written, one per line.
        m_dialogs.showMessage(windowTitle(), u"已导出：\n"_s + paths.join(u'\n'), Dialogs::Icon::Information);
    } catch (const LecternError &error) {
        m_dialogs.showMessage(windowTitle(), error.text(), Dialogs::Icon::Error);
    }
}

void TfrmQ8CReport::exportPdf()
{
    QFileDialog dialog(this, u"导出PDF"_s, QString(), u"PDF 文件(*.pdf)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(u"pdf"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    try {
        // As with the text export, the PDF is opened only after it has been written.
        ExportPdfTo(path);
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    } catch (const LecternError &error) {
        m_dialogs.showMessage(windowTitle(), error.text(), Dialogs::Icon::Error);
    }
}

void TfrmQ8CReport::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The window is placed only on its first show, so a later show keeps it where the teacher
    // moved it.
    if (!m_placed) {
        m_placed = true;
        placeOverOwner();
    }
}

// Over the owner window (or the application's main window), maximised when it is.
void TfrmQ8CReport::placeOverOwner()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    int minimumHeight = kMinimumHeightOverWindow;
    if (!owner) {
        // Without a parent, the active window serves as owner unless it is this dialog, and a
        // different minimum height applies then.
        owner = QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
        minimumHeight = kMinimumHeightOverApplication;
    }
    if (!owner)
        return;
    // A maximised owner makes this window maximised too. Otherwise the window takes the owner's
    // left, top and width, and the owner's height raised to the minimum if shorter.
    if (owner->isMaximized()) {
        showMaximized();
        return;
    }
    const QRect frame = owner->geometry();
    setGeometry(frame.left(), frame.top(), frame.width(), std::max(frame.height(), minimumHeight));
}
