#pragma once

#include "storage/statement_runner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The school's reference lists that the selection windows and editors offer: editions,
// grades, subjects, question types, the teacher's schools and sheet categories, and the
// generic name/value rows of the selection menus.
class ReferenceLists
{
public:
    explicit ReferenceLists(TOracleSession &session) : m_statements(session) { }

    // Rows of a list statement: binds typed by their names' first two letters ("i_"
    // integer, "f_" float, "d_" date, else text; a null value binds as null); each row is
    // [name], [name, 1, value] or [name, value flag, value, 1, ended] by the statement's
    // columns, the value flag 0 and the value null when it has no value column.
    QList<QVariantList> NameValueRows(const QString &statement, const QStringList &bindNames,
                                      const QVariantList &bindValues);

    struct NamedId
    {
        QString name;
        qint64 id = 0;
        friend bool operator==(const NamedId &, const NamedId &) = default;
    };
    QList<NamedId> EditionTree();
    QList<NamedId> GradesForTeacher(qint64 userId);
    QList<NamedId> CoursesForTeacher(qint64 userId);

    struct QuestionType
    {
        QString entry; // id "=" name
        QString relaInfo;
    };
    QList<QuestionType> QuestionTypesForType(qint64 typeId);
    QList<QuestionType> QuestionTypesForSheet(qint64 sheetId);

    // kind 0 schools, 1 grades, 2 subjects of the teacher's course plans, 3 sheet categories.
    QStringList ListForTeacher(qint64 userId, int kind);

private:
    QList<QuestionType> questionTypes(const QString &statement, const QString &bindName, qint64 id);

    StatementRunner m_statements;
};
