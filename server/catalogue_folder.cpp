/*
 * Opens each matching file in turn and hands its UTF-8 text to the catalogue's addFile, putting
 * the file's name before every problem addFile reports and before any file's open error.
 */
#include "server/catalogue_folder.h"

#include "wire/statement_catalogue.h"

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

QStringList loadCatalogueFolder(const QString &folder, StatementCatalogue &catalogue)
{
    QStringList problems;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        // A file that cannot be opened is reported and skipped, and the rest of the folder still
        // loads.
        if (!file.open(QIODevice::ReadOnly)) {
            problems.append(name + u": "_s + file.errorString());
            continue;
        }
        for (const QString &problem : catalogue.addFile(QString::fromUtf8(file.readAll())))
            problems.append(name + u": "_s + problem);
    }
    return problems;
}
