#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class ActivityReport;

// An activity's results for a spreadsheet: UTF-8 with a byte-order mark, fields quoted as
// RFC 4180 says, and no cell that a spreadsheet would run as a formula.
namespace ReportCsv {

// One row per student: name, student number, device number, then for every answered
// question its answer, right or wrong and score, then the student's totals.
QByteArray results(const ActivityReport &report);
// One row per question of the sheet with its counts and wrong rate, then the totals.
QByteArray questionStatistics(const ActivityReport &report);

// Both files into folder, made when missing: stem + "-results.csv" and stem + "-questions.csv",
// the stem cut to letters, digits and hyphens. Answers their paths; throws the teacher's
// error text when a file cannot be written.
QStringList writeFiles(const ActivityReport &report, const QString &folder, const QString &stem);

// A cell that begins with "=", "+", "-", "@", a tab or a carriage return gets a leading
// single quote; a cell with a comma, a quote or a line break is quoted.
QString cell(const QString &value);
QByteArray document(const QList<QStringList> &rows);

} // namespace ReportCsv
