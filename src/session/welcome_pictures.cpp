/*
 * Resolves the welcome screen's pictures against the program folder. Each candidate path is
 * trimmed and kept as an absolute path only when it names an existing file, so an empty result
 * means no picture.
 */
#include "session/welcome_pictures.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString existing(const QDir &folder, const QString &path)
{
    if (path.trimmed().isEmpty())
        return {};
    // QFileInfo ignores the folder when the path is already absolute.
    const QFileInfo file(folder, path.trimmed());
    return file.isFile() ? file.absoluteFilePath() : QString();
}

} // namespace

WelcomePictures WelcomePictures::find(const QString &programFolder, const QString &configuredBackground)
{
    const QDir folder(programFolder);
    WelcomePictures pictures;
    pictures.background = existing(folder, configuredBackground);
    if (pictures.background.isEmpty())
        pictures.background = existing(folder, u"default.jpg"_s);
    pictures.logo = existing(folder, u"conf/ImageECLogo.bmp"_s);
    return pictures;
}
