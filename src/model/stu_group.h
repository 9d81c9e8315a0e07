#pragma once

#include "core/ole_date.h"
#include "model/stu_grp_rel_list.h"

#include <QString>

#include <memory>

class IniFile;
class SaveSnapshot;
class TQ8StuGroupList;
class TOraDBIniFile;

// A student group. A root group (a grouping scheme such as the fixed groups) has child
// groups and owns, through AllStuGrpRelList, every relation of its tree; each group's
// GroupStuRels holds the relations of the students in it.
class TQ8StuGroup
{
public:
    static inline const QString kFixedGroupType = QStringLiteral("固定分组");

    TQ8StuGroup();
    virtual ~TQ8StuGroup();
    TQ8StuGroup(const TQ8StuGroup &) = delete;
    TQ8StuGroup &operator=(const TQ8StuGroup &) = delete;

    // All fields 0 or empty; relation lists and child list emptied.
    virtual void Clear();
    // Every persisted field except UDataModified and HasChild; lists are not copied.
    virtual void Assign(const TQ8StuGroup *source);
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // With the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Writes the group whether modified or not, then its children and relations; on a
    // failure the whole tree gets back what it had pending.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);
    // What a database save of the group changes, its children and relations included.
    void KeepSaveState(SaveSnapshot &snapshot);

    QString FullName() const { return TypeName + QStringLiteral("::") + Caption; }
    void SetModified(bool on);
    bool IsModified() const;
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);
    void EnsureChildren();
    bool HasChildren() const { return m_childGroups != nullptr; }
    bool IsDeleted() const;

    // Present after EnsureChildren.
    TQ8StuGroupList *ChildGroups() const { return m_childGroups.get(); }
    TQ8StuGrpRelList *AllStuGrpRelList() const { return m_allStuGrpRelList.get(); }

    int Id = 0;
    int Pid = 0;
    int Classid = 0;
    QString Caption;
    QString TypeName;
    QString Memo;
    int OrgId = 0;
    int CreatorId = 0;
    OleDate CreateDate;
    quint8 DataLevel = 0;
    bool UDataModified = false;

    TQ8StuGrpRelList GroupStuRels;
    TQ8StuGroup *Parent = nullptr;
    bool Modified = false;

private:
    void loadChildrenFromDatabase(IniFile &ini, const QString &section);
    void loadChildrenFromIni(IniFile &ini, const QString &section);
    void saveToDatabase(IniFile &ini, const QString &section);
    void writeRow(TOraDBIniFile &db);
    // The group of this tree with the id: this one or a child.
    TQ8StuGroup *treeGroup(int id);
    // A deleted group passes the deletion on: new records become 4, others 3.
    static quint8 deletedLevel(quint8 level);

    std::unique_ptr<TQ8StuGroupList> m_childGroups;
    std::unique_ptr<TQ8StuGrpRelList> m_allStuGrpRelList;
};
