#pragma once

#include "storage/statement_runner.h"

#include <QList>
#include <QString>

// The calls of the question editors: defaults for a new question, the sheet's question
// groups, library questions, and the writes that change one question at once.
class QuestionOperations
{
public:
    explicit QuestionOperations(TOracleSession &session) : m_statements(session) {}

    struct QuestionDefaultValues
    {
        double score = 0;
        int timeLimit = 0;
        int qno = 1;
        QString groupName;
    };
    QuestionDefaultValues QuestionDefaults(qint64 sheetId, qint64 groupId);
    struct SheetDefaults
    {
        double score = 0;
        int timeLimit = 0;
    };
    SheetDefaults SheetDefaultsOfQuestion(qint64 questionId);
    int NextSubQuestionNo(qint64 parentId);

    struct QuestionGroup
    {
        QString caption;
        qint64 id = 0;
        int score = 0;
        int timeLimit = 0;
    };
    QList<QuestionGroup> QuestionGroups(qint64 sheetId);

    struct LibraryShare
    {
        int shareMode = 0;
        qint64 id = 0; // the type id, or the question id
    };
    LibraryShare LibraryQuestionInfo(qint64 id);
    LibraryShare LibraryQuestionShare(qint64 id);

    void UpdateAnswerKey(qint64 questionId, const QString &answer);                      // commits
    void ChangeQuestionSection(qint64 id, qint64 userId, const QString &knowledgePoint); // commits
    void ResortQnoBeforeInsert(qint64 questionId, int count);

private:
    StatementRunner m_statements;
};
