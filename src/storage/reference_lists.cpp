/*
 * Loads the selection windows' reference lists through the shared StatementRunner. Most lists walk
 * every row with Eof/Next into name/id pairs, question-type entries or plain names. NameValueRows
 * first retypes its binds by name prefix, then shapes each row by which optional columns the
 * statement returns. No method here commits.
 */
#include "storage/reference_lists.h"

#include "core/ole_date.h"
#include "dbclient/oracle_query.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Binds of list statements are typed by the first two letters of their names.
QVariant typedByName(const QString &name, const QVariant &value)
{
    // A null value stays an untyped null whatever the prefix, so it is never turned into 0 or an
    // empty text.
    if (value.isNull())
        return {};
    // The prefix is lowered first, so "I_count" and "i_count" both bind as integers.
    const QString prefix = name.left(2).toLower();
    if (prefix == u"i_"_s)
        return value.toLongLong();
    if (prefix == u"f_"_s)
        return value.toDouble();
    // An OleDate passes through unchanged; any other value is converted through QDateTime first.
    if (prefix == u"d_"_s)
        return QVariant::fromValue(value.metaType() == QMetaType::fromType<OleDate>()
                                       ? value.value<OleDate>()
                                       : OleDate::fromDateTime(value.toDateTime()));
    return value.toString();
}

QList<ReferenceLists::NamedId> namedIds(OracleQuery &query)
{
    QList<ReferenceLists::NamedId> entries;
    for (; !query.Eof(); query.Next())
        entries.append({fieldText(query, u"name"_s), fieldInteger(query, u"id"_s)});
    return entries;
}

} // namespace

QList<QVariantList> ReferenceLists::NameValueRows(const QString &statement, const QStringList &bindNames,
                                                  const QVariantList &bindValues)
{
    QVariantList typed;
    // Pairs stop at the shorter list, so a name without a value is left unbound.
    for (qsizetype i = 0; i < bindNames.size() && i < bindValues.size(); ++i)
        typed.append(typedByName(bindNames[i], bindValues[i]));
    const auto query = m_statements.run(statement, bindNames, typed);
    // Column presence is checked once, before the loop, since every row of the statement has the
    // same columns.
    const bool hasValue = query->FieldIndex(u"value"_s) >= 0;
    const bool hasEnded = query->FieldIndex(u"ended"_s) >= 0;
    QList<QVariantList> rows;
    for (; !query->Eof(); query->Next()) {
        QVariantList row{fieldText(*query, u"name"_s)};
        if (hasEnded)
            row << (hasValue ? 1 : 0) << (hasValue ? QVariant(fieldText(*query, u"value"_s)) : QVariant()) << 1
                << fieldInteger(*query, u"ended"_s);
        else if (hasValue)
            row << 1 << fieldText(*query, u"value"_s);
        rows.append(row);
    }
    return rows;
}

QList<ReferenceLists::NamedId> ReferenceLists::EditionTree()
{
    return namedIds(*m_statements.run(u"ops.edition_tree"_s));
}

QList<ReferenceLists::NamedId> ReferenceLists::GradesForTeacher(qint64 userId)
{
    return namedIds(*m_statements.run(u"ops.grades_for_teacher"_s, {u"userid"_s}, {userId}));
}

QList<ReferenceLists::NamedId> ReferenceLists::CoursesForTeacher(qint64 userId)
{
    return namedIds(*m_statements.run(u"ops.courses_for_teacher"_s, {u"userid"_s}, {userId}));
}

// Both question-type lists bind the one id under the name their statement expects and read name
// and relainfo from every row.
QList<ReferenceLists::QuestionType> ReferenceLists::questionTypes(const QString &statement, const QString &bindName,
                                                                  qint64 id)
{
    const auto query = m_statements.run(statement, {bindName}, {id});
    QList<QuestionType> types;
    for (; !query->Eof(); query->Next())
        types.append({fieldText(*query, u"name"_s), fieldText(*query, u"relainfo"_s)});
    return types;
}

QList<ReferenceLists::QuestionType> ReferenceLists::QuestionTypesForType(qint64 typeId)
{
    return questionTypes(u"ops.question_types_for_type"_s, u"typeid"_s, typeId);
}

QList<ReferenceLists::QuestionType> ReferenceLists::QuestionTypesForSheet(qint64 sheetId)
{
    return questionTypes(u"ops.question_types_for_sheet"_s, u"sheetid"_s, sheetId);
}

QStringList ReferenceLists::ListForTeacher(qint64 userId, int kind)
{
    static const QString kStatements[] = {u"ops.list_schools_for_teacher"_s, u"ops.list_grades_for_teacher"_s,
                                          u"ops.list_courses_for_teacher"_s};
    // Kind 3 runs its own statement with no bind; any other kind is clamped into 0 to 2, so kind
    // -1 lists schools and kind 7 lists subjects.
    const auto query = kind == 3 ? m_statements.run(u"ops.list_sheet_categories"_s)
                                 : m_statements.run(kStatements[qBound(0, kind, 2)], {u"userid"_s}, {userId});
    QStringList names;
    for (; !query->Eof(); query->Next())
        names.append(fieldText(*query, u"name"_s));
    return names;
}
