#pragma once

#include "core/ole_date.h"

#include <QString>

class IniFile;
class SaveSnapshot;

// A student put into a child group of a grouping (root group).
class TQ8StuGrpRel
{
public:
    TQ8StuGrpRel() = default;
    virtual ~TQ8StuGrpRel() = default;
    TQ8StuGrpRel(const TQ8StuGrpRel &) = delete;
    TQ8StuGrpRel &operator=(const TQ8StuGrpRel &) = delete;

    virtual void Clear();
    // Every field; no source resets like Clear.
    virtual void Assign(const TQ8StuGrpRel *source);
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // With the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Nothing for new-and-deleted records, nor for a deletion never stored.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);
    // What a database save of the relation, or of its groups, changes.
    void KeepSaveState(SaveSnapshot &snapshot);

    int Id = 0;
    int Stuid = 0;
    int RootGroupid = 0;
    int SubGroupid = 0;
    int OrgId = 0;
    int CreatorId = 0;
    OleDate CreateDate;
    quint8 DataLevel = 0;

    bool Modified = false;
};
