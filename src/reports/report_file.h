#pragma once

#include <QByteArray>
#include <QString>

namespace ReportFile {

// Replaces the file at path only once its new content is completely written; throws the
// teacher's error text otherwise.
void write(const QString &path, const QByteArray &content);

} // namespace ReportFile
