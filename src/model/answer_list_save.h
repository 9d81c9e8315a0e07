#pragma once

#include "model/exam_answer.h"

#include <vector>

class AnswerSaveHook;
class TOraDBIniFile;

// One database save of an activity's modified answers, kBatchRows to a statement of array
// binds. A batch of one answer is padded with an all-null row, because the server answers
// the ids as an array only for two rows or more. The answer-save hook, when there is one,
// is asked for every answer (a refused one goes as a null row) and told afterwards about
// every answer of the batch, also on failure. The answer list keeps what its answers had
// pending and puts it back when a batch fails, since the caller rolls back what the earlier
// batches wrote.
class AnswerListSave
{
public:
    static constexpr int kBatchRows = 50;
    static inline const QString kStatement = QStringLiteral("answers.batch");

    AnswerListSave(TOraDBIniFile &db, std::vector<TQ8ExamAnswer *> answers, const AnswerSaveHook *hook);

    void Run();

private:
    void sendBatch(const std::vector<TQ8ExamAnswer *> &batch);
    void writeRows(const std::vector<TQ8ExamAnswer *> &rows);
    void tellHook(const std::vector<TQ8ExamAnswer *> &batch) const;

    TOraDBIniFile &m_db;
    std::vector<TQ8ExamAnswer *> m_answers;
    const AnswerSaveHook *m_hook = nullptr;
};
