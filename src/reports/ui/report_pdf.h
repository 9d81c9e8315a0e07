#pragma once

#include "reports/activity_report.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The whole report as a PDF document through Qt's own PDF writer: the ranking with the
// distribution charts, then one section per page of the window.
namespace ReportPdf {

struct Charts
{
    QImage bars;
    QImage pie;
};

// Replaces the file only once the document is complete; throws the teacher's error text.
void write(const QString &path, const ActivityReport &report, const Charts &charts,
           const std::optional<QList<GroupRow>> &groups);

} // namespace ReportPdf
