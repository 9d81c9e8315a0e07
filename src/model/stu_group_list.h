#pragma once

#include "model/record_iterator.h"

#include <QString>

#include <memory>
#include <vector>

class IniFile;
class SaveSnapshot;
class TQ8StuGroup;

// A list that owns its groups: the root groups of a class, or the children of a root
// group (then Owner is that group and becomes each new group's Parent).
class TQ8StuGroupList
{
public:
    explicit TQ8StuGroupList(TQ8StuGroup *owner = nullptr);
    ~TQ8StuGroupList();
    TQ8StuGroupList(const TQ8StuGroupList &) = delete;
    TQ8StuGroupList &operator=(const TQ8StuGroupList &) = delete;

    // A new group: cleared, DataLevel 1, a temporary id.
    TQ8StuGroup *Add();
    void Clear();

    TQ8StuGroup *Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    TQ8StuGroup *Items(int index) const { return m_items.at(size_t(index)).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }

    // The first group not marked deleted with the caption (and the type, when one is given).
    TQ8StuGroup *FindByCaption(const QString &caption, const QString &typeName = {}) const;
    TQ8StuGroup *FindByFullName(const QString &fullName) const;

    bool IsModified() const;
    void ClearModified(bool keep);
    bool HasPendingUpload() const;
    void PrepareUpload(bool on);

    // Ini containers: ItemCount and section + "Item" + i; the database container: the rows
    // of its current section, and every group saved as one unit.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);
    void KeepSaveState(SaveSnapshot &snapshot);

private:
    TQ8StuGroup *m_owner = nullptr;
    std::vector<std::unique_ptr<TQ8StuGroup>> m_items;
};
