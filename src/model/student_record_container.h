#pragma once

#include "core/ini_file.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"

#include <QString>

// How the class, student and group records tell the database container from the ini ones.
namespace StudentRecordContainer {

// The key of list counts and the section of a list's item i.
inline const QString kItemCountKey = QStringLiteral("ItemCount");
QString itemSection(const QString &listSection, int index);

// The sections of a list's items for a loop over them. In a container that keeps values by
// their order alone every item's section is the list's own: no name is formed or copied.
class ItemSections
{
public:
    ItemSections(const IniFile &ini, const QString &listSection)
        : m_listSection(listSection), m_named(ini.NamesMatter())
    {
    }

    // Valid until the next call.
    const QString &operator[](int index)
    {
        if (!m_named)
            return m_listSection;
        m_section = itemSection(m_listSection, index);
        return m_section;
    }

private:
    const QString &m_listSection;
    const bool m_named;
    QString m_section;
};

// The database container, or nothing for an ini container.
TOraDBIniFile *database(IniFile &ini);
// Throws LecternError "TOraDBIniFile is Required." for an ini container.
TOraDBIniFile &requireDatabase(IniFile &ini);

// A list loads its items from the rows of the database container's current section, or
// from an ini container as its count followed by the items; addItem() appends an empty
// record and answers it. Records that can load from the binary container directly
// (LoadFromBinary) do so there.
template <typename AddItem>
void loadList(IniFile &ini, const QString &section, AddItem addItem)
{
    if (TOraDBIniFile *db = database(ini)) {
        for (int i = 0; !db->Eof(); db->Next(), ++i)
            addItem()->LoadFromIni(ini, itemSection(section, i));
        return;
    }
    const int count = ini.ReadInteger(section, kItemCountKey, 0);
    if constexpr (requires(TBinaryIniFile &binary) { addItem()->LoadFromBinary(binary); }) {
        if (auto *binary = dynamic_cast<TBinaryIniFile *>(&ini)) {
            for (int i = 0; i < count; ++i)
                addItem()->LoadFromBinary(*binary);
            return;
        }
    }
    ItemSections sections(ini, section);
    for (int i = 0; i < count; ++i)
        addItem()->LoadFromIni(ini, sections[i]);
}

// The count (ini containers only) and then every item; item(i) answers item i.
template <typename Item>
void saveList(IniFile &ini, const QString &section, int count, Item item)
{
    if (!database(ini))
        ini.WriteInteger(section, kItemCountKey, count);
    ItemSections sections(ini, section);
    for (int i = 0; i < count; ++i)
        item(i)->SaveToIni(ini, sections[i]);
}

} // namespace StudentRecordContainer
