/*
 * Holds one student-to-group relation and reads or writes it in an ini section or, with the
 * database container, as one row of the relation save section. Loading observes the id so later
 * temporary ids stay below it, and a database save sends nothing for records that were never
 * stored. Both save paths end with Modified cleared.
 */
#include "model/stu_grp_rel.h"

#include "model/data_level.h"
#include "model/save_snapshot.h"
#include "model/stu_group_temp_ids.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

#include <QVariant>

using namespace Qt::Literals::StringLiterals;

void TQ8StuGrpRel::Clear()
{
    Id = 0;
    Stuid = 0;
    RootGroupid = 0;
    SubGroupid = 0;
    OrgId = 0;
    CreatorId = 0;
    CreateDate = {};
    DataLevel = 0;
}

void TQ8StuGrpRel::Assign(const TQ8StuGrpRel *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    Stuid = source->Stuid;
    RootGroupid = source->RootGroupid;
    SubGroupid = source->SubGroupid;
    OrgId = source->OrgId;
    CreatorId = source->CreatorId;
    CreateDate = source->CreateDate;
    DataLevel = source->DataLevel;
}

void TQ8StuGrpRel::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    Stuid = ini.ReadInteger(section, u"Stuid"_s, 0);
    RootGroupid = ini.ReadInteger(section, u"RootGroupid"_s, 0);
    SubGroupid = ini.ReadInteger(section, u"SubGroupid"_s, 0);
    OrgId = ini.ReadInteger(section, u"OrgId"_s, 0);
    CreatorId = ini.ReadInteger(section, u"CreatorId"_s, 0);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));
    StuGroupTempIds::observe(Id);
    Modified = false;
}

void TQ8StuGrpRel::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
    } else {
        ini.WriteInteger(section, u"Id"_s, Id);
        ini.WriteInteger(section, u"Stuid"_s, Stuid);
        ini.WriteInteger(section, u"RootGroupid"_s, RootGroupid);
        ini.WriteInteger(section, u"SubGroupid"_s, SubGroupid);
        ini.WriteInteger(section, u"OrgId"_s, OrgId);
        ini.WriteInteger(section, u"CreatorId"_s, CreatorId);
        ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
        ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    }
    // Runs also when the database save sent nothing.
    Modified = false;
}

// RootGroupid and SubGroupid are kept because the root's and the child groups' saves overwrite
// them before the relation is written.
void TQ8StuGrpRel::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(RootGroupid);
    snapshot.keep(SubGroupid);
    snapshot.keep(DataLevel);
    snapshot.keep(Modified);
}

void TQ8StuGrpRel::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    // NewDeleted, or Deleted with a temporary id of zero or below, means no row ever existed to
    // delete.
    if (DataLevel == DataLevel::NewDeleted || (DataLevel == DataLevel::Deleted && Id <= 0))
        return;
    db.ExecuteSection(u"TQ8StuGrpRel"_s, u"groups.save_relation"_s,
                      {u"res_id"_s, u"stuid"_s, u"rootgroupid"_s, u"subgroupid"_s, u"orgid"_s, u"creatorid"_s,
                       u"createdate"_s, u"datalevel"_s},
                      {Id, Stuid, RootGroupid, SubGroupid, OrgId, CreatorId, QVariant::fromValue(CreateDate),
                       int(DataLevel)});
    // Only a new relation reads back res_id, replacing its temporary negative id.
    if (DataLevel == DataLevel::New)
        Id = int(db.ReadOutput(u"res_id"_s).toInteger());
    // DataLevel moves on only after the row was sent.
    DataLevel = DataLevel::afterSave(DataLevel);
}
