/*
 * Derives the program's file locations from the path of the program file: its folder, its base
 * name, and a writable folder for the log and the default parameter file.
 */
#include "core/program_paths.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

QString folderWithSlash(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

ProgramPaths::ProgramPaths(const QString &programFile, const QString &userDataFolder)
    : m_programFile(QFileInfo(programFile).absoluteFilePath()),
      m_programName(QFileInfo(programFile).completeBaseName()),
      m_programFolder(folderWithSlash(QFileInfo(programFile).absolutePath()))
{
    // When the program's folder is not writable, the log and the default parameter file go to the
    // user data folder instead.
    m_writableFolder = QFileInfo(m_programFolder).isWritable() ? m_programFolder : folderWithSlash(userDataFolder);
}

QString ProgramPaths::defaultParameterFile() const
{
    return m_writableFolder + m_programName + u".auparam"_s;
}

QString ProgramPaths::logFile() const
{
    return m_writableFolder + m_programName + u".log"_s;
}

QString ProgramPaths::ConfPath(const QString &ext) const
{
    const QString fileName = m_programName + ext;
    const QString inConf = confFolder() + fileName;
    const QString older = m_programFolder + fileName;
    // A file found only beside the program is used there. Otherwise the configuration folder's
    // path is answered, even when no file exists there yet.
    if (!QFileInfo::exists(inConf) && QFileInfo::exists(older))
        return older;
    return inConf;
}

QString ProgramPaths::resolveParameterFile(const QString &path) const
{
    // A drive letter or a leading slash counts as an absolute path.
    if (path.contains(u':') || path.startsWith(u'/'))
        return path;
    return m_programFolder + path;
}
