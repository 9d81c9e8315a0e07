/*
 * Wraps one statement's database result and hands it out in parts. The constructor maps each
 * column's type once; take walks the rows forward from m_next and decodes values, which may place
 * large ones in the LobStore. output reads one column of the first row as an out bind. Array
 * columns appear as text in rows but as decoded lists in outputs.
 */
#include "server/session/result_set.h"

#include "server/session/lob_store.h"

ResultSet::ResultSet(PgResult result) : m_result(std::move(result))
{
    const int columns = PQnfields(m_result.get());
    m_types.reserve(columns);
    for (int c = 0; c < columns; ++c)
        m_types.append(ValueDecoder::columnType(PQftype(m_result.get(), c)));
    m_rowCount = PQntuples(m_result.get());
}

QList<WireColumn> ResultSet::columns() const
{
    QList<WireColumn> columns;
    columns.reserve(m_types.size());
    for (int c = 0; c < m_types.size(); ++c) {
        columns.append(WireColumn{QString::fromUtf8(PQfname(m_result.get(), c)), rowType(c)});
    }
    return columns;
}

qint64 ResultSet::rowsAffected() const
{
    // The command's affected-row count arrives as text; text that does not parse gives 0.
    return QByteArrayView(PQcmdTuples(m_result.get())).toLongLong();
}

QList<WireRow> ResultSet::take(int count, LobStore &lobs)
{
    QList<WireRow> rows;
    qint64 bytes = 0;
    // The byte limit is checked only between rows and never stops the first, so a batch may pass
    // kMaxBatchBytes by one row. With count 100 and rows of 10 MiB, two rows are taken: 10 MiB is
    // under the limit, 20 MiB is not. Null values add no bytes.
    while (rows.size() < count && !atEnd() && (rows.isEmpty() || bytes < kMaxBatchBytes)) {
        WireRow row;
        row.reserve(m_types.size());
        for (int c = 0; c < m_types.size(); ++c) {
            const WireType type = rowType(c);
            if (PQgetisnull(m_result.get(), m_next, c)) {
                row.append(WireValue::null(type));
                continue;
            }
            const int length = PQgetlength(m_result.get(), m_next, c);
            bytes += length;
            row.append(ValueDecoder::decode(type, QByteArrayView(PQgetvalue(m_result.get(), m_next, c), length), lobs));
        }
        rows.append(row);
        ++m_next;
    }
    return rows;
}

WireBind ResultSet::output(const QString &name, LobStore &lobs) const
{
    // The answer for a name that matches no column: one null String value.
    WireBind bind{name, WireType::String, WireBind::Direction::Out, false, {WireValue::null(WireType::String)}};
    const int c = columnIndex(name);
    if (c < 0)
        return bind;
    const ValueDecoder::ColumnType type = m_types[c];
    bind.type = type.type;
    bind.isArray = type.isArray;
    bind.values.clear();
    // With no rows or a null value, a scalar gets one null value and an array gets an empty list.
    if (m_rowCount == 0 || PQgetisnull(m_result.get(), 0, c)) {
        if (!type.isArray)
            bind.values.append(WireValue::null(type.type));
        return bind;
    }
    const QByteArrayView text(PQgetvalue(m_result.get(), 0, c), PQgetlength(m_result.get(), 0, c));
    if (type.isArray)
        bind.values = ValueDecoder::decodeArray(type.type, text, lobs).value_or(QList<WireValue>{});
    else
        bind.values.append(ValueDecoder::decode(type.type, text, lobs));
    return bind;
}

WireType ResultSet::rowType(int column) const
{
    return m_types[column].isArray ? WireType::String : m_types[column].type;
}

int ResultSet::columnIndex(const QString &name) const
{
    for (int c = 0; c < m_types.size(); ++c) {
        if (QString::fromUtf8(PQfname(m_result.get(), c)).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}
