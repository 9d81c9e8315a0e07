#include "model/stu_grp_rel_list.h"

#include "model/data_level.h"
#include "model/stu_grp_rel.h"
#include "model/stu_group_temp_ids.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

using namespace StudentRecordContainer;

TQ8StuGrpRel *TQ8StuGrpRelList::Add()
{
    auto relation = std::make_shared<TQ8StuGrpRel>();
    relation->Id = StuGroupTempIds::next();
    relation->DataLevel = DataLevel::New;
    m_items.append(relation);
    return relation.get();
}

TQ8StuGrpRel *TQ8StuGrpRelList::FindByStudent(int studentId) const
{
    for (const Relation &relation : m_items)
        if (relation->Stuid == studentId)
            return relation.get();
    return nullptr;
}

void TQ8StuGrpRelList::LoadFromIni(IniFile &ini, const QString &section)
{
    m_items.clear();
    if (TOraDBIniFile *db = database(ini)) {
        for (int i = 0; !db->Eof(); db->Next(), ++i)
            Add()->LoadFromIni(ini, itemSection(section, i));
        return;
    }
    const int count = ini.ReadInteger(section, kItemCountKey, 0);
    for (int i = 0; i < count; ++i)
        Add()->LoadFromIni(ini, itemSection(section, i));
}

void TQ8StuGrpRelList::SaveToIni(IniFile &ini, const QString &section)
{
    if (!database(ini))
        ini.WriteInteger(section, kItemCountKey, Count());
    for (int i = 0; i < Count(); ++i)
        m_items.at(i)->SaveToIni(ini, itemSection(section, i));
}
