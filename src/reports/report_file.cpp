/*
 * Writes through QSaveFile: the content goes to a temporary file that is renamed over path only on
 * commit, so a failure leaves the old file in place.
 */
#include "reports/report_file.h"

#include "core/lectern_error.h"

#include <QDir>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace ReportFile {

void write(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // A short write fails the same way as an open or commit error.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw LecternError(u"无法写入文件："_s + QDir::toNativeSeparators(path) + u"（"_s + file.errorString() +
                           u"）"_s);
}

} // namespace ReportFile
