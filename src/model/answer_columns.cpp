/*
 * Builds the named bind values for one exam answer row. Filled and null rows share one column
 * order. The memo is cut to kMemoMaxBytes through Gbk::truncated before it is bound.
 */
#include "model/answer_columns.h"

#include "core/gbk.h"
#include "model/exam_answer.h"

using namespace Qt::Literals::StringLiterals;

namespace AnswerColumns {

namespace {

QuestionBinds filled(const TQ8ExamAnswer &answer)
{
    QuestionBinds binds;
    binds.add(kIdOutput, answer.Id);
    binds.add(u"datalevel"_s, int(answer.DataLevel));
    binds.add(u"questionid"_s, answer.QuestionId);
    binds.add(u"studentid"_s, answer.StudentId);
    binds.add(u"activetestid"_s, answer.ActiveTestId);
    binds.add(u"answer"_s, answer.Answer);
    binds.add(u"firstanstime"_s, QVariant::fromValue(answer.FirstAnsTime));
    binds.add(u"lastanstime"_s, QVariant::fromValue(answer.LastAnsTime));
    binds.add(u"anscount"_s, answer.AnsCount);
    binds.add(u"isright"_s, answer.IsRight ? 1 : 0);
    binds.add(u"score"_s, answer.Score);
    binds.add(u"memo"_s, Gbk::truncated(answer.Memo, kMemoMaxBytes));
    binds.add(u"orgid"_s, answer.Orgid);
    binds.add(u"creator"_s, answer.Creator);
    binds.add(u"createdate"_s, QVariant::fromValue(answer.CreateDate));
    return binds;
}

} // namespace

QuestionBinds row(const TQ8ExamAnswer *answer)
{
    if (answer)
        return filled(*answer);
    // The names are taken once, from a default-constructed answer, on first use. A null row
    // therefore has the same names in the same order as a filled one, which lets writeRows line up
    // its columns.
    static const QStringList names = filled(TQ8ExamAnswer()).names;
    QuestionBinds binds;
    for (const QString &name : names)
        binds.add(name, QVariant());
    return binds;
}

} // namespace AnswerColumns
