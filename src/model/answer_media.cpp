/*
 * Finds the file behind a picture or recording answer and stores its bytes in the answer's row.
 * The answer text is split into lines, the tag decides which keys are read, and each value is
 * resolved under the program folder. A picture with a background is merged once, and the merged
 * JPEG is reused after that. The program folder sits in a mutex-guarded static, so setting and
 * reading it can happen on different threads.
 */
#include "model/answer_media.h"

#include "model/answer_picture_merge.h"
#include "storage/ora_db_ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace AnswerMedia {

namespace {

struct Folder
{
    QMutex mutex;
    QString path;
};

Folder &folder()
{
    static Folder f;
    return f;
}

// The value of the first line that starts with key.
QString lineValue(const QStringList &lines, const QString &key)
{
    for (const QString &line : lines)
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed();
    return {};
}

QString pictureUploadFile(const QStringList &lines)
{
    const QString picture = programFile(lineValue(lines, kPictureKey));
    const QString background = programFile(lineValue(lines, kBackgroundKey));
    // Without a background, or when either name fails to resolve, the strokes file alone is used;
    // that is empty when the picture name fails.
    if (picture.isEmpty() || background.isEmpty())
        return picture;
    const QString merged = mergedPictureStem(background, picture) + u".jpg"_s;
    // An existing merged JPEG is reused. Otherwise the merge runs, which can return the picture
    // itself or nothing.
    return QFileInfo::exists(merged) ? merged : MergeAnswerPicture(background, picture);
}

} // namespace

void setProgramFolder(const QString &path)
{
    QMutexLocker lock(&folder().mutex);
    // Adds a trailing '/', so "/data" becomes "/data/". An empty path stays empty, which makes
    // programFolder fall back to the application folder.
    folder().path = path.isEmpty() || path.endsWith(u'/') ? path : path + u'/';
}

QString programFolder()
{
    {
        QMutexLocker lock(&folder().mutex);
        if (!folder().path.isEmpty())
            return folder().path;
    }
    return QCoreApplication::applicationDirPath() + u'/';
}

QString programFile(const QString &relativeName)
{
    if (relativeName.isEmpty())
        return {};
    const QString base = QDir::cleanPath(programFolder());
    // Backslashes become slashes and the path is cleaned before the prefix check, so a name like
    // "..\x" resolves outside the base and yields an empty result.
    const QString path = QDir::cleanPath(base + u'/' + QString(relativeName).replace(u'\\', u'/'));
    return path.startsWith(base + u'/') ? path : QString();
}

QString mergedPictureStem(const QString &background, const QString &picture)
{
    return programFolder() + kMergeFolder + QFileInfo(background).completeBaseName() + u'-'
        + QFileInfo(picture).completeBaseName();
}

QString uploadFile(const QString &answerText)
{
    const QStringList lines = answerText.split(QRegularExpression(u"\r\n|\n|\r"_s));
    // The picture tag is checked first, so a text carrying both tags uploads the picture.
    if (answerText.contains(kPictureTag))
        return pictureUploadFile(lines);
    if (answerText.contains(kRecordingTag))
        return programFile(lineValue(lines, kRecordingKey));
    return {};
}

void upload(TOraDBIniFile &db, int answerId, const QString &answerText)
{
    const QString file = uploadFile(answerText);
    if (file.isEmpty())
        return;
    QFile content(file);
    // A file that cannot be opened is skipped, like a missing one.
    if (!content.open(QIODevice::ReadOnly))
        return;
    db.ExecuteSection(u"TQ8ExamAnswerContent"_s, u"answers.upload_content"_s, {u"id"_s, u"content"_s},
                      {answerId, content.readAll()});
}

} // namespace AnswerMedia
