/*
 * Draws the score bands of a ranking page twice: as horizontal bars of student counts, and as a
 * pie whose slices carry each band's percentage share. The constructor stacks the two chart views,
 * and the bar view takes the free height. Each call to show() clears both charts and rebuilds
 * their series and axes, so it can be called again for every refresh. resizeEvent keeps the pie at
 * a fixed share of the panel's height.
 */
#include "reports/ui/score_charts.h"

#include "reports/activity_report.h"
#include "reports/report_format.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

const QColor kBarColor(105, 255, 119);
const QColor kHighlightColor(4, 78, 151);

// Each view owns a new chart, and both views get the same antialiasing and 4-pixel margins.
QChartView *chartView(QWidget *parent)
{
    auto *view = new QChartView(new QChart(), parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->setMargins(QMargins(4, 4, 4, 4));
    return view;
}

} // namespace

// The bar view has stretch 1 and the pie has none, so the bars take whatever height the pie's
// fixed height leaves. The bar legend is hidden because there is only one bar set.
ScoreCharts::ScoreCharts(QWidget *parent) : QWidget(parent), m_barView(chartView(this)), m_pieView(chartView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_barView, 1);
    layout->addWidget(m_pieView);
    m_barView->chart()->setTitle(u"分数段分布情况"_s);
    m_barView->chart()->legend()->hide();
    m_pieView->chart()->legend()->setAlignment(Qt::AlignRight);
}

void ScoreCharts::show(const RankingPage &page)
{
    QChart *bars = m_barView->chart();
    QChart *pie = m_pieView->chart();
    // The old series are removed first so that a repeated show() does not stack a second set of
    // bars or slices onto the first.
    bars->removeAllSeries();
    pie->removeAllSeries();
    // A removed axis is the caller's again.
    for (QAbstractAxis *axis : bars->axes()) {
        bars->removeAxis(axis);
        delete axis;
    }

    auto *barSeries = new QHorizontalBarSeries();
    auto *counts = new QBarSet(u"人数"_s);
    counts->setColor(kBarColor);
    counts->setBorderColor(kBarColor.darker(130));
    auto *pieSeries = new QPieSeries();
    QStringList categories;
    // Starting at 1 keeps the count axis at least 0..1 when every band is empty.
    int most = 1;
    for (qsizetype band = 0; band < page.bands.size(); ++band) {
        const BandCount &count = page.bands[band];
        const QString mark = ActivityReport::bandMarkText(count.count, page.countedInBands);
        categories << count.label + u"  "_s + mark;
        counts->append(count.count);
        most = std::max(most, count.count);
        // The share is taken of the students counted in bands: 3 of 12 gives 25 before formatting.
        // With no one counted, every slice reads 0%.
        QPieSlice *slice = pieSeries->append(
            ReportFormat::upToTwoDecimals(page.countedInBands > 0 ? count.count * 100.0 / page.countedInBands : 0) +
                u"%"_s,
            count.count);
        // An empty band keeps its zero slice, so slices stay in band order for the legend loop
        // below, but it shows no label.
        slice->setLabelVisible(count.count > 0);
        // The highlighted band is coloured and pulled out only when it has students.
        if (band == page.highlightedBand && count.count > 0) {
            slice->setColor(kHighlightColor);
            slice->setExploded(true);
        }
    }
    barSeries->append(counts);
    barSeries->setBarWidth(0.6);
    bars->addSeries(barSeries);
    auto *bandAxis = new QBarCategoryAxis();
    bandAxis->append(categories);
    bars->addAxis(bandAxis, Qt::AlignLeft);
    barSeries->attachAxis(bandAxis);
    // Whole students on the axis, at most ten steps.
    const int step = most <= 10 ? 1 : most <= 20 ? 2 : most <= 50 ? 5 : 10 * ((most + 99) / 100);
    auto *countAxis = new QValueAxis();
    countAxis->setRange(0, (most + step - 1) / step * step);
    countAxis->setTickType(QValueAxis::TicksDynamic);
    // Anchoring at 0 puts every tick on a multiple of the step.
    countAxis->setTickAnchor(0);
    countAxis->setTickInterval(step);
    countAxis->setLabelFormat(u"%d"_s);
    bars->addAxis(countAxis, Qt::AlignBottom);
    barSeries->attachAxis(countAxis);

    pieSeries->setPieSize(0.6);
    pie->addSeries(pieSeries);
    // The slices carry their shares, the legend names the bands with their students: the
    // whole mark does not fit beside a slice.
    const QList<QLegendMarker *> markers = pie->legend()->markers(pieSeries);
    // Each band appended exactly one slice, so the markers follow band order. The loop is bounded
    // by both lists in case they differ in size.
    for (qsizetype band = 0; band < markers.size() && band < page.bands.size(); ++band)
        markers[band]->setLabel(page.bands[band].label + u" 分："_s + QString::number(page.bands[band].count) +
                                u"人"_s);
}

void ScoreCharts::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // For example, a panel 400 high gets a pie 200 high. At 100 or less the pie keeps whatever
    // fixed height it had before.
    if (height() > kMinimumHeightForShare)
        m_pieView->setFixedHeight(int(std::lround(kPieShare * height())));
}
