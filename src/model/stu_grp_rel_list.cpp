/*
 * Keeps relations in shared pointers so one record can sit in a root's full list and a group's own
 * list at once; Add gives each new one a temporary id and DataLevel New.
 */
#include "model/stu_grp_rel_list.h"

#include "model/data_level.h"
#include "model/save_snapshot.h"
#include "model/stu_group_temp_ids.h"
#include "model/stu_grp_rel.h"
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
    // Returns the first relation of the student, deleted ones included.
    for (const Relation &relation : m_items)
        if (relation->Stuid == studentId)
            return relation.get();
    return nullptr;
}

void TQ8StuGrpRelList::LoadFromIni(IniFile &ini, const QString &section)
{
    m_items.clear();
    StudentRecordContainer::loadList(ini, section, [this] { return Add(); });
}

void TQ8StuGrpRelList::KeepSaveState(SaveSnapshot &snapshot)
{
    for (const Relation &relation : m_items)
        relation->KeepSaveState(snapshot);
}

void TQ8StuGrpRelList::SaveToIni(IniFile &ini, const QString &section)
{
    // Each record is saved through its own SaveToIni; unlike the group list, no snapshot is taken
    // here.
    StudentRecordContainer::saveList(ini, section, Count(), [this](int i) { return m_items.at(i).get(); });
}
