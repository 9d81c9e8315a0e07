/*
 * Holds one activity's answers in an arena that owns them, plus a vector of pointers that fixes
 * their order; every lookup, count and save walks that vector. New answers come from Add,
 * FindOrAdd or a load, and each is handed the list's teacher and save hook. A database save
 * gathers the Modified answers into one AnswerListSave run inside SaveSnapshot::guarded.
 * ClearModified afterwards leaves Modified set on every answer that save did not write.
 */
#include "model/exam_answer_list.h"

#include "core/diagnostic_log.h"
#include "model/answer_list_save.h"
#include "model/answer_upload_report.h"
#include "model/exam_answer.h"
#include "model/save_snapshot.h"
#include "model/student_record_container.h"

#include <algorithm>

using namespace StudentRecordContainer;

TQ8ExamAnswerList::TQ8ExamAnswerList(const SignedInTeacher *teacher, const AnswerSaveHook *saveHook)
    : m_teacher(teacher), m_saveHook(saveHook)
{
}

TQ8ExamAnswerList::~TQ8ExamAnswerList() = default;

TQ8ExamAnswer *TQ8ExamAnswerList::Add()
{
    TQ8ExamAnswer *answer = m_answers.make(m_teacher, m_saveHook);
    answer->DataLevel = DataLevel::New;
    return m_items.emplace_back(answer);
}

void TQ8ExamAnswerList::Clear()
{
    // m_items only points into m_answers, so both are emptied together and no pointer outlives its
    // answer.
    m_items.clear();
    m_answers.clear();
}

TQ8ExamAnswer *TQ8ExamAnswerList::FindOrAdd(int activityId, int questionId, int studentId)
{
    // One server-clock reading serves every stamp made here, so a new answer's FirstAnsTime and
    // CreateDate are equal.
    const OleDate now = ServerNow();
    if (TQ8ExamAnswer *answer = Find(activityId, questionId, studentId)) {
        // A re-answer moves LastAnsTime and AnsCount only; FirstAnsTime and the ids stay as they
        // were.
        answer->LastAnsTime = now;
        ++answer->AnsCount;
        return answer;
    }
    TQ8ExamAnswer *answer = Add();
    answer->ActiveTestId = activityId;
    answer->QuestionId = questionId;
    answer->StudentId = studentId;
    answer->FirstAnsTime = now;
    answer->CreateDate = now;
    return answer;
}

TQ8ExamAnswer *TQ8ExamAnswerList::Find(int activityId, int questionId, int studentId) const
{
    // A linear scan in list order that returns the first match; with activityId 0 an answer of any
    // activity matches, e.g. question 5 and student 3 are found even when stored under activity
    // 12.
    for (const auto &answer : m_items) {
        if (answer->QuestionId == questionId && answer->StudentId == studentId
            && (activityId == 0 || answer->ActiveTestId == activityId))
            return answer;
    }
    return nullptr;
}

double TQ8ExamAnswerList::StudentScore(int studentId) const
{
    bool answered = false;
    double score = 0;
    for (const auto &answer : m_items) {
        if (answer->StudentId != studentId)
            continue;
        answered = true;
        if (answer->IsRight)
            score += answer->Score;
    }
    // -1 tells a student with no answer apart from one whose answers are all wrong, which gives 0.
    // Example: right 2.5, wrong 3, right 1 gives 3.5.
    return answered ? score : -1;
}

int TQ8ExamAnswerList::AnsweredCount(int studentId) const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [&](const auto &answer) {
        // An answer made by FindOrAdd that still has no text is not counted.
        return answer->StudentId == studentId && !answer->Answer.isEmpty();
    }));
}

int TQ8ExamAnswerList::QuestionAnsweredCount(int activityId, int questionId) const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [&](const auto &answer) {
        return answer->QuestionId == questionId && (activityId == 0 || answer->ActiveTestId == activityId)
            && !answer->Answer.isEmpty();
    }));
}

int TQ8ExamAnswerList::ModifiedCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto &answer) { return answer->Modified; }));
}

bool TQ8ExamAnswerList::IsModified() const
{
    return ModifiedCount() > 0;
}

void TQ8ExamAnswerList::ClearModified(bool keep)
{
    const bool offlineSave = AnswerUploadReport::offlineSaveInProgress();
    for (const auto &answer : m_items) {
        // keep true marks every answer; otherwise answers the last save did not write stay
        // modified, so the next SaveToIni collects them again.
        if (keep)
            answer->SetModified(true);
        else if (answer->SavedToDatabase || offlineSave)
            answer->SetModified(false);
    }
}

bool TQ8ExamAnswerList::HasPendingUpload() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto &answer) { return answer->UDataModified; });
}

void TQ8ExamAnswerList::PrepareUpload(bool on)
{
    for (const auto &answer : m_items)
        answer->PrepareUpload(on);
}

void TQ8ExamAnswerList::LoadFromIni(IniFile &ini, const QString &section)
{
    Clear();
    loadList(ini, section, [this] {
        // ToBeLoaded skips Clear's defaults; the loader fills each record this lambda appends.
        return m_items.emplace_back(m_answers.make(TQ8ExamAnswer::ToBeLoaded {}, m_teacher, m_saveHook));
    });
}

void TQ8ExamAnswerList::SaveToIni(IniFile &ini, const QString &section)
{
    // A database container saves only the Modified answers; any other container gets every answer
    // through saveList.
    if (TOraDBIniFile *db = database(ini)) {
        std::vector<TQ8ExamAnswer *> modified;
        for (const auto &answer : m_items)
            if (answer->Modified)
                modified.push_back(answer);
        SaveSnapshot::guarded(*this, [&] { AnswerListSave(*db, std::move(modified), m_saveHook).Run(); });
        return;
    }
    saveList(ini, section, Count(), [this](int i) { return Items(i); });
}

void TQ8ExamAnswerList::KeepSaveState(SaveSnapshot &snapshot)
{
    // The uploaded-answers count is captured now and written back if the snapshot restores,
    // because ApplySaved raises it for each row written.
    snapshot.atRestore(
        [uploaded = AnswerUploadReport::uploadedAnswers()] { AnswerUploadReport::restoreUploadedAnswers(uploaded); });
    for (const auto &answer : m_items)
        answer->KeepSaveState(snapshot);
}
