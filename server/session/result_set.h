#pragma once

#include "server/database/pg_connection.h"
#include "server/session/value_decoder.h"
#include "wire/wire_message.h"

class LobStore;

// A statement's result, handed to the client in batches of rows: the first with the
// statement's answer, the rest through its cursor. Array columns travel in rows as their
// text and as array binds in outputs.
class ResultSet
{
public:
    // A batch stops early once its values pass this size, so that an answer fits a frame.
    static constexpr qint64 kMaxBatchBytes = 16LL * 1024 * 1024;

    explicit ResultSet(PgResult result);

    QList<WireColumn> columns() const;
    qint64 rowsAffected() const;
    bool atEnd() const { return m_next >= m_rowCount; }

    // Up to count rows from where the last batch ended; at least one while rows remain.
    QList<WireRow> take(int count, LobStore &lobs);

    // The named column of the first row, as an output bind.
    WireBind output(const QString &name, LobStore &lobs) const;

private:
    WireType rowType(int column) const;
    int columnIndex(const QString &name) const;

    PgResult m_result;
    QList<ValueDecoder::ColumnType> m_types;
    int m_rowCount = 0;
    int m_next = 0;
};
