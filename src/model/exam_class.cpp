/*
 * Keeps a class's keys, roster and groups, loaded from ini sections or, with the database
 * container, from three statements opened in turn. A database save writes only the groups, and
 * KeepSaveState covers only the groups to match. Radio settings are made on demand:
 * EnsureRadioSettings draws a missing channel or address, StoreRadioSettings redraws the address
 * until the operations accept its key, and paired students are then marked to pair again.
 */
#include "model/exam_class.h"

#include "devices/radio_address.h"
#include "model/stu_group.h"
#include "model/stu_group_list.h"
#include "model/student_info.h"
#include "model/student_record_container.h"
#include "storage/class_operations.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

// The group list exists from construction on; StuGroups and the other members dereference it
// without a check.
TQ8C_Class::TQ8C_Class() : m_stuGroups(std::make_unique<TQ8StuGroupList>()) {}

TQ8C_Class::~TQ8C_Class() = default;

// Modified is left as it is.
void TQ8C_Class::Clear()
{
    Id = 0;
    SchoolId = 0;
    SchoolName.clear();
    GradeId = 0;
    GradeName.clear();
    SemesterId = 0;
    ClassName.clear();
    ClassNo.clear();
    ClassMaste.clear();
    PodChannelNo = 0;
    PodAdDress.clear();
    DataLevel = 0;
    Students.Clear();
    m_stuGroups->Clear();
}

void TQ8C_Class::Assign(const TQ8C_Class *source, bool withMembers)
{
    // A null source clears the class instead.
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    SchoolId = source->SchoolId;
    SchoolName = source->SchoolName;
    GradeId = source->GradeId;
    GradeName = source->GradeName;
    SemesterId = source->SemesterId;
    ClassName = source->ClassName;
    ClassNo = source->ClassNo;
    ClassMaste = source->ClassMaste;
    PodChannelNo = source->PodChannelNo;
    PodAdDress = source->PodAdDress;
    DataLevel = source->DataLevel;
    if (!withMembers)
        return;
    // Copies are appended to the students and groups already held; nothing is cleared first.
    for (const TQ8CStudentInfo &student : source->Students)
        Students.Add()->Assign(&student);
    for (const TQ8StuGroup &group : source->StuGroups())
        m_stuGroups->Add()->Assign(&group);
}

// groups must not be null, since the rest of the class dereferences m_stuGroups.
void TQ8C_Class::ReplaceGroups(std::unique_ptr<TQ8StuGroupList> groups)
{
    m_stuGroups = std::move(groups);
}

void TQ8C_Class::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    SchoolId = ini.ReadInteger(section, u"SchoolId"_s, 0);
    SchoolName = ini.ReadString(section, u"SchoolName"_s, {});
    GradeId = ini.ReadInteger(section, u"GradeId"_s, 0);
    GradeName = ini.ReadString(section, u"GradeName"_s, {});
    SemesterId = ini.ReadInteger(section, u"SemesterId"_s, 0);
    ClassName = ini.ReadString(section, u"ClassName"_s, {});
    ClassNo = ini.ReadString(section, u"ClassNo"_s, {});
    ClassMaste = ini.ReadString(section, u"ClassMaste"_s, {});
    PodChannelNo = ini.ReadInteger(section, u"PodChannelNo"_s, 0);
    PodAdDress = ini.ReadString(section, u"PodAdDress"_s, {});
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));

    TOraDBIniFile *db = StudentRecordContainer::database(ini);
    // The roster statement binds classid to Id, so the keys must be read before it opens.
    if (db)
        db->OpenSection(u"TQ8CStudentInfo"_s, u"classes.students"_s, {u"classid"_s}, {Id});
    // Ini sections derive from section, e.g. "Class1" gives "Class1Students" and
    // "Class1StuGroups".
    Students.LoadFromIni(ini, section + u"Students"_s);
    if (db) {
        // Each list loads from the section currently open, so the roster's section is closed
        // before the groups' opens.
        db->CloseSection();
        db->OpenSection(u"TQ8StuGroup"_s, u"classes.groups"_s, {u"classid"_s}, {Id});
    }
    m_stuGroups->LoadFromIni(ini, section + u"StuGroups"_s);
    if (db)
        db->CloseSection();
}

void TQ8C_Class::SaveToIni(IniFile &ini, const QString &section)
{
    // Only a non-database container gets the keys and the roster.
    if (!StudentRecordContainer::database(ini)) {
        ini.WriteInteger(section, u"Id"_s, Id);
        ini.WriteInteger(section, u"SchoolId"_s, SchoolId);
        ini.WriteString(section, u"SchoolName"_s, SchoolName);
        ini.WriteInteger(section, u"GradeId"_s, GradeId);
        ini.WriteString(section, u"GradeName"_s, GradeName);
        ini.WriteInteger(section, u"SemesterId"_s, SemesterId);
        ini.WriteString(section, u"ClassName"_s, ClassName);
        ini.WriteString(section, u"ClassNo"_s, ClassNo);
        ini.WriteString(section, u"ClassMaste"_s, ClassMaste);
        ini.WriteInteger(section, u"PodChannelNo"_s, PodChannelNo);
        ini.WriteString(section, u"PodAdDress"_s, PodAdDress);
        ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
        Students.SaveToIni(ini, section + u"Students"_s);
    }
    // The groups are saved in either case.
    m_stuGroups->SaveToIni(ini, section + u"StuGroups"_s);
}

void TQ8C_Class::KeepSaveState(SaveSnapshot &snapshot)
{
    m_stuGroups->KeepSaveState(snapshot);
}

bool TQ8C_Class::IsModified() const
{
    return Modified || Students.IsModified() || m_stuGroups->IsModified();
}

void TQ8C_Class::ClearModified(bool keep)
{
    // keep true marks the class itself and leaves the roster and groups as they are.
    Modified = keep;
    if (keep)
        return;
    Students.ClearModified(false);
    m_stuGroups->ClearModified(false);
}

bool TQ8C_Class::HasPendingUpload() const
{
    return Students.HasPendingUpload() || m_stuGroups->HasPendingUpload();
}

void TQ8C_Class::PrepareUpload(bool on)
{
    Students.PrepareUpload(on);
    m_stuGroups->PrepareUpload(on);
}

ClassRadioAddress::Identity TQ8C_Class::identity() const
{
    return {SchoolId, GradeId, Id, ClassName};
}

QString TQ8C_Class::addressKey() const
{
    // Example: school 12 gives "12:" followed by AddressToHex of PodAdDress.
    return QString::number(SchoolId) + u':' + AddressToHex(PodAdDress);
}

bool TQ8C_Class::EnsureRadioSettings(ClassOperations *operations)
{
    if (!operations || ClassName.isEmpty())
        return false;
    bool made = false;
    // Each value is drawn on its own: a class with a channel but a blank address keeps its
    // channel.
    if (PodChannelNo <= 0) {
        PodChannelNo = m_radioAddress.GenerateChannel();
        made = true;
    }
    if (PodAdDress.trimmed().isEmpty()) {
        PodAdDress = m_radioAddress.Generate(identity());
        made = true;
    }
    // When both already existed nothing is stored and false is returned.
    if (!made)
        return false;
    StoreRadioSettings(*operations);
    // Only students with a non-empty PodStatus are set to kPairAgain and marked Modified, because
    // the class's channel or address has just changed; unpaired students are skipped.
    for (TQ8CStudentInfo &student : Students) {
        if (student.PodStatus.isEmpty())
            continue;
        student.PodStatus = TQ8CStudentInfo::kPairAgain;
        student.Modified = true;
    }
    return true;
}

void TQ8C_Class::StoreRadioSettings(ClassOperations &operations)
{
    // A class with Id 0 or less keeps the new values in memory only, while EnsureRadioSettings
    // still reports them as made.
    if (Id <= 0)
        return;
    // Each refusal draws a new address with the next attempt number (1, 2, ...) and rebuilds the
    // key from it; the channel is kept.
    for (int attempt = 1; !operations.StoreRadioForClass(Id, PodChannelNo, PodAdDress, addressKey()); ++attempt)
        PodAdDress = m_radioAddress.Generate(identity(), attempt);
}
