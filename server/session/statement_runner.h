#pragma once

#include "wire/wire_message.h"

#include <QHash>
#include <QStringList>

struct CatalogueStatement;
class CursorTable;
class LobStore;
class OwnTransaction;
class SessionTransaction;
class StatementCatalogue;

// Runs the catalogue's statements for one session: binds by name, each statement behind
// its own savepoint, and the answer with the first rows, the outputs and a cursor for the
// rows that remain. Failures throw LecternError with the Oracle-form text.
class StatementRunner
{
public:
    // Statements under this prefix are the server's own (the logon check): clients cannot run them.
    static constexpr QStringView kServerOnlyPrefix = u"middleware.";

    // What the bind texts of one statement may take in memory.
    static constexpr qint64 kMaxBindBytes = 128LL * 1024 * 1024;

    // ownTransactions runs the statements marked to commit apart from the session's work;
    // allocationFailureStatement (tests only) names a statement that fails as if memory ran out.
    StatementRunner(const StatementCatalogue &catalogue, SessionTransaction &transaction,
                    OwnTransaction &ownTransactions, LobStore &lobs, CursorTable &cursors,
                    QString allocationFailureStatement = {});

    WireResponse execute(const WireRequest &request);
    WireResponse fetch(const WireRequest &request);

private:
    struct Prepared
    {
        QByteArray sql; // with $1, $2, ...
        QStringList binds;
    };
    const Prepared &prepared(const CatalogueStatement &statement);

    const StatementCatalogue &m_catalogue;
    SessionTransaction &m_transaction;
    OwnTransaction &m_ownTransactions;
    QString m_allocationFailureStatement;
    LobStore &m_lobs;
    CursorTable &m_cursors;
    QHash<QString, Prepared> m_prepared;
};
