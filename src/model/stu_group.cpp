/*
 * Keeps one student group and, for a root group, its child groups and the relations of the whole
 * tree. Loading reads the fields and, when the group has children, reads them either from two
 * database sections, handing each relation to the tree group named by its SubGroupid, or from
 * nested ini sections, gathering the children's relations into the root's full list. A database
 * save runs under a SaveSnapshot: the root writes its row, stamps its id into its relations and
 * children, passes a deletion down, then saves the children and finally all relations.
 */
#include "model/stu_group.h"

#include "model/data_level.h"
#include "model/save_snapshot.h"
#include "model/stu_group_list.h"
#include "model/stu_group_temp_ids.h"
#include "model/stu_grp_rel.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

#include <QVariant>

using namespace Qt::Literals::StringLiterals;
using namespace StudentRecordContainer;

TQ8StuGroup::TQ8StuGroup() = default;
TQ8StuGroup::~TQ8StuGroup() = default;

void TQ8StuGroup::Clear()
{
    Id = 0;
    Pid = 0;
    Classid = 0;
    Caption.clear();
    TypeName.clear();
    Memo.clear();
    OrgId = 0;
    CreatorId = 0;
    CreateDate = {};
    DataLevel = 0;
    UDataModified = false;
    // The child and relation lists are emptied but kept, so HasChildren stays true after Clear;
    // Modified and Parent are left as they are.
    GroupStuRels.Clear();
    if (m_childGroups)
        m_childGroups->Clear();
    if (m_allStuGrpRelList)
        m_allStuGrpRelList->Clear();
}

void TQ8StuGroup::Assign(const TQ8StuGroup *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    Pid = source->Pid;
    Classid = source->Classid;
    Caption = source->Caption;
    TypeName = source->TypeName;
    Memo = source->Memo;
    OrgId = source->OrgId;
    CreatorId = source->CreatorId;
    CreateDate = source->CreateDate;
    DataLevel = source->DataLevel;
}

void TQ8StuGroup::SetModified(bool on)
{
    // Clearing never lowers UDataModified, so a change still waiting for upload outlives the save
    // that cleared Modified.
    Modified = on;
    if (on)
        UDataModified = true;
}

bool TQ8StuGroup::IsModified() const
{
    return Modified || (m_childGroups && m_childGroups->IsModified());
}

void TQ8StuGroup::ClearModified(bool keep)
{
    SetModified(keep);
    // Walks the children directly because TQ8StuGroupList::ClearModified returns at once when keep
    // is true; with keep the whole tree is marked modified and pending upload.
    if (m_childGroups)
        for (TQ8StuGroup &child : *m_childGroups)
            child.ClearModified(keep);
}

bool TQ8StuGroup::HasPendingUpload() const
{
    return UDataModified || (m_childGroups && m_childGroups->HasPendingUpload());
}

void TQ8StuGroup::PrepareUpload(bool on)
{
    // Off drops the pending upload flag; on turns a pending upload into Modified so the next save
    // writes the group again, and the children follow either way.
    if (!on)
        UDataModified = false;
    else if (UDataModified)
        SetModified(true);
    if (m_childGroups)
        m_childGroups->PrepareUpload(on);
}

void TQ8StuGroup::EnsureChildren()
{
    if (!m_allStuGrpRelList)
        m_allStuGrpRelList = std::make_unique<TQ8StuGrpRelList>();
    if (!m_childGroups)
        m_childGroups = std::make_unique<TQ8StuGroupList>(this);
}

bool TQ8StuGroup::IsDeleted() const
{
    return DataLevel == DataLevel::Deleted || DataLevel == DataLevel::NewDeleted;
}

void TQ8StuGroup::LoadFromIni(IniFile &ini, const QString &section)
{
    TOraDBIniFile *db = database(ini);
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    Pid = ini.ReadInteger(section, u"Pid"_s, 0);
    Classid = ini.ReadInteger(section, u"Classid"_s, 0);
    Caption = ini.ReadString(section, u"Caption"_s, {});
    TypeName = ini.ReadString(section, u"TypeName"_s, {});
    // An empty type falls back to the fixed grouping type.
    if (TypeName.isEmpty())
        TypeName = kFixedGroupType;
    Memo = ini.ReadString(section, u"Memo"_s, {});
    OrgId = ini.ReadInteger(section, u"OrgId"_s, 0);
    CreatorId = ini.ReadInteger(section, u"CreatorId"_s, 0);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));
    UDataModified = ini.ReadBool(section, u"UDataModified"_s, false);
    // From the database a group with Pid 0 is a root and loads children; an ini file stores the
    // HasChild flag that SaveToIni writes.
    const bool hasChild = db ? Pid == 0 : ini.ReadBool(section, u"HasChild"_s, false);
    // Temporary ids read back lower the counter so new ones stay below them.
    StuGroupTempIds::observe(Id);

    GroupStuRels.Clear();
    if (hasChild) {
        EnsureChildren();
        m_childGroups->Clear();
        m_allStuGrpRelList->Clear();
        if (db)
            loadChildrenFromDatabase(ini, section);
        else
            loadChildrenFromIni(ini, section);
    } else if (!db) {
        GroupStuRels.LoadFromIni(ini, section + u"GroupStuRels"_s);
    }
    // Loading resets Modified but keeps UDataModified as read, so a pending upload survives a
    // reload.
    Modified = false;
}

void TQ8StuGroup::loadChildrenFromDatabase(IniFile &ini, const QString &section)
{
    TOraDBIniFile &db = requireDatabase(ini);
    // Each list reads the rows of the section opened for it, filtered by this group's id as
    // groupid or pid.
    db.OpenSection(u"TQ8StuGrpRel"_s, u"groups.relations"_s, {u"groupid"_s}, {Id});
    m_allStuGrpRelList->LoadFromIni(ini, section + u"AllStuGrpRelList"_s);
    db.CloseSection();
    db.OpenSection(u"TQ8StuChildGroup"_s, u"groups.children"_s, {u"pid"_s}, {Id});
    m_childGroups->LoadFromIni(ini, section + u"ChildGroups"_s);
    db.CloseSection();
    // A relation whose SubGroupid names no group of the tree stays only in the full list; a
    // matched one is the same record in both lists.
    for (int i = 0; i < m_allStuGrpRelList->Count(); ++i)
        if (TQ8StuGroup *group = treeGroup(m_allStuGrpRelList->Items(i)->SubGroupid))
            group->GroupStuRels.Append(m_allStuGrpRelList->Shared(i));
}

void TQ8StuGroup::loadChildrenFromIni(IniFile &ini, const QString &section)
{
    GroupStuRels.LoadFromIni(ini, section + u"GroupStuRels"_s);
    m_childGroups->LoadFromIni(ini, section + u"ChildGroups"_s);
    // Relations of deleted children too: the root's save deletes them with their group.
    for (const TQ8StuGroup &child : *m_childGroups) {
        // Each child's relation records are appended shared, not copied, so a later change through
        // either list shows in both.
        for (int r = 0; r < child.GroupStuRels.Count(); ++r)
            m_allStuGrpRelList->Append(child.GroupStuRels.Shared(r));
    }
}

TQ8StuGroup *TQ8StuGroup::treeGroup(int id)
{
    // Searches only this group and its direct children; m_childGroups must exist.
    if (Id == id)
        return this;
    for (TQ8StuGroup &child : *m_childGroups)
        if (child.Id == id)
            return &child;
    return nullptr;
}

void TQ8StuGroup::SaveToIni(IniFile &ini, const QString &section)
{
    if (database(ini)) {
        SaveToDatabase(ini, section);
        return;
    }
    ini.WriteInteger(section, u"Id"_s, Id);
    ini.WriteInteger(section, u"Pid"_s, Pid);
    ini.WriteInteger(section, u"Classid"_s, Classid);
    ini.WriteString(section, u"Caption"_s, Caption);
    ini.WriteString(section, u"TypeName"_s, TypeName);
    ini.WriteString(section, u"Memo"_s, Memo);
    ini.WriteInteger(section, u"OrgId"_s, OrgId);
    ini.WriteInteger(section, u"CreatorId"_s, CreatorId);
    ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
    ini.WriteBool(section, u"UDataModified"_s, UDataModified);
    ini.WriteBool(section, u"HasChild"_s, HasChildren());
    GroupStuRels.SaveToIni(ini, section + u"GroupStuRels"_s);
    if (m_childGroups)
        m_childGroups->SaveToIni(ini, section + u"ChildGroups"_s);
    Modified = false;
}

quint8 TQ8StuGroup::deletedLevel(quint8 level)
{
    // Example: a child still New, or already NewDeleted, becomes NewDeleted and its save sends
    // nothing; a stored record becomes Deleted and its row is sent marked deleted.
    return level == DataLevel::New || level == DataLevel::NewDeleted ? DataLevel::NewDeleted : DataLevel::Deleted;
}

void TQ8StuGroup::SaveToDatabase(IniFile &ini, const QString &section)
{
    // The tree's save state is kept before anything is written, so a throw anywhere below restores
    // ids, Pid, DataLevel and flags of the group, its children and all relations.
    requireDatabase(ini);
    SaveSnapshot::guarded(*this, [&] { saveToDatabase(ini, section); });
}

void TQ8StuGroup::KeepSaveState(SaveSnapshot &snapshot)
{
    snapshot.keep(Id);
    snapshot.keep(Pid);
    snapshot.keep(DataLevel);
    snapshot.keep(Modified);
    snapshot.keep(UDataModified);
    GroupStuRels.KeepSaveState(snapshot);
    // A group without children has no child or full relation list to keep.
    if (!m_childGroups)
        return;
    m_childGroups->KeepSaveState(snapshot);
    m_allStuGrpRelList->KeepSaveState(snapshot);
}

void TQ8StuGroup::saveToDatabase(IniFile &ini, const QString &section)
{
    TOraDBIniFile &db = requireDatabase(ini);
    // A root is saved with Pid 0, which the database load takes as the sign of a root.
    if (m_childGroups)
        Pid = 0;
    // Read before writeRow, which moves DataLevel on.
    const bool deleted = IsDeleted();
    // A deletion that never reached the database sends nothing but still passes down the tree.
    if (DataLevel != DataLevel::NewDeleted && !(DataLevel == DataLevel::Deleted && Id <= 0))
        writeRow(db);

    // Runs after writeRow, so a new group's relations get the database id that replaced its
    // temporary one.
    for (TQ8StuGrpRel &relation : GroupStuRels) {
        relation.SubGroupid = Id;
        if (deleted)
            relation.DataLevel = deletedLevel(relation.DataLevel);
    }
    if (!m_childGroups)
        return;
    for (TQ8StuGroup &child : *m_childGroups) {
        // A changed Pid also marks the child modified and pending upload.
        if (child.Pid != Id) {
            child.Pid = Id;
            child.SetModified(true);
        }
        if (deleted)
            child.DataLevel = deletedLevel(child.DataLevel);
    }
    // Children are saved before the full relation list: each child's save stamps its own new id
    // into the SubGroupid of its shared relations, which the list then writes.
    m_childGroups->SaveToIni(ini, section + u"ChildGroups"_s);
    for (TQ8StuGrpRel &relation : *m_allStuGrpRelList) {
        // Every relation of the tree gets the root's id, and a deleted root passes the deletion to
        // all of them.
        relation.RootGroupid = Id;
        if (deleted)
            relation.DataLevel = deletedLevel(relation.DataLevel);
    }
    m_allStuGrpRelList->SaveToIni(ini, section + u"AllGroupStuRels"_s);
}

void TQ8StuGroup::writeRow(TOraDBIniFile &db)
{
    db.ExecuteSection(u"TQ8StuGroup"_s, u"groups.save"_s,
                      {u"res_id"_s, u"pid"_s, u"classid"_s, u"caption"_s, u"typename"_s, u"memo"_s, u"orgid"_s,
                       u"creatorid"_s, u"createdate"_s, u"datalevel"_s},
                      {Id, Pid, Classid, Caption, TypeName, Memo, OrgId, CreatorId, QVariant::fromValue(CreateDate),
                       int(DataLevel)});
    // A new group's temporary negative id is replaced by the id the database returns in res_id.
    if (DataLevel == DataLevel::New)
        Id = int(db.ReadOutput(u"res_id"_s).toInteger());
    DataLevel = DataLevel::afterSave(DataLevel);
}
