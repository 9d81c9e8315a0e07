/*
 * Sorts a copy of the samples, so later Add calls keep their own order, and picks percentiles by
 * nearest rank.
 */
#include "latency_record.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString LatencyRecord::Summary() const
{
    if (m_samples.empty())
        return u"n=0"_s;
    std::vector<double> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    // Rounds fraction × (n − 1) to an index. With 21 samples the median is index 10 (10.5
    // truncated) and p95 is index 19 (19.5 truncated).
    const auto at = [&](double fraction) { return sorted[size_t(fraction * double(sorted.size() - 1) + 0.5)]; };
    const auto ms = [](double value) { return QString::number(value, 'f', 1); };
    return u"n=%1  min %2 / median %3 / p95 %4 / max %5 ms"_s.arg(sorted.size())
        .arg(ms(sorted.front()), ms(at(0.5)), ms(at(0.95)), ms(sorted.back()));
}
