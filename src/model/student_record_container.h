#pragma once

#include <QString>

class IniFile;
class TOraDBIniFile;

// How the class, student and group records tell the database container from the ini ones.
namespace StudentRecordContainer {

// The key of list counts and the section of a list's item i.
inline const QString kItemCountKey = QStringLiteral("ItemCount");
QString itemSection(const QString &listSection, int index);

// The database container, or nothing for an ini container.
TOraDBIniFile *database(IniFile &ini);
// Throws LecternError "TOraDBIniFile is Required." for an ini container.
TOraDBIniFile &requireDatabase(IniFile &ini);

} // namespace StudentRecordContainer
