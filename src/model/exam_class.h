#pragma once

#include "model/exam_class_radio_address.h"
#include "model/student_info_list.h"

#include <QString>

#include <memory>

class ClassOperations;
class IniFile;
class SaveSnapshot;
class TQ8StuGroupList;

// A class: its roster, its student groups and the radio channel and address that pair its
// pods to the teacher's receiver. The class row itself is never written by this record.
class TQ8C_Class
{
public:
    static inline const QString kDatabaseSection = QStringLiteral("TQ8C_Class");

    TQ8C_Class();
    virtual ~TQ8C_Class();
    TQ8C_Class(const TQ8C_Class &) = delete;
    TQ8C_Class &operator=(const TQ8C_Class &) = delete;

    virtual void Clear();
    // Every key; withMembers adds copies of every student and group.
    virtual void Assign(const TQ8C_Class *source, bool withMembers);
    // With the database container: the keys from the current row (the class statement),
    // then the roster and the root groups by their own statements.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // With the database container only the groups are saved.
    virtual void SaveToIni(IniFile &ini, const QString &section);

    // What a database save of the class changes: its groups.
    void KeepSaveState(SaveSnapshot &snapshot);

    TQ8StuGroupList &StuGroups() const { return *m_stuGroups; }
    void ReplaceGroups(std::unique_ptr<TQ8StuGroupList> groups);

    bool IsModified() const;
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    // Makes a channel and an address where they are missing and stores them; answers
    // whether anything was made. Nothing offline (no operations) or for a class without a name.
    bool EnsureRadioSettings(ClassOperations *operations);
    // Stores the radio settings of a stored class, drawing new addresses until the
    // address key is free.
    void StoreRadioSettings(ClassOperations &operations);

    int Id = 0;
    int SchoolId = 0;
    QString SchoolName;
    int GradeId = 0;
    QString GradeName;
    int SemesterId = 0;
    QString ClassName;
    QString ClassNo;
    QString ClassMaste;
    int PodChannelNo = 0; // 0 or less: none yet
    QString PodAdDress;   // "$" and 8 upper-case hex digits; empty: none yet
    quint8 DataLevel = 0;

    TQ8CStudentInfoList Students;
    bool Modified = false;

private:
    ClassRadioAddress::Identity identity() const;
    QString addressKey() const;

    std::unique_ptr<TQ8StuGroupList> m_stuGroups;
    ClassRadioAddress m_radioAddress;
};
