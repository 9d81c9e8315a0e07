#pragma once

#include <QByteArray>

#include <libpq-fe.h>

// The physical reference of an answer upload: the rows (COPY text format, in the column
// order below) copied into the answer table through libpq on the given connection, inside
// the caller's transaction. Answers the rows stored, 0 when the copy failed.
inline int copyAnswerRows(PGconn *connection, const QByteArray &rows)
{
    PGresult *begun = PQexec(connection, "copy ct_jg_q8examansw (questionid, studentid, activetestid, answer, "
                                         "firstanstime, lastanstime, anscount, isright, score, orgid, creator, "
                                         "createdate, datalevel) from stdin");
    const bool copying = PQresultStatus(begun) == PGRES_COPY_IN;
    PQclear(begun);
    int stored = 0;
    if (copying && PQputCopyData(connection, rows.constData(), int(rows.size())) == 1
        && PQputCopyEnd(connection, nullptr) == 1) {
        PGresult *done = PQgetResult(connection);
        if (PQresultStatus(done) == PGRES_COMMAND_OK)
            stored = QByteArray(PQcmdTuples(done)).toInt();
        PQclear(done);
    }
    while (PGresult *rest = PQgetResult(connection))
        PQclear(rest);
    return stored;
}
