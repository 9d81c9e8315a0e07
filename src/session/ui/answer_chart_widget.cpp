#include "session/ui/answer_chart_widget.h"

#include "session/ui/projector_style.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QTextOption>
#include <QValueAxis>

#include <algorithm>

namespace {

const QColor kBar(0x15, 0x65, 0xC0);
const QColor kKeyBar(0x2E, 0x7D, 0x32);
constexpr int kMaxTicks = 6;
// Room above the tallest bar for its two-line mark, as a share of the bar.
constexpr double kHeadroom = 0.45;

// The first of 1, 2, 5, 10, 20, 50, ... that divides top into at most kMaxTicks steps.
int tickStep(int top)
{
    for (int magnitude = 1;; magnitude *= 10)
        for (int base : {1, 2, 5})
            if (top / (base * magnitude) <= kMaxTicks)
                return base * magnitude;
}

} // namespace

// The view is built around our chart: a view made without one makes a chart of its own,
// which setChart would then drop from the scene without deleting it.
AnswerChartWidget::AnswerChartWidget(QWidget *parent) : QChartView(new QChart, parent)
{
    QChart *chart = this->chart();
    chart->legend()->hide();
    chart->setMargins(QMargins(8, 8, 8, 8));
    chart->setBackgroundRoundness(0);
    m_series = new QBarSeries;
    m_counts = new QBarSet(QString());
    m_counts->setColor(kBar);
    m_counts->setBorderColor(kBar);
    m_counts->setSelectedColor(kKeyBar);
    m_series->append(m_counts);
    m_series->setBarWidth(0.6);
    chart->addSeries(m_series);
    m_categories = new QBarCategoryAxis;
    m_categories->setLabelsVisible(false); // the marks name every bar
    m_values = new QValueAxis;
    m_values->setTickType(QValueAxis::TicksDynamic);
    m_values->setTickAnchor(0);
    m_values->setLabelsVisible(false); // the marks give every count
    chart->addAxis(m_categories, Qt::AlignBottom);
    chart->addAxis(m_values, Qt::AlignLeft);
    m_series->attachAxis(m_categories);
    m_series->attachAxis(m_values);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(320, 240);
    connect(chart, &QChart::plotAreaChanged, this, &AnswerChartWidget::placeMarks);
}

void AnswerChartWidget::setEntries(const AnswerStatistics::Entries &entries, const QString &key)
{
    QStringList categories;
    for (const AnswerStatistics::Entry &entry : entries)
        categories.append(entry.first);
    if (categories != m_categories->categories())
        setBars(categories);
    int highest = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int count = entries.at(i).second;
        if (m_counts->at(i) != count) {
            m_counts->replace(i, count);
            m_marks[size_t(i)]->setPlainText(
                ProjectorStyle::displayText(AnswerStatistics::chartBarLabel(entries.at(i))));
        }
        highest = std::max(highest, count);
    }
    fitAxis(highest);
    const QString trimmedKey = key.trimmed();
    selectKeyBar(trimmedKey.isEmpty() ? -1 : int(categories.indexOf(trimmedKey)));
    placeMarks();
}

// A bar at 0 and its mark for each category; the counts follow.
void AnswerChartWidget::setBars(const QStringList &categories)
{
    m_counts->remove(0, m_counts->count());
    for (QGraphicsTextItem *mark : m_marks)
        delete mark;
    m_marks.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        m_counts->append(0);
        auto *mark = new QGraphicsTextItem(chart());
        mark->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
        mark->setPlainText(ProjectorStyle::displayText(AnswerStatistics::chartBarLabel({categories.at(i), 0})));
        mark->setZValue(chart()->zValue() + 10);
        m_marks.push_back(mark);
    }
    m_categories->setCategories(categories);
}

// Room above the highest bar for its mark, in steps of a round size.
void AnswerChartWidget::fitAxis(int highest)
{
    const int wanted = std::max(int(highest * (1 + kHeadroom)) + 1, 2);
    const int step = tickStep(wanted);
    const int top = (wanted + step - 1) / step * step;
    // The axis lays its ticks out at each change: never a small step over a large range.
    if (step > m_values->tickInterval()) {
        m_values->setTickInterval(step);
        m_values->setRange(0, top);
    } else if (step < m_values->tickInterval() || top != m_values->max()) {
        m_values->setRange(0, top);
        m_values->setTickInterval(step);
    }
}

void AnswerChartWidget::selectKeyBar(int index)
{
    if (m_counts->selectedBars() == (index < 0 ? QList<int>() : QList<int> {index}))
        return;
    m_counts->deselectAllBars();
    if (index >= 0)
        m_counts->selectBar(index);
}

QStringList AnswerChartWidget::barLabels() const
{
    QStringList labels;
    for (const QGraphicsTextItem *mark : m_marks)
        labels.append(mark->toPlainText());
    return labels;
}

void AnswerChartWidget::resizeEvent(QResizeEvent *event)
{
    QChartView::resizeEvent(event);
    placeMarks();
}

int AnswerChartWidget::markPixels() const
{
    // About 1/14 of the chart's height, narrower for many bars: a chart beside the class
    // on the projector is a third of the screen high.
    const int byHeight = height() / 14;
    const int byWidth = m_marks.empty() ? byHeight : int(width() / (m_marks.size() * 3.2));
    return std::max(std::min(byHeight, byWidth), ProjectorStyle::kMinTextPixels);
}

void AnswerChartWidget::placeMarks()
{
    const QFont font = ProjectorStyle::font(markPixels(), true);
    const double slot = chart()->plotArea().width() / std::max<size_t>(m_marks.size(), 1);
    for (size_t i = 0; i < m_marks.size(); ++i) {
        QGraphicsTextItem *mark = m_marks[i];
        // Either lays the mark's text out anew.
        if (mark->font() != font)
            mark->setFont(font);
        if (mark->textWidth() != slot)
            mark->setTextWidth(slot);
        const QPointF top = chart()->mapToPosition(QPointF(double(i), m_counts->at(qsizetype(i))), m_series);
        const QRectF box = mark->boundingRect();
        mark->setPos(top.x() - box.width() / 2, top.y() - box.height() - 4);
    }
}
