/*
 * Saves a list of answers in chunks of kBatchRows, each chunk one array-bound statement. For each
 * chunk, sendBatch marks the answers unsaved, asks the hook which ones to include, writes the
 * rows, and tells the hook about the whole chunk whether or not the write threw. writeRows turns
 * the rows into per-column lists, runs the statement, and passes each returned id to its answer's
 * ApplySaved.
 */
#include "model/answer_list_save.h"

#include "core/lectern_error.h"
#include "model/answer_columns.h"
#include "model/answer_save_hook.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

AnswerListSave::AnswerListSave(TOraDBIniFile &db, std::vector<TQ8ExamAnswer *> answers, const AnswerSaveHook *hook)
    : m_db(db), m_answers(std::move(answers)), m_hook(hook)
{
}

void AnswerListSave::Run()
{
    // For example, 120 answers go as batches of 50, 50 and 20; an empty list sends nothing.
    for (size_t start = 0; start < m_answers.size(); start += kBatchRows) {
        const size_t end = std::min(m_answers.size(), start + kBatchRows);
        sendBatch({m_answers.begin() + qsizetype(start), m_answers.begin() + qsizetype(end)});
    }
}

void AnswerListSave::sendBatch(const std::vector<TQ8ExamAnswer *> &batch)
{
    std::vector<TQ8ExamAnswer *> rows;
    for (TQ8ExamAnswer *answer : batch) {
        // The flag is cleared before the write, so an answer stays marked unsaved if the batch
        // throws before its id comes back.
        answer->SavedToDatabase = false;
        rows.push_back(!m_hook || m_hook->before(*answer) ? answer : nullptr);
    }
    if (rows.size() == 1)
        rows.push_back(nullptr);
    try {
        writeRows(rows);
    } catch (...) {
        tellHook(batch);
        throw;
    }
    tellHook(batch);
}

void AnswerListSave::tellHook(const std::vector<TQ8ExamAnswer *> &batch) const
{
    if (!m_hook)
        return;
    for (TQ8ExamAnswer *answer : batch)
        m_hook->after(*answer);
}

void AnswerListSave::writeRows(const std::vector<TQ8ExamAnswer *> &rows)
{
    QStringList names;
    std::vector<QVariantList> columns;
    for (const TQ8ExamAnswer *answer : rows) {
        const QuestionBinds row = AnswerColumns::row(answer);
        if (names.isEmpty()) {
            names = row.names;
            columns.resize(size_t(names.size()));
        }
        for (qsizetype c = 0; c < row.values.size(); ++c)
            columns[size_t(c)].append(row.values[c]);
    }
    QVariantList binds;
    for (const QVariantList &column : columns)
        binds.append(QVariant(column));

    m_db.ExecuteSection(u"TQ8ExamAnswerBatch"_s, kStatement, names, binds);
    if (!m_db.OutputIsArray(AnswerColumns::kIdOutput))
        throw LecternError(u"意外：批量SQL执行返回单个结果"_s);
    const QList<WireValue> ids = m_db.ReadOutputArray(AnswerColumns::kIdOutput);
    // Ids pair with rows by index. Null rows (padding or refused answers) and null ids are
    // skipped, and rows past the end of the returned ids keep SavedToDatabase false.
    for (size_t i = 0; i < rows.size() && qsizetype(i) < ids.size(); ++i) {
        if (rows[i] && !ids[qsizetype(i)].isNull())
            rows[i]->ApplySaved(m_db, int(ids[qsizetype(i)].toInteger()));
    }
}
