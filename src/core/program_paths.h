#pragma once

#include <QString>

// Where the program file lies and where it keeps its configuration, data and log.
// The program folder may be read-only after installation: then conf, data, the log and
// the parameter file live in the per-user data folder instead.
class ProgramPaths
{
public:
    ProgramPaths(const QString &programFile, const QString &userDataFolder);

    QString programFile() const { return m_programFile; }
    // Base name of the program file without its extension, e.g. "lectern".
    QString programName() const { return m_programName; }
    // These folders end with '/'.
    QString ProgramFolder() const { return m_programFolder; }
    QString writableFolder() const { return m_writableFolder; }
    QString confFolder() const { return m_writableFolder + QStringLiteral("conf/"); }
    QString dataFolder() const { return m_writableFolder + QStringLiteral("data/"); }
    QString extFolder() const { return m_programFolder + QStringLiteral("ext/"); }
    QString htmlFolder() const { return m_programFolder + QStringLiteral("html/"); }

    QString defaultParameterFile() const;
    QString logFile() const;
    // conf/ + program name + ext; an existing file of that name beside the program is
    // used instead when conf/ has none (older installations kept it there).
    QString ConfPath(const QString &ext) const;
    // A parameter file named on the command line: absolute paths as they are, others
    // relative to the program folder.
    QString resolveParameterFile(const QString &path) const;

private:
    QString m_programFile;
    QString m_programName;
    QString m_programFolder;
    QString m_writableFolder;
};
