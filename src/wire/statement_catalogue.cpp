/*
 * Parses catalogue files into statements keyed by name, and rewrites each statement's named binds
 * into numbered placeholders. addFile collects header options until the first body line and
 * finishes each statement at the next statement header or at the end of the text. find looks a key
 * up through an index kept alongside the list. scanBinds is shared by bindNames and positionalSql,
 * so both see the same binds in the same order.
 */
#include "wire/statement_catalogue.h"

#include <QDir>
#include <QFile>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStatementHeader = u"-- statement:"_s;
const QString kOutputsHeader = u"-- outputs:"_s;
const QString kHintHeader = u"-- hint:"_s;
const QString kTransactionHeader = u"-- transaction:"_s;
const QString kLongTimeHint = u"LONG_TIME_SQL_30S"_s;

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Walks the SQL text and calls onBind(start, length, name) for every :name outside
// quotes and comments; "::" casts are not binds.
template <typename OnBind>
void scanBinds(const QString &sql, OnBind onBind)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype close = sql.indexOf(c, i + 1);
            // An unclosed quote runs to the end. A doubled quote inside a string closes and
            // reopens it, leaving the scan in the same state.
            i = close < 0 ? n : close;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype end = sql.indexOf(u"*/"_s, i + 2);
            // end + 1 is the closer's slash, and the loop's increment steps past it.
            i = end < 0 ? n : end + 1;
        } else if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            // Stepping over the second colon keeps x::int from being read as a bind named int.
            ++i;
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            // Names are lowered, so :UserId and :userid are one bind.
            onBind(i, end - i, sql.mid(i + 1, end - i - 1).toLower());
            i = end - 1;
        }
    }
}

QString trimmedStatement(QString sql)
{
    sql = sql.trimmed();
    // Several trailing semicolons, with spaces between them, are all removed.
    while (sql.endsWith(u';'))
        sql = sql.chopped(1).trimmed();
    return sql;
}

} // namespace

QStringList CatalogueStatement::bindNames() const
{
    QStringList names;
    scanBinds(sql, [&](qsizetype, qsizetype, const QString &name) {
        // Repeats keep their first position: ":a, :b, :a" gives a, b.
        if (!names.contains(name))
            names.append(name);
    });
    return names;
}

QString CatalogueStatement::positionalSql() const
{
    const QStringList names = bindNames();
    QString result;
    qsizetype copied = 0;
    scanBinds(sql, [&](qsizetype start, qsizetype length, const QString &name) {
        result += QStringView(sql).mid(copied, start - copied);
        // The number is the name's index plus one, so ":a + :b + :a" becomes "$1 + $2 + $1".
        result += u'$' + QString::number(names.indexOf(name) + 1);
        copied = start + length;
    });
    result += QStringView(sql).mid(copied);
    return result;
}

QStringList StatementCatalogue::addFile(const QString &text)
{
    QStringList problems;
    std::optional<CatalogueStatement> current;
    QStringList body;
    // A statement with a problem is dropped. For a duplicate key, the first statement added, even
    // from an earlier file, is kept.
    auto finish = [&] {
        if (!current)
            return;
        current->sql = trimmedStatement(body.join(u'\n'));
        if (current->sql.isEmpty())
            problems.append(current->key + u": empty statement"_s);
        else if (m_index.contains(current->key))
            problems.append(current->key + u": duplicate key"_s);
        else {
            m_index.insert(current->key, m_statements.size());
            m_statements.append(*current);
        }
        current.reset();
        body.clear();
    };

    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(kStatementHeader)) {
            finish();
            current = CatalogueStatement{};
            current->key = trimmed.mid(kStatementHeader.size()).trimmed();
        } else if (current && body.isEmpty() && trimmed.startsWith(kOutputsHeader)) {
            for (const QString &name : trimmed.mid(kOutputsHeader.size()).split(u',', Qt::SkipEmptyParts))
                current->outputs.append(name.trimmed().toLower());
        } else if (current && body.isEmpty() && trimmed.startsWith(kTransactionHeader)) {
            // Any value other than own turns the option off.
            current->ownTransaction = trimmed.mid(kTransactionHeader.size()).trimmed() == u"own"_s;
        } else if (current && body.isEmpty() && trimmed.startsWith(kHintHeader)) {
            if (trimmed.contains(kLongTimeHint))
                current->timeoutSeconds = CatalogueStatement::kLongTimeoutSeconds;
        } else if (current) {
            body.append(line);
        }
    }
    finish();
    return problems;
}

const CatalogueStatement *StatementCatalogue::find(const QString &key) const
{
    const auto it = m_index.constFind(key);
    // The pointer points into m_statements and stays valid while no statement is added.
    return it == m_index.constEnd() ? nullptr : &m_statements[*it];
}

const StatementCatalogue &StatementCatalogue::builtIn()
{
    // Built once on first call. Files are added in name order, so for a duplicate key the file
    // earlier by name wins.
    static const StatementCatalogue catalogue = [] {
        StatementCatalogue loaded;
        const QDir folder(u":/lectern/catalogue"_s);
        for (const QString &name : folder.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                loaded.addFile(QString::fromUtf8(file.readAll()));
        }
        return loaded;
    }();
    return catalogue;
}
