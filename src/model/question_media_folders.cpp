/*
 * Keeps a process-wide list of allowed folders behind a mutex and tests whether a file lies inside
 * one of them. owns works on a copy taken through allowed, so the lock is not held while files and
 * folders are examined.
 */
#include "model/question_media_folders.h"

#include "storage/attachment_operations.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex s_mutex;
QStringList s_folders;

} // namespace

namespace QuestionMediaFolders {

void setAllowed(const QStringList &folders)
{
    const QMutexLocker locker(&s_mutex);
    s_folders = folders;
}

void allowProgramFolders()
{
    setAllowed({AttachmentOperations::downloadFolder()});
}

QStringList allowed()
{
    const QMutexLocker locker(&s_mutex);
    return s_folders;
}

bool owns(const QString &filePath)
{
    const QString file = QFileInfo(filePath).canonicalFilePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    for (const QString &folder : allowed()) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The trailing "/" keeps a sibling with the same prefix out: root "/data/media" does not
        // own "/data/media2/a.png".
        if (!root.isEmpty() && QFileInfo(root).isDir() && file.startsWith(QDir(root).absolutePath() + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace QuestionMediaFolders
