#pragma once

#include "reports/activity_report.h"
#include "reports/report_page.h"

#include <QByteArray>
#include <QStringList>

// One page of the report as a text file for the teacher: a title line, then the page's
// lists and tables one row a line, in the program's code page (GBK) with CR LF line ends.
namespace ReportTextExport {

// groups: what the group page shows (nothing when no grouping is chosen).
QStringList lines(const ActivityReport &report, ReportPage page, const std::optional<QList<GroupRow>> &groups = {});
QByteArray encode(const QStringList &lines);

} // namespace ReportTextExport
