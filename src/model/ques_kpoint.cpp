/*
 * Reads and writes knowledge-point links either to ini containers or to the school database,
 * choosing by StudentRecordContainer::database. An entry's database save runs "kpoints.save" with
 * kSaveBinds, whose values come from saveValues in the same order, then reads back res_id through
 * takeSavedId. The list loads and saves its items through StudentRecordContainer's generic list
 * helpers. KPointRelations adds statements that load, close or batch-save the links of a question,
 * and they share kSection and the bind layout with the single save.
 */
#include "model/ques_kpoint.h"

#include "core/diagnostic_log.h"
#include "model/array_batch.h"
#include "model/data_level.h"
#include "model/signed_in_teacher.h"
#include "model/student_record_container.h"
#include "storage/ora_db_ini_file.h"

#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSection = u"TQ8QuesKPoint"_s;
const QString kIdOutput = u"res_id"_s;
// These eight names pair by position with the eight values of saveValues, so both must change
// together.
const QStringList kSaveBinds = {u"res_id"_s,     u"kpid"_s,    u"targetid"_s,   u"targettype"_s,
                                u"notes"_s,      u"creator"_s, u"createdate"_s, u"datalevel"_s};

QVariantList saveValues(const TQ8QuesKPoint &entry)
{
    return {entry.Id,    entry.KPId,    entry.TargetId,  int(entry.TargetType),
            entry.Notes, entry.Creator, QVariant::fromValue(entry.CreateDate), int(entry.DataLevel)};
}

// Only an entry that was New takes the server's id; stored entries keep theirs. Every entry's
// DataLevel then moves on through afterSave.
void takeSavedId(TQ8QuesKPoint &entry, const WireValue &id)
{
    if (entry.DataLevel == DataLevel::New)
        entry.Id = int(id.toInteger());
    entry.DataLevel = DataLevel::afterSave(entry.DataLevel);
}

} // namespace

std::unique_ptr<TQ8QuesKPoint> TQ8QuesKPoint::Create() const
{
    return std::make_unique<TQ8QuesKPoint>(m_teacher);
}

void TQ8QuesKPoint::Clear()
{
    Id = 0;
    KPId = 0;
    TargetId = 0;
    TargetType = 0;
    Notes.clear();
    DataLevel = 0;
    // Goes through orNobody because m_teacher may be null, which is the constructor's default.
    Creator = int(SignedInTeacher::orNobody(m_teacher).userId);
    CreateDate = ServerNow();
}

void TQ8QuesKPoint::Assign(const TQ8QuesKPoint *source)
{
    if (!source) {
        Clear();
        return;
    }
    Id = source->Id;
    KPId = source->KPId;
    TargetId = source->TargetId;
    TargetType = source->TargetType;
    Notes = source->Notes;
    DataLevel = source->DataLevel;
    Creator = source->Creator;
    CreateDate = source->CreateDate;
    KPName = source->KPName;
}

void TQ8QuesKPoint::LoadFromIni(IniFile &ini, const QString &section)
{
    Id = ini.ReadInteger(section, u"Id"_s, 0);
    KPId = ini.ReadInteger(section, u"KPId"_s, 0);
    TargetId = ini.ReadInteger(section, u"TargetId"_s, 0);
    TargetType = quint8(ini.ReadInteger(section, u"TargetType"_s, 0));
    Notes = ini.ReadString(section, u"Notes"_s, {});
    DataLevel = quint8(ini.ReadInteger(section, u"DataLevel"_s, 0));
    Creator = ini.ReadInteger(section, u"Creator"_s, 0);
    CreateDate = ini.ReadDateTime(section, u"CreateDate"_s, {});
    // Ini containers leave KPName as it was; only database rows carry the name.
    if (StudentRecordContainer::database(ini))
        KPName = ini.ReadString(section, u"kpname"_s, {});
    Modified = false;
}

void TQ8QuesKPoint::SaveToIni(IniFile &ini, const QString &section)
{
    if (StudentRecordContainer::database(ini)) {
        SaveToDatabase(ini, section);
    } else {
        ini.WriteInteger(section, u"Id"_s, Id);
        ini.WriteInteger(section, u"KPId"_s, KPId);
        ini.WriteInteger(section, u"TargetId"_s, TargetId);
        ini.WriteInteger(section, u"TargetType"_s, TargetType);
        ini.WriteString(section, u"Notes"_s, Notes);
        ini.WriteInteger(section, u"DataLevel"_s, DataLevel);
        ini.WriteInteger(section, u"Creator"_s, Creator);
        ini.WriteDateTime(section, u"CreateDate"_s, CreateDate);
    }
    Modified = false;
}

void TQ8QuesKPoint::SaveToDatabase(IniFile &ini, const QString &)
{
    TOraDBIniFile &db = StudentRecordContainer::requireDatabase(ini);
    // Entries at NewDeleted are skipped entirely: no statement is run, and they keep their id and
    // DataLevel.
    if (DataLevel == DataLevel::NewDeleted)
        return;
    // A zero Creator, as from Add or an ini without the key, is filled in just before sending,
    // together with a fresh creation date.
    if (Creator == 0) {
        Creator = int(SignedInTeacher::orNobody(m_teacher).userId);
        CreateDate = ServerNow();
    }
    db.ExecuteSection(kSection, u"kpoints.save"_s, kSaveBinds, saveValues(*this));
    // takeSavedId needs the statement's res_id output, so it reads it right after executing.
    takeSavedId(*this, db.ReadOutput(kIdOutput));
}

TQ8QuesKPoint *TQ8QuesKPointList::Add()
{
    // The entry is not cleared, so Creator and CreateDate stay zero until SaveToDatabase or the
    // caller sets them.
    return m_items.emplace_back(std::make_unique<TQ8QuesKPoint>(m_teacher)).get();
}

TQ8QuesKPoint *TQ8QuesKPointList::FindByKPId(int kpId) const
{
    // Returns the first match, including entries marked deleted, and null when there is none.
    for (const auto &entry : m_items)
        if (entry->KPId == kpId)
            return entry.get();
    return nullptr;
}

QString TQ8QuesKPointList::NamesText() const
{
    QStringList names;
    for (const auto &entry : m_items)
        if (entry->DataLevel != DataLevel::Deleted)
            names << entry->KPName;
    return names.join(u',');
}

void TQ8QuesKPointList::LoadFromIni(IniFile &ini, const QString &section)
{
    m_items.clear();
    // The list is emptied first, so a load replaces the entries rather than appending.
    StudentRecordContainer::loadList(ini, section, [this] { return Add(); });
}

void TQ8QuesKPointList::SaveToIni(IniFile &ini, const QString &section)
{
    StudentRecordContainer::saveList(ini, section, Count(), [this](int i) { return Items(i); });
}

namespace KPointRelations {

void LoadKPointRelations(TOraDBIniFile &db, int targetId, bool fromLibrary, TQ8QuesKPointList &list)
{
    // Run inside a section of the caller, or on its own: the container keeps its outermost
    // section open until the stack is cleared.
    const bool nested = db.CurrentQuery() != nullptr;
    db.OpenSection(kSection, u"kpoints.load"_s, {u"id"_s, u"tp"_s},
                   {targetId, int(TQ8QuesKPoint::targetTypeOf(fromLibrary))});
    // Each row is read through the database as an IniFile, so LoadFromIni takes its database
    // branch and picks up KPName.
    for (; !db.Eof(); db.Next())
        list.Add()->LoadFromIni(db, kSection);
    if (nested)
        db.CloseSection();
    else
        db.ClearStack();
}

void DeleteKPointRelations(TOraDBIniFile &db, int targetId, bool fromLibrary)
{
    db.ExecuteSection(kSection, u"kpoints.delete_all"_s, {u"id"_s, u"tp"_s},
                      {targetId, int(TQ8QuesKPoint::targetTypeOf(fromLibrary))});
}

void SaveKPointBatch(TOraDBIniFile &db, const std::vector<TQ8QuesKPointList *> &lists)
{
    ArrayBatch batch(kSaveBinds);
    std::vector<TQ8QuesKPoint *> entries;
    for (const TQ8QuesKPointList *list : lists) {
        // Entries are collected in the same order as the rows, so the i-th returned id belongs to
        // entries[i].
        for (int i = 0; i < list->Count(); ++i) {
            entries.push_back(list->Items(i));
            batch.addRow(saveValues(*list->Items(i)));
        }
    }
    if (entries.empty())
        return;
    const QList<WireValue> ids = batch.run(db, u"TQ8QuesKPointBatch"_s, u"kpoints.batch"_s, kIdOutput);
    // If the server returns fewer ids than rows, the entries past the end keep their id and
    // DataLevel.
    for (size_t i = 0; i < entries.size() && qsizetype(i) < ids.size(); ++i)
        takeSavedId(*entries[i], ids[qsizetype(i)]);
}

} // namespace KPointRelations
