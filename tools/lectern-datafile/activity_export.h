#pragma once

#include <QString>
#include <QStringList>

class TQ8User;

// The results of one activity of a teacher's data file as two CSV files for a spreadsheet:
// one row per student, and one row per question.
namespace ActivityExport {

// activity: the id the dump shows, or for an activity not uploaded yet (id 0) its GUID.
// Writes "activity-<id>-results.csv" and "activity-<id>-questions.csv" into folder, which
// is made when missing, and answers their paths. Throws when the file holds no such activity.
QStringList write(const TQ8User &user, const QString &activity, const QString &folder);

} // namespace ActivityExport
