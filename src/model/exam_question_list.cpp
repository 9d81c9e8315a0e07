/*
 * Keeps a sheet's questions in two owned vectors: m_items in display order, and m_deleted for
 * removed questions the database still has to see. Loading fills m_items and moves any question
 * read as deleted across. Delete moves a stored question across too, and SaveToIni writes both
 * lists back with the deleted ones last. New questions take negative ids from Counter, stepped
 * past any id either list already holds. Registered views point into m_items, so Delete and Clear
 * update them before a question is destroyed.
 */
#include "model/exam_question_list.h"

#include "core/lectern_error.h"
#include "model/answer_upload_report.h"
#include "model/exam_question.h"
#include "model/question_list_save.h"
#include "model/question_view.h"
#include "model/save_snapshot.h"
#include "model/student_record_container.h"
#include "storage/binary_ini_file.h"
#include "storage/ora_db_ini_file.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kItemCountKey = u"ItemCount"_s;

} // namespace

TQ8ExamQuestionList::TQ8ExamQuestionList(const SignedInTeacher *teacher) : m_teacher(teacher) {}

TQ8ExamQuestionList::~TQ8ExamQuestionList() = default;

void TQ8ExamQuestionList::LoadFromIni(IniFile &ini, const QString &section)
{
    // Clearing first makes the views drop the questions about to be destroyed, so a reload never
    // appends to the previous contents.
    Clear();
    // Database rows are read in turn until Eof, one question per row; deleted questions are not
    // separated on this path.
    if (auto *db = dynamic_cast<TOraDBIniFile *>(&ini)) {
        for (; !db->Eof(); db->Next())
            Add()->LoadFromIni(ini, section);
    } else {
        const int count = ini.ReadInteger(section, kItemCountKey, 0);
        if (auto *binary = dynamic_cast<TBinaryIniFile *>(&ini)) {
            for (int i = 0; i < count; ++i)
                addToBeLoaded(ini)->LoadFromBinary(*binary);
        } else {
            // A text ini keeps each question in its own section, named by index through
            // ItemSections. The binary container reads its questions one after another from where
            // it stands.
            StudentRecordContainer::ItemSections sections(ini, section);
            for (int i = 0; i < count; ++i)
                addToBeLoaded(ini)->LoadFromIni(ini, sections[i]);
        }
        // stable_partition keeps the order of both groups. For example, ItemCount 3 with A stored,
        // B deleted and C new gives m_items A, C and m_deleted B, which is marked Modified so the
        // next save deletes its row.
        const auto deleted = std::stable_partition(m_items.begin(), m_items.end(), [](const auto &question) {
            return question->DataLevel != DataLevel::Deleted;
        });
        for (auto question = deleted; question != m_items.end(); ++question) {
            (*question)->Modified = true;
            m_deleted.push_back(std::move(*question));
        }
        m_items.erase(deleted, m_items.end());
    }
    // ListPosition counts from 1 in loaded order and is what RestoreOrder sorts back to.
    for (size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->ListPosition = int(i) + 1;
}

void TQ8ExamQuestionList::SaveToIni(IniFile &ini, const QString &section)
{
    if (dynamic_cast<TOraDBIniFile *>(&ini)) {
        SaveToDatabase(ini);
        return;
    }
    // Both lists share one index series: 2 questions and 1 deleted give ItemCount 3, with the
    // deleted one in sections[2]. This is how a deletion made offline survives in the file.
    ini.WriteInteger(section, kItemCountKey, int(m_items.size() + m_deleted.size()));
    StudentRecordContainer::ItemSections sections(ini, section);
    int i = 0;
    for (const auto *list : {&m_items, &m_deleted}) {
        for (const auto &question : *list)
            question->SaveToIni(ini, sections[i++]);
    }
}

void TQ8ExamQuestionList::SaveToDatabase(IniFile &ini)
{
    auto *db = dynamic_cast<TOraDBIniFile *>(&ini);
    if (!db)
        throw LecternError(u"TOraDBIniFile is Required."_s);
    // The save runs under the snapshot that KeepSaveState fills, which is how a failing save
    // leaves every question's pending id and DataLevel as they were.
    SaveSnapshot::guarded(*this, [&] { QuestionListSave(*db, m_items, m_deleted).Run(); });
}

void TQ8ExamQuestionList::KeepSaveState(SaveSnapshot &snapshot)
{
    // Deleted questions are included because the save changes their state too.
    for (const auto *list : {&m_items, &m_deleted}) {
        for (const auto &question : *list)
            question->KeepSaveState(snapshot);
    }
}

TQ8ExamQuestion *TQ8ExamQuestionList::Add()
{
    auto question = std::make_unique<TQ8ExamQuestion>(m_teacher);
    // Clear gives fresh defaults, then the temporary id and DataLevel New mark the question as
    // never stored.
    question->Clear();
    question->Id = nextTemporaryId();
    question->DataLevel = DataLevel::New;
    return m_items.emplace_back(std::move(question)).get();
}

TQ8ExamQuestion *TQ8ExamQuestionList::addToBeLoaded(IniFile &ini)
{
    // A container that reads by name can lack keys, so the question needs Add's defaults to fall
    // back on.
    if (ini.NamesMatter())
        return Add();
    auto question = std::make_unique<TQ8ExamQuestion>(m_teacher);
    question->Id = nextTemporaryId(); // the ids Add would hand out stay taken
    return m_items.emplace_back(std::move(question)).get();
}

// Counter only grows, even across Clear, so no temporary id is reused. With Counter 0 and a loaded
// question already holding -1, -1 is skipped and -2 is returned with Counter at 2.
int TQ8ExamQuestionList::nextTemporaryId()
{
    // A loaded file may hold unsaved questions with temporary ids of an earlier run.
    do
        ++Counter;
    while (idInUse(-Counter));
    return -Counter;
}

bool TQ8ExamQuestionList::idInUse(int id) const
{
    // Both lists are searched, since a deleted question still carries its id to the database save.
    const auto hasId = [id](const auto &question) { return question->Id == id; };
    return std::any_of(m_items.begin(), m_items.end(), hasId) || std::any_of(m_deleted.begin(), m_deleted.end(), hasId);
}

// Finds the first match among m_items only; deleted questions are never returned.
TQ8ExamQuestion *TQ8ExamQuestionList::FindByQno(int qno) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [qno](const auto &q) { return q->Qno == qno; });
    return found == m_items.end() ? nullptr : found->get();
}

TQ8ExamQuestion *TQ8ExamQuestionList::FindById(int id) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(), [id](const auto &q) { return q->Id == id; });
    return found == m_items.end() ? nullptr : found->get();
}

void TQ8ExamQuestionList::Delete(int index)
{
    CollectDeleted = true;
    // at throws std::out_of_range for a bad index. The pointer is moved out first, so erase drops
    // only an empty slot.
    std::unique_ptr<TQ8ExamQuestion> question = std::move(m_items.at(size_t(index)));
    m_items.erase(m_items.begin() + index);
    // Current and the views let go before the question can be destroyed below, so none keeps a
    // dangling pointer.
    if (m_current == question.get())
        m_current = nullptr;
    for (QuestionView *view : m_views)
        view->Remove(question.get());
    // A question that was never stored has no row to delete, so it is destroyed outright.
    if (question->DataLevel == DataLevel::New) {
        question.reset();
    } else {
        question->DataLevel = DataLevel::Deleted;
        question->Modified = true;
        m_deleted.push_back(std::move(question));
    }
    CollectDeleted = false;
}

bool TQ8ExamQuestionList::IsModified() const
{
    // A pending deletion counts as a change even when no remaining question is modified.
    return !m_deleted.empty() || std::any_of(m_items.begin(), m_items.end(), [](const auto &q) { return q->Modified; });
}

void TQ8ExamQuestionList::ClearModified(bool keep)
{
    if (keep)
        return;
    for (const auto &question : m_items)
        question->Modified = false;
    // Questions in m_deleted keep their own Modified flag; they are released here unless the
    // offline save is running.
    if (!AnswerUploadReport::offlineSaveInProgress())
        m_deleted.clear();
}

void TQ8ExamQuestionList::MarkAsNew()
{
    // Two passes let the PID remapping work in any order: parent 15 becoming -3 makes every child
    // with PID 15 point at -3, even a child listed before it. A PID naming no renumbered question
    // is kept.
    QHash<int, int> newIds;
    for (const auto &question : m_items) {
        if (question->DataLevel == DataLevel::Deleted)
            continue;
        const int newId = nextTemporaryId();
        newIds.insert(question->Id, newId);
        question->Id = newId;
        question->DataLevel = DataLevel::New;
        question->Modified = true;
    }
    for (const auto &question : m_items) {
        if (question->PID != 0)
            question->PID = newIds.value(question->PID, question->PID);
    }
}

void TQ8ExamQuestionList::AddView(QuestionView *view)
{
    m_views.push_back(view);
}

void TQ8ExamQuestionList::Renumber()
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        TQ8ExamQuestion &question = *m_items[i];
        // Only questions whose number actually changes are marked. A new question stays New, while
        // a stored one becomes Changed so its row is rewritten.
        if (question.Qno == int(i) + 1)
            continue;
        question.Qno = int(i) + 1;
        question.Modified = true;
        if (question.DataLevel == DataLevel::Stored)
            question.DataLevel = DataLevel::Changed;
    }
}

void TQ8ExamQuestionList::SortByErrorRate()
{
    std::stable_sort(m_items.begin(), m_items.end(), [](const auto &a, const auto &b) {
        if (a->ErrorRate != b->ErrorRate)
            return a->ErrorRate > b->ErrorRate;
        return a->Qno < b->Qno;
    });
}

void TQ8ExamQuestionList::RestoreOrder()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const auto &a, const auto &b) { return a->ListPosition < b->ListPosition; });
}

void TQ8ExamQuestionList::Clear()
{
    // Views are emptied first because they point into the questions destroyed next; Counter is
    // left as it is.
    for (QuestionView *view : m_views)
        view->Clear();
    m_items.clear();
    m_deleted.clear();
    m_current = nullptr;
}
