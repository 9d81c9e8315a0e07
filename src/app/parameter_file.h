#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The one-time hand-over file that a launcher (or the program itself, when it restarts)
// leaves for the next start: name=value lines joined by CR LF, scrambled as a whole with
// the text key of the file's own upper-cased name.
namespace ParameterFile {

using Entries = QList<QPair<QString, QString>>;

// Writes the file readable by its owner only: it carries the teacher's credentials.
void write(const QString &path, const Entries &entries);
// A hand-over file holds a few short lines; anything larger is not one.
inline constexpr qint64 kMaxFileBytes = 4096;

// Reads and unscrambles the file, and deletes it when it names at least one entry that a
// launcher writes or lies directly in one of the hand-over folders (the temporary folder
// always counts): a document named on the command line by mistake stays where it is.
// Lines that are not name=value are skipped; a file renamed after writing unscrambles to
// garbage and yields no entries. Nothing (and nothing deleted) when the path is not a
// regular file of at most kMaxFileBytes (a document, a pipe, a device) or cannot be read.
std::optional<Entries> take(const QString &path, const QStringList &handOverFolders);

QString value(const Entries &entries, const QString &name);

// The "Pass" value: the password scrambled with the parameter file's numeric key.
QString scramblePassword(const QString &password);
QString unscramblePassword(const QString &scrambled);

} // namespace ParameterFile
