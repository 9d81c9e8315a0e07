/*
 * Derives the distribution chart's bands from a full mark. The constructor fixes the pass line at
 * kPassShare of the mark and builds a list of upper bounds whose first entry is the pass line,
 * which closes the failing band. bandOf and label both walk that same list.
 */
#include "reports/score_bands.h"

#include "reports/report_format.h"

#include <algorithm>
#include <cmath>

double ScoreBands::fullMarkOf(double answeredTotal, double sheetTotal)
{
    if (answeredTotal > 0)
        return answeredTotal;
    return sheetTotal > 0 ? sheetTotal : kFallbackFullMark;
}

ScoreBands::ScoreBands(double fullMark) : m_fullMark(fullMark > 0 ? fullMark : kFallbackFullMark)
{
    m_passLine = kPassShare * m_fullMark;
    // This sets the step count. For example, full mark 100 gives ceil(10) = 10 steps of 10, and
    // full mark 20 gives 20, halved to 10 steps of 2.
    int n = 10;
    if (m_fullMark <= 20)
        n = int(std::ceil(m_fullMark - kTolerance));
    else if (m_fullMark <= 150)
        n = int(std::ceil(m_fullMark / 10 - kTolerance));
    if (n > 15)
        n /= 2;
    n = std::max(n, 1);
    const double width = m_fullMark / n;
    std::optional<int> first;
    for (int i = 0; i < n; ++i) {
        // Steps that end below the pass line fold into the failing band. For 100, the steps from i
        // = 5 give the bounds 60, 70, 80, 90, 100.
        if ((i + 1) * width < m_passLine - kTolerance)
            continue;
        if (!first)
            first = i;
        m_bounds.append(m_passLine + (i - *first) * width);
    }
    // The steps above the pass line may stop short of the full mark: the last band reaches it.
    if (m_bounds.isEmpty())
        m_bounds.append(m_fullMark);
    m_bounds.last() = m_fullMark;
}

std::optional<int> ScoreBands::bandOf(double score) const
{
    double lower = 0;
    for (int band = 0; band < count(); ++band) {
        const double upper = m_bounds[band];
        const bool last = band == count() - 1;
        // Each band is half-open except the last, which also takes the full mark itself.
        if (score >= lower - kTolerance && (score < upper - kTolerance || (last && score <= upper + kTolerance)))
            return band;
        lower = upper;
    }
    return std::nullopt;
}

QString ScoreBands::label(int band) const
{
    const double lower = band == 0 ? 0 : m_bounds[band - 1];
    const double upper = m_bounds[band];
    const auto text = ReportFormat::upToTwoDecimalsHalfEven;
    if (band == count() - 1)
        return text(lower) + QLatin1Char('-') + text(upper);
    const double below = upper - 1;
    return text(std::min(below, lower)) + QLatin1Char('-') + text(std::max(below, lower));
}
