#pragma once

#include "core/ini_file.h"
#include "storage/ora_db_ini_file.h"

#include <QString>

// How the class, student and group records tell the database container from the ini ones.
namespace StudentRecordContainer {

// The key of list counts and the section of a list's item i.
inline const QString kItemCountKey = QStringLiteral("ItemCount");
QString itemSection(const QString &listSection, int index);
// The same, or the list's section in a container that keeps values by their order alone:
// it is spared forming a name per item.
QString itemSection(const IniFile &ini, const QString &listSection, int index);

// The database container, or nothing for an ini container.
TOraDBIniFile *database(IniFile &ini);
// Throws LecternError "TOraDBIniFile is Required." for an ini container.
TOraDBIniFile &requireDatabase(IniFile &ini);

// A list loads its items from the rows of the database container's current section, or
// from an ini container as its count followed by the items; addItem() appends an empty
// record and answers it.
template <typename AddItem>
void loadList(IniFile &ini, const QString &section, AddItem addItem)
{
    if (TOraDBIniFile *db = database(ini)) {
        for (int i = 0; !db->Eof(); db->Next(), ++i)
            addItem()->LoadFromIni(ini, itemSection(section, i));
        return;
    }
    const int count = ini.ReadInteger(section, kItemCountKey, 0);
    for (int i = 0; i < count; ++i)
        addItem()->LoadFromIni(ini, itemSection(ini, section, i));
}

// The count (ini containers only) and then every item; item(i) answers item i.
template <typename Item>
void saveList(IniFile &ini, const QString &section, int count, Item item)
{
    if (!database(ini))
        ini.WriteInteger(section, kItemCountKey, count);
    for (int i = 0; i < count; ++i)
        item(i)->SaveToIni(ini, itemSection(ini, section, i));
}

} // namespace StudentRecordContainer
