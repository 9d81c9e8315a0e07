#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The one-time hand-over file that a launcher (or the program itself, when it restarts)
// leaves for the next start: name=value lines joined by CR LF, scrambled as a whole with
// the text key of the file's own upper-cased name.
namespace ParameterFile {

using Entries = QList<QPair<QString, QString>>;

// Writes the file readable by its owner only: it carries the teacher's credentials.
void write(const QString &path, const Entries &entries);
// Reads, unscrambles and deletes the file. Lines that are not name=value are skipped; a
// file renamed after writing unscrambles to garbage and yields no entries.
Entries take(const QString &path);

QString value(const Entries &entries, const QString &name);

// The "Pass" value: the password scrambled with the parameter file's numeric key.
QString scramblePassword(const QString &password);
QString unscramblePassword(const QString &scrambled);

} // namespace ParameterFile
