#pragma once

#include <QStringList>

// The folders in which the program itself creates questions' local media files. A media
// file is deleted with its question only when it lies inside one of them: a question may
// point at a file of the teacher's own, which the program must never delete.
// Nothing is allowed until the program sets its folders at start-up.
namespace QuestionMediaFolders {

void setAllowed(const QStringList &folders);
// The folders the program itself puts media files in: where attachments are downloaded.
void allowProgramFolders();
QStringList allowed();
// The file exists and lies (after resolving links) below one of the allowed folders.
bool owns(const QString &filePath);

} // namespace QuestionMediaFolders
