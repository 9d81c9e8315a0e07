/*
 * Saves a group of sheet questions in one array statement. Send normalises each question, builds
 * its sheet row with two batch-only columns, and lets the first row's names set the batch's
 * columns. It then runs kStatement and maps the returned ids back to the questions by position.
 * After the ids are in place, the knowledge points of the stored questions go out in one more
 * statement.
 */
#include "model/question_batch.h"

#include "model/array_batch.h"
#include "model/exam_question.h"
#include "model/ques_kpoint.h"
#include "model/question_columns.h"
#include "model/signed_in_teacher.h"
#include "storage/ora_db_ini_file.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIdOutput = u"res_id"_s;

// The knowledge points of the batch's questions in one statement, aimed at their questions'
// ids; the batch has already closed the relations of lists that replace them all.
void saveKPoints(TOraDBIniFile &db, const std::vector<TQ8ExamQuestion *> &questions)
{
    std::vector<TQ8QuesKPointList *> lists;
    for (TQ8ExamQuestion *question : questions) {
        // Questions whose row got no id are not SavedInBatch, so their knowledge points are not
        // sent.
        if (!question->HasKPoints() || !question->SavedInBatch)
            continue;
        // Called only after Send has given new questions their real ids, so the links point at the
        // stored question.
        question->TargetKPoints();
        lists.push_back(&question->KPoints());
    }
    KPointRelations::SaveKPointBatch(db, lists);
}

} // namespace

QuestionBatch::NewIds QuestionBatch::Send(TOraDBIniFile &db, const std::vector<TQ8ExamQuestion *> &questions)
{
    if (questions.empty())
        return {};
    // A debug-only check; release builds send larger groups unchecked.
    Q_ASSERT(questions.size() <= size_t(kMaxRows));
    std::optional<ArrayBatch> batch;
    for (TQ8ExamQuestion *question : questions) {
        question->NormalizeForSave();
        QuestionBinds row = QuestionColumns::sheetRow(*question);
        row.add(u"userid"_s, question->Teacher().userId);
        // A 1 here asks the statement to close the question's stored relations, which is why
        // saveKPoints does not delete them itself.
        row.add(u"update_kp"_s, question->HasKPoints() && question->KPoints().ReplaceAll ? 1 : 0);
        if (!batch)
            batch.emplace(row.names);
        batch->addRow(row.values);
    }
    const QList<WireValue> ids = batch->run(db, u"TQ8ExamQuestionBatch"_s, kStatement, kIdOutput);
    NewIds newIds;
    for (size_t i = 0; i < questions.size() && qsizetype(i) < ids.size(); ++i) {
        const WireValue &id = ids[qsizetype(i)];
        // A null id leaves that question untouched, neither renumbered nor SavedInBatch.
        if (id.isNull())
            continue;
        TQ8ExamQuestion &question = *questions[i];
        if (question.DataLevel == DataLevel::New) {
            // Records the pair (temporary id, new id) before overwriting Id, so callers can
            // rewrite references to the old id.
            newIds.emplace_back(question.Id, int(id.toInteger()));
            question.Id = int(id.toInteger());
        }
        question.DataLevel = DataLevel::afterSave(question.DataLevel);
        question.SavedInBatch = true;
    }
    // Must follow the id loop, since the knowledge points are aimed at the questions' new ids.
    saveKPoints(db, questions);
    return newIds;
}
