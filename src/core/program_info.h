#pragma once

#include <QString>

// What the program says about itself in captions, logs and the instance name.
namespace ProgramInfo {

inline const QString kTitle = QStringLiteral("晨曦学堂");
inline const QString kVersion = QStringLiteral("3.1.2.521");
inline const QString kEdition = QStringLiteral("LX");
inline const QString kInstanceName = QStringLiteral("Lectern.ClassroomResponse.Instance");
inline const QString kClassModeInstanceSuffix = QStringLiteral("/classmode");

// The main window caption: title, a blank, and edition and version in parentheses.
inline QString caption()
{
    return kTitle + QStringLiteral(" (") + kEdition + QLatin1Char(' ') + kVersion + QLatin1Char(')');
}

inline QString instanceName(bool classMode)
{
    return classMode ? kInstanceName + kClassModeInstanceSuffix : kInstanceName;
}

} // namespace ProgramInfo
