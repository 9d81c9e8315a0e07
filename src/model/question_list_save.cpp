/*
 * Saves a question list to the database in a fixed order. Deleted questions go first. Modified
 * questions that are not from the library go next, in batches of at most QuestionBatch::kMaxRows.
 * Any modified question that no batch marked saved is then written alone, and last come the
 * questions whose PID changed after they were written. followNewId links these steps: every id
 * handed out by a batch or a single insert moves the PID of matching children and queues any child
 * already written. The object keeps raw pointers to the caller's questions, so the caller's lists
 * must outlive Run.
 */
#include "model/question_list_save.h"

#include "model/exam_question.h"
#include "model/question_batch.h"
#include "storage/ora_db_ini_file.h"

#include <algorithm>

namespace {

std::vector<TQ8ExamQuestion *> pointers(const std::vector<std::unique_ptr<TQ8ExamQuestion>> &questions)
{
    std::vector<TQ8ExamQuestion *> result;
    result.reserve(questions.size());
    for (const auto &question : questions)
        result.push_back(question.get());
    return result;
}

} // namespace

QuestionListSave::QuestionListSave(TOraDBIniFile &db, const std::vector<std::unique_ptr<TQ8ExamQuestion>> &items,
                                   const std::vector<std::unique_ptr<TQ8ExamQuestion>> &deleted)
    : m_db(db), m_items(pointers(items)), m_deleted(pointers(deleted))
{
}

void QuestionListSave::Run()
{
    for (TQ8ExamQuestion *question : m_deleted)
        question->SaveToDatabase(m_db, {});
    // The flag is cleared for every question, so the single-save pass below sees only what this
    // run's batches have set.
    for (TQ8ExamQuestion *question : m_items)
        question->SavedInBatch = false;

    std::vector<TQ8ExamQuestion *> batch;
    for (TQ8ExamQuestion *question : m_items) {
        if (!question->Modified || question->FromLibrary)
            continue;
        batch.push_back(question);
        // A full batch is sent and emptied at once; the call after the loop sends the remainder,
        // and an empty remainder returns without a call.
        if (batch.size() == size_t(QuestionBatch::kMaxRows))
            sendBatch(batch);
    }
    sendBatch(batch);

    for (TQ8ExamQuestion *question : m_items) {
        // This pass picks up library questions and any modified question that a batch left
        // unmarked.
        if (!question->SavedInBatch && question->Modified)
            saveOne(question);
    }
    // Each is written at most once more: its parent has its id by now.
    const std::vector<TQ8ExamQuestion *> again = std::move(m_writeAgain);
    for (TQ8ExamQuestion *question : again)
        question->SaveToDatabase(m_db, {});
}

void QuestionListSave::sendBatch(std::vector<TQ8ExamQuestion *> &batch)
{
    if (batch.empty())
        return;
    const QuestionBatch::NewIds newIds = QuestionBatch::Send(m_db, batch);
    for (const auto &[temporaryId, newId] : newIds)
        followNewId(temporaryId, newId);
    // followNewId has already run for this batch's ids, so a child inside the same batch gets its
    // PID moved only in memory and is not queued to be written again.
    m_written.insert(batch.begin(), batch.end());
    batch.clear();
}

void QuestionListSave::saveOne(TQ8ExamQuestion *question)
{
    // The id is read before saving because saving a new question replaces its temporary id. For
    // example, -3 becomes 120, and every child with PID -3 then gets 120.
    const int idBefore = question->Id;
    const bool inserts = question->DataLevel == DataLevel::New;
    question->SaveToDatabase(m_db, {});
    if (inserts)
        followNewId(idBefore, question->Id);
    m_written.insert(question);
}

void QuestionListSave::followNewId(int temporaryId, int newId)
{
    // Stored ids are positive: only a temporary id can name a parent that is not stored yet.
    if (temporaryId >= 0 || temporaryId == newId)
        return;
    for (TQ8ExamQuestion *question : m_items) {
        if (question->PID != temporaryId)
            continue;
        question->PID = newId;
        // The search keeps a question from being queued twice when several new ids reach it.
        if (m_written.contains(question) &&
            std::find(m_writeAgain.begin(), m_writeAgain.end(), question) == m_writeAgain.end())
            m_writeAgain.push_back(question);
    }
}
