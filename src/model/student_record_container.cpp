#include "model/student_record_container.h"

#include "core/lectern_error.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace StudentRecordContainer {

QString itemSection(const QString &listSection, int index)
{
    return listSection + u"Item"_s + QString::number(index);
}

TOraDBIniFile *database(IniFile &ini)
{
    // Asked for every record: the binary container, which keeps values by their order
    // alone, answers without a type check.
    return ini.NamesMatter() ? dynamic_cast<TOraDBIniFile *>(&ini) : nullptr;
}

TOraDBIniFile &requireDatabase(IniFile &ini)
{
    TOraDBIniFile *db = database(ini);
    if (!db)
        throw LecternError(u"TOraDBIniFile is Required."_s);
    return *db;
}

} // namespace StudentRecordContainer
