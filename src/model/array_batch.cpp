/*
 * Collects rows column by column and runs them as one array-bound statement, returning the output
 * array.
 */
#include "model/array_batch.h"

#include "core/lectern_error.h"
#include "storage/ora_db_ini_file.h"

using namespace Qt::Literals::StringLiterals;

void ArrayBatch::addRow(const QVariantList &values)
{
    Q_ASSERT(values.size() == m_names.size());
    for (qsizetype c = 0; c < values.size(); ++c)
        m_columns[c].append(values[c]);
    ++m_rows;
}

QList<WireValue> ArrayBatch::run(TOraDBIniFile &db, const QString &section, const QString &statement,
                                 const QString &output) const
{
    QVariantList binds;
    for (QVariantList column : m_columns) {
        // The column is a copy, so the padding null goes only into the bind and m_columns keeps
        // its single row. One row is padded to two because the server answers an array only for
        // two rows or more.
        if (m_rows == 1)
            column.append(QVariant());
        binds.append(QVariant(column));
    }
    db.ExecuteSection(section, statement, m_names, binds);
    if (!db.OutputIsArray(output))
        throw LecternError(u"意外：批量SQL执行返回单个结果"_s);
    return db.ReadOutputArray(output);
}
