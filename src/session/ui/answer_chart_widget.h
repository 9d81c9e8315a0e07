#pragma once

#include "session/answer_statistics.h"

#include <QChartView>

#include <vector>

class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QGraphicsTextItem;
class QValueAxis;

// The answer distribution as a bar chart: one bar per entry, each marked above with its
// label and count; with the answer shown the key's bar stands out.
class AnswerChartWidget : public QChartView
{
    Q_OBJECT

public:
    explicit AnswerChartWidget(QWidget *parent = nullptr);

    // key: the question's key while the answer is shown, else empty.
    void setEntries(const AnswerStatistics::Entries &entries, const QString &key = {});
    QStringList barLabels() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setBars(const QStringList &categories);
    void fitAxis(int highest);
    // index: of the key's bar, or -1.
    void selectKeyBar(int index);
    void placeMarks();
    int markPixels() const;

    QBarSeries *m_series = nullptr;
    QBarSet *m_counts = nullptr;
    QBarCategoryAxis *m_categories = nullptr;
    QValueAxis *m_values = nullptr;
    std::vector<QGraphicsTextItem *> m_marks; // owned by the chart's scene
};
