#include "model/question_batch.h"

#include "core/lectern_error.h"
#include "model/exam_question.h"
#include "model/question_columns.h"
#include "model/signed_in_teacher.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kIdOutput = u"res_id"_s;

QList<WireValue> runBatch(TOraDBIniFile &db, const QStringList &names, const QVariantList &columns)
{
    db.ExecuteSection(u"TQ8ExamQuestionBatch"_s, QuestionBatch::kStatement, names, columns);
    if (!db.OutputIsArray(kIdOutput))
        throw LecternError(u"意外：批量SQL执行返回单个结果"_s);
    return db.ReadOutputArray(kIdOutput);
}

} // namespace

QuestionBatch::NewIds QuestionBatch::Send(TOraDBIniFile &db, const std::vector<TQ8ExamQuestion *> &questions)
{
    if (questions.empty())
        return {};
    Q_ASSERT(questions.size() <= size_t(kMaxRows));
    QStringList names;
    std::vector<QVariantList> columns;
    for (TQ8ExamQuestion *question : questions) {
        question->NormalizeForSave();
        QuestionBinds row = QuestionColumns::sheetRow(*question);
        row.add(u"userid"_s, question->Teacher().userId);
        row.add(u"update_kp"_s, 0);
        if (names.isEmpty()) {
            names = row.names;
            columns.resize(size_t(names.size()));
        }
        for (qsizetype c = 0; c < row.values.size(); ++c)
            columns[size_t(c)].append(row.values[c]);
    }
    if (questions.size() == 1) {
        for (QVariantList &column : columns)
            column.append(QVariant());
    }
    QVariantList binds;
    for (const QVariantList &column : columns)
        binds.append(QVariant(column));

    const QList<WireValue> ids = runBatch(db, names, binds);
    NewIds newIds;
    for (size_t i = 0; i < questions.size() && qsizetype(i) < ids.size(); ++i) {
        const WireValue &id = ids[qsizetype(i)];
        if (id.isNull())
            continue;
        TQ8ExamQuestion &question = *questions[i];
        if (question.DataLevel == DataLevel::New) {
            newIds.emplace_back(question.Id, int(id.toInteger()));
            question.Id = int(id.toInteger());
        }
        question.DataLevel = DataLevel::afterSave(question.DataLevel);
        question.SavedInBatch = true;
    }
    return newIds;
}
