#pragma once

#include "model/record_iterator.h"

#include <QList>
#include <QString>

#include <memory>

class IniFile;
class SaveSnapshot;
class TQ8StuGrpRel;

// A list of relations. A root group's AllStuGrpRelList and the GroupStuRels of the groups
// of its tree refer to the same relation records, so the records are shared.
class TQ8StuGrpRelList
{
public:
    using Relation = std::shared_ptr<TQ8StuGrpRel>;

    // A new relation: cleared, DataLevel 1, a temporary id.
    TQ8StuGrpRel *Add();
    void Append(const Relation &relation) { m_items.append(relation); }
    void Clear() { m_items.clear(); }

    int Count() const { return int(m_items.size()); }
    TQ8StuGrpRel *Items(int index) const { return m_items.at(index).get(); }
    auto begin() const { return RecordIterator(m_items.begin()); }
    auto end() const { return RecordIterator(m_items.end()); }
    const Relation &Shared(int index) const { return m_items.at(index); }
    TQ8StuGrpRel *FindByStudent(int studentId) const;

    // Ini containers: ItemCount and section + "Item" + i; the database container: the rows
    // of its current section.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);
    void KeepSaveState(SaveSnapshot &snapshot);

private:
    QList<Relation> m_items;
};
