#pragma once

#include <QList>
#include <QString>

#include <optional>

// The full mark, the pass line and the score bands of the distribution chart: the failing
// band from 0 to the pass line, then bands of equal width up to the full mark.
class ScoreBands
{
public:
    static constexpr double kPassShare = 0.6;
    static constexpr double kFallbackFullMark = 100;
    static constexpr double kTolerance = 1e-7;

    // The answered questions' total, else the whole sheet's, else 100.
    static double fullMarkOf(double answeredTotal, double sheetTotal);

    explicit ScoreBands(double fullMark);

    double fullMark() const { return m_fullMark; }
    double passLine() const { return m_passLine; }
    int count() const { return int(m_bounds.size()); }
    // Upper bound of each band; the last is the full mark.
    const QList<double> &bounds() const { return m_bounds; }
    // Nothing for a score below 0 or above the full mark.
    std::optional<int> bandOf(double score) const;
    // "0-59", "60-69", …, "90-100".
    QString label(int band) const;

private:
    double m_fullMark;
    double m_passLine;
    QList<double> m_bounds;
};
