/*
 * Wraps the question editors' catalogue statements: each method runs one statement through the
 * shared StatementRunner, then reads the first row or walks every row with Eof/Next and copies the
 * columns into small value structs. A lookup that finds no row returns its struct's defaults. Two
 * writes commit at once, while the renumbering write leaves its change in the session's open
 * transaction.
 */
#include "storage/question_operations.h"

#include "dbclient/oracle_query.h"

using namespace Qt::Literals::StringLiterals;

QuestionOperations::QuestionDefaultValues QuestionOperations::QuestionDefaults(qint64 sheetId, qint64 groupId)
{
    const auto query = m_statements.run(u"ops.question_defaults"_s, {u"sheetid"_s, u"groupid"_s}, {sheetId, groupId});
    QuestionDefaultValues values;
    // No row leaves the struct's defaults: score 0, time limit 0, question number 1 and an empty
    // group name.
    if (query->Eof())
        return values;
    values.score = query->Field(u"score"_s).toFloat();
    values.timeLimit = int(fieldInteger(*query, u"timelimit"_s));
    values.qno = int(fieldInteger(*query, u"qno"_s));
    values.groupName = fieldText(*query, u"groupname"_s);
    return values;
}

QuestionOperations::SheetDefaults QuestionOperations::SheetDefaultsOfQuestion(qint64 questionId)
{
    const auto query = m_statements.run(u"ops.sheet_defaults_of_question"_s, {u"questionid"_s}, {questionId});
    if (query->Eof())
        return {};
    return {query->Field(u"quesscore"_s).toFloat(), int(fieldInteger(*query, u"deftimelimit"_s))};
}

int QuestionOperations::NextSubQuestionNo(qint64 parentId)
{
    return int(fieldInteger(*m_statements.run(u"ops.next_sub_question_no"_s, {u"parentid"_s}, {parentId}), u"qno"_s));
}

QList<QuestionOperations::QuestionGroup> QuestionOperations::QuestionGroups(qint64 sheetId)
{
    const auto query = m_statements.run(u"ops.question_groups"_s, {u"sheetid"_s}, {sheetId});
    QList<QuestionGroup> groups;
    // Each group's score is read as an integer here, while QuestionDefaults and
    // SheetDefaultsOfQuestion read theirs as a float.
    for (; !query->Eof(); query->Next())
        groups.append({fieldText(*query, u"groupcaption"_s), fieldInteger(*query, u"id"_s),
                       int(fieldInteger(*query, u"quesscore"_s)), int(fieldInteger(*query, u"deftimelimit"_s))});
    return groups;
}

QuestionOperations::LibraryShare QuestionOperations::LibraryQuestionInfo(qint64 id)
{
    const auto query = m_statements.run(u"ops.library_question_info"_s, {u"id"_s}, {id});
    if (query->Eof())
        return {};
    // LibraryShare.id carries the library type id here and the question id in
    // LibraryQuestionShare; an id with no row gives share mode 0 and id 0.
    return {int(fieldInteger(*query, u"sharemode"_s)), fieldInteger(*query, u"libtypeid"_s)};
}

QuestionOperations::LibraryShare QuestionOperations::LibraryQuestionShare(qint64 id)
{
    const auto query = m_statements.run(u"ops.library_question_share"_s, {u"id"_s}, {id});
    if (query->Eof())
        return {};
    return {int(fieldInteger(*query, u"sharemode"_s)), fieldInteger(*query, u"quesid"_s)};
}

void QuestionOperations::UpdateAnswerKey(qint64 questionId, const QString &answer)
{
    m_statements.runAndCommit(u"ops.update_answer_key"_s, {u"questionid"_s, u"answer"_s}, {questionId, answer});
}

void QuestionOperations::ChangeQuestionSection(qint64 id, qint64 userId, const QString &knowledgePoint)
{
    m_statements.runAndCommit(u"ops.change_question_section"_s, {u"id"_s, u"kp"_s, u"userid"_s},
                              {id, knowledgePoint, userId});
}

void QuestionOperations::ResortQnoBeforeInsert(qint64 questionId, int count)
{
    // Uses run, not runAndCommit, so the renumbering stays uncommitted until the session's next
    // Commit or Rollback and belongs to the same unit of work as whatever the caller runs next.
    m_statements.run(u"ops.resort_qno_before_insert"_s, {u"qid"_s, u"qcount"_s}, {questionId, count});
}
