#pragma once

#include <QWidget>

struct RankingPage;
class QChart;
class QChartView;

// The score distribution: a bar per band above a pie of the same bands, the pie taking
// half of the panel's height. Each band shows its share and its number of students; the
// band with most students is dark blue in the pie.
class ScoreCharts final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kPieShare = 0.5;
    static constexpr int kMinimumHeightForShare = 100;

    explicit ScoreCharts(QWidget *parent = nullptr);

    void show(const RankingPage &page);
    QChartView *barView() const { return m_barView; }
    QChartView *pieView() const { return m_pieView; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QChartView *m_barView;
    QChartView *m_pieView;
};
