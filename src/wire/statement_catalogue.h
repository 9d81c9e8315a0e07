#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One statement of the program's catalogue: the only SQL the middleware runs. The client
// names a statement by its key and passes binds by name; the text never travels.
struct CatalogueStatement
{
    static constexpr int kDefaultTimeoutSeconds = 10;
    static constexpr int kLongTimeoutSeconds = 30;

    QString key;
    QString sql;            // with :name binds
    QStringList outputs;    // binds whose values come back from the first row's columns
    int timeoutSeconds = kDefaultTimeoutSeconds;
    // Runs in a transaction of its own that commits at once, apart from the session's.
    bool ownTransaction = false;

    // Bind names in order of first appearance, and the text with $1, $2, ... in their place.
    QStringList bindNames() const;
    QString positionalSql() const;
};

// The statements, read from catalogue files:
//
//   -- statement: <key>
//   -- outputs: <bind>, <bind>        (optional)
//   -- hint: LONG_TIME_SQL_30S        (optional)
//   -- transaction: own               (optional: commits alone, apart from the session's work)
//   <SQL up to the next "-- statement:" line>
class StatementCatalogue
{
public:
    // The catalogue built into the program.
    static const StatementCatalogue &builtIn();

    // Adds the statements of one file; answers the problems found (duplicate keys,
    // empty statements), each with the key.
    QStringList addFile(const QString &text);

    const CatalogueStatement *find(const QString &key) const;
    const QList<CatalogueStatement> &statements() const { return m_statements; }

private:
    QList<CatalogueStatement> m_statements;
    QHash<QString, qsizetype> m_index;
};
