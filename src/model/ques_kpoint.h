#pragma once

#include "core/ole_date.h"

#include <QString>

#include <memory>
#include <vector>

class IniFile;
class TOraDBIniFile;
struct SignedInTeacher;

// A link from a question (of a sheet, or of the question library) to a knowledge point of
// the classification tree.
class TQ8QuesKPoint
{
public:
    static constexpr quint8 kLibraryQuestion = 1;
    static constexpr quint8 kSheetQuestion = 2;

    explicit TQ8QuesKPoint(const SignedInTeacher *teacher = nullptr) : m_teacher(teacher) {}
    virtual ~TQ8QuesKPoint() = default;
    TQ8QuesKPoint(const TQ8QuesKPoint &) = delete;
    TQ8QuesKPoint &operator=(const TQ8QuesKPoint &) = delete;

    virtual std::unique_ptr<TQ8QuesKPoint> Create() const;
    // Defaults: the signed-in teacher as creator, the server's time as creation date.
    virtual void Clear();
    // Every field but Modified; no source resets like Clear.
    virtual void Assign(const TQ8QuesKPoint *source);
    // From the database container also the knowledge point's name.
    virtual void LoadFromIni(IniFile &ini, const QString &section);
    // With the database container: SaveToDatabase.
    virtual void SaveToIni(IniFile &ini, const QString &section);
    // Inserts, updates or marks the row deleted by DataLevel; DataLevel 4 (a passing mark
    // of the pickers) sends nothing. Throws "TOraDBIniFile is Required." for an ini container.
    virtual void SaveToDatabase(IniFile &ini, const QString &section);

    static quint8 targetTypeOf(bool fromLibrary) { return fromLibrary ? kLibraryQuestion : kSheetQuestion; }

    int Id = 0;
    int KPId = 0;
    int TargetId = 0;
    quint8 TargetType = 0;
    QString Notes;
    quint8 DataLevel = 0;
    int Creator = 0;
    OleDate CreateDate;

    QString KPName;
    bool Modified = false;

private:
    const SignedInTeacher *m_teacher = nullptr;
};

// The knowledge points of one question. ReplaceAll: the question's stored relations are
// all closed before these are saved.
class TQ8QuesKPointList
{
public:
    explicit TQ8QuesKPointList(const SignedInTeacher *teacher = nullptr) : m_teacher(teacher) {}

    // Appends an entry with every field zero or empty; the caller fills it in.
    TQ8QuesKPoint *Add();
    int Count() const { return int(m_items.size()); }
    TQ8QuesKPoint *Items(int index) const { return m_items.at(size_t(index)).get(); }
    TQ8QuesKPoint *FindByKPId(int kpId) const;
    // The names of the entries not marked deleted, joined with ",".
    QString NamesText() const;
    void Clear() { m_items.clear(); }

    // Ini containers: ItemCount and section + "Item" + i; the database container: the rows
    // of its current section.
    void LoadFromIni(IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section);

    bool ReplaceAll = false;

private:
    const SignedInTeacher *m_teacher = nullptr;
    std::vector<std::unique_ptr<TQ8QuesKPoint>> m_items;
};

// The knowledge-point statements of the school database.
namespace KPointRelations {

// The live relations of a question, each with its knowledge point's name, appended to list.
void LoadKPointRelations(TOraDBIniFile &db, int targetId, bool fromLibrary, TQ8QuesKPointList &list);
// Marks every live relation of the question deleted.
void DeleteKPointRelations(TOraDBIniFile &db, int targetId, bool fromLibrary);
// Every entry of the lists, in order, in one array statement; new entries take their ids.
// Sends nothing for no entries.
void SaveKPointBatch(TOraDBIniFile &db, const std::vector<TQ8QuesKPointList *> &lists);

} // namespace KPointRelations
