/*
 * Owns the activities of one sheet and drives their load, save and modification state as a group.
 * Every activity is created through Add, which passes on the teacher and the answer-save hook.
 * With the database container, loading reads rows of the current section and saving runs all
 * stored activities under one SaveSnapshot guard. The activities' own KeepSaveState calls make up
 * that snapshot. Ini containers also carry SheetId.
 */
#include "model/exam_activity_list.h"

#include "model/exam_activity.h"
#include "model/save_snapshot.h"
#include "model/student_record_container.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace StudentRecordContainer;

TQ8ExamActivityList::TQ8ExamActivityList(const SignedInTeacher *teacher, const AnswerSaveHook *answerSaveHook)
    : m_teacher(teacher), m_answerSaveHook(answerSaveHook)
{
}

TQ8ExamActivityList::~TQ8ExamActivityList() = default;

TQ8ExamActivity *TQ8ExamActivityList::Add()
{
    auto activity = std::make_unique<TQ8ExamActivity>(m_teacher, m_answerSaveHook);
    // Set explicitly here, though the activity's constructor already leaves it New through Clear.
    activity->DataLevel = DataLevel::New;
    return m_items.emplace_back(std::move(activity)).get();
}

void TQ8ExamActivityList::Clear()
{
    m_items.clear();
}

void TQ8ExamActivityList::LoadFromIni(IniFile &ini, const QString &section)
{
    Clear();
    // SheetId is read only from ini containers, and the current value is the default; a database
    // load keeps it as it is.
    if (!database(ini))
        SheetId = ini.ReadInteger(section, u"SheetId"_s, SheetId);
    // Add is the factory, so loaded items arrive as New before their own load sets DataLevel.
    loadList(ini, section, [this] { return Add(); });
}

void TQ8ExamActivityList::SaveToIni(IniFile &ini, const QString &section)
{
    // Activities that are never stored are left out, and the rest numbered without gaps,
    // so that the count matches the items written.
    std::vector<TQ8ExamActivity *> stored;
    for (const auto &activity : m_items)
        if (!activity->LocalOnly)
            stored.push_back(activity.get());
    // Index i maps to the i-th stored activity. For example, A, local B and C are written as two
    // items: A first, then C.
    const auto save = [&] { saveList(ini, section, int(stored.size()), [&](int i) { return stored[size_t(i)]; }); };
    if (database(ini)) {
        // One guard around all activities, so if one fails, those saved before it are rolled back
        // too.
        SaveSnapshot::guarded(*this, save);
        return;
    }
    ini.WriteInteger(section, u"SheetId"_s, SheetId);
    save();
}

void TQ8ExamActivityList::KeepSaveState(SaveSnapshot &snapshot)
{
    for (const auto &activity : m_items)
        activity->KeepSaveState(snapshot);
}

bool TQ8ExamActivityList::IsModified() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &activity) { return activity->IsModified(); });
}

void TQ8ExamActivityList::ClearModified(bool keep)
{
    // keep=true changes nothing here, unlike an activity's own ClearModified(true), which marks
    // everything modified.
    if (keep)
        return;
    // Only activities that report as modified are cleared. One with Modified set but no answers
    // keeps its flag.
    for (const auto &activity : m_items)
        if (activity->IsModified())
            activity->ClearModified(false);
}

bool TQ8ExamActivityList::HasPendingUpload() const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [](const auto &activity) { return activity->HasPendingUpload(); });
}

void TQ8ExamActivityList::PrepareUpload(bool on)
{
    for (const auto &activity : m_items)
        activity->PrepareUpload(on);
}
