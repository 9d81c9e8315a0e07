#pragma once

#include <QString>

#include <vector>

// Round-trip times of one kind of request, summed up as minimum, median, 95th percentile
// and maximum.
class LatencyRecord
{
public:
    void Add(double ms) { m_samples.push_back(ms); }
    int Count() const { return int(m_samples.size()); }
    // "n=…  min … / median … / p95 … / max … ms"; "n=0" without samples.
    QString Summary() const;

private:
    std::vector<double> m_samples;
};
