/*
 * Owns a list of groups through unique pointers and forwards the change, upload and save calls to
 * each. Loading makes each group through Add, so loaded groups get the owner as Parent too.
 * Lookups skip groups marked deleted, and a database save runs the whole list under one
 * SaveSnapshot.
 */
#include "model/stu_group_list.h"

#include "model/data_level.h"
#include "model/save_snapshot.h"
#include "model/stu_group.h"
#include "model/stu_group_temp_ids.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

using namespace StudentRecordContainer;

TQ8StuGroupList::TQ8StuGroupList(TQ8StuGroup *owner) : m_owner(owner) {}

TQ8StuGroupList::~TQ8StuGroupList() = default;

TQ8StuGroup *TQ8StuGroupList::Add()
{
    auto &group = m_items.emplace_back(std::make_unique<TQ8StuGroup>());
    // Clear comes first, since it zeroes the id and DataLevel set next.
    group->Clear();
    group->Id = StuGroupTempIds::next();
    group->DataLevel = DataLevel::New;
    group->Parent = m_owner;
    return group.get();
}

void TQ8StuGroupList::Clear()
{
    m_items.clear();
}

TQ8StuGroup *TQ8StuGroupList::FindByCaption(const QString &caption, const QString &typeName) const
{
    // An empty typeName matches any type.
    for (const auto &group : m_items)
        if (!group->IsDeleted() && group->Caption == caption && (typeName.isEmpty() || group->TypeName == typeName))
            return group.get();
    return nullptr;
}

TQ8StuGroup *TQ8StuGroupList::FindByFullName(const QString &fullName) const
{
    // FullName is TypeName, "::", Caption.
    for (const auto &group : m_items)
        if (!group->IsDeleted() && group->FullName() == fullName)
            return group.get();
    return nullptr;
}

bool TQ8StuGroupList::IsModified() const
{
    for (const auto &group : m_items)
        if (group->IsModified())
            return true;
    return false;
}

void TQ8StuGroupList::ClearModified(bool keep)
{
    // Keeping changes nothing here; only groups that report a change are cleared, each with its
    // children.
    if (keep)
        return;
    for (const auto &group : m_items)
        if (group->IsModified())
            group->ClearModified(false);
}

bool TQ8StuGroupList::HasPendingUpload() const
{
    for (const auto &group : m_items)
        if (group->HasPendingUpload())
            return true;
    return false;
}

void TQ8StuGroupList::PrepareUpload(bool on)
{
    for (const auto &group : m_items)
        group->PrepareUpload(on);
}

void TQ8StuGroupList::LoadFromIni(IniFile &ini, const QString &section)
{
    m_items.clear();
    StudentRecordContainer::loadList(ini, section, [this] { return Add(); });
}

void TQ8StuGroupList::SaveToIni(IniFile &ini, const QString &section)
{
    const auto save = [&] {
        StudentRecordContainer::saveList(ini, section, Count(), [this](int i) { return Items(i); });
    };
    // With the database, a failing group restores every group the list saved before it as well.
    if (StudentRecordContainer::database(ini))
        SaveSnapshot::guarded(*this, save);
    else
        save();
}

void TQ8StuGroupList::KeepSaveState(SaveSnapshot &snapshot)
{
    for (const auto &group : m_items)
        group->KeepSaveState(snapshot);
}
