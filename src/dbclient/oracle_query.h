#pragma once

#include "wire/wire_message.h"

#include <QHash>
#include <QList>
#include <QString>

class TOracleSession;

// One statement of the catalogue on the session: named, typed variables (scalars or
// PL/SQL tables) in, output variables and result rows out. Rows arrive in batches; the
// server's cursor stays open until the last row has been read or the query closes.
// Names of variables and fields are matched without regard to case.
class OracleQuery
{
public:
    static constexpr int kDefaultFetchRows = 100;

    explicit OracleQuery(TOracleSession &session) : m_session(session) {}
    ~OracleQuery();
    OracleQuery(const OracleQuery &) = delete;
    OracleQuery &operator=(const OracleQuery &) = delete;

    void SetSQL(const QString &statementKey);
    QString SQL() const { return m_statementKey; }
    void setFetchRows(int rows);
    int fetchRows() const { return m_fetchRows; }

    // A declared variable is null until set; declaring it again changes its type.
    void DeclareVariable(const QString &name, WireType type);
    // The value is converted to the variable's type.
    void SetVariable(const QString &name, const WireValue &value);
    void SetVariable(const QString &name, const QList<WireValue> &values);
    // After Execute: the output of that name, else the value set. The array form answers
    // all elements, the scalar form the first.
    WireValue GetVariable(const QString &name) const;
    QList<WireValue> GetVariableArray(const QString &name) const;
    bool VariableIsArray(const QString &name) const;
    void ClearVariables();

    void Execute();
    // Gives the server's cursor back early.
    void Close();
    qint64 RowsProcessed() const { return m_rowsProcessed; }

    bool Eof() const { return m_row >= m_rows.size(); }
    void Next();
    int FieldCount() const { return int(m_columns.size()); }
    QString FieldName(int index) const;
    // -1 when the result has no such field.
    int FieldIndex(const QString &name) const;
    // A null value of the field's type when no row is current; a missing field fails.
    WireValue Field(const QString &name) const;
    WireValue Field(int index) const;

private:
    const WireBind &variable(const QString &name) const;
    WireBind &variable(const QString &name);
    qsizetype variableIndex(const QString &name) const;
    void closeCursor();

    TOracleSession &m_session;
    QString m_statementKey;
    int m_fetchRows = kDefaultFetchRows;
    QList<WireBind> m_variables;
    QList<WireColumn> m_columns;
    QHash<QString, int> m_columnIndex; // by lower-case name
    QList<WireRow> m_rows;
    qsizetype m_row = 0;
    qint64 m_cursor = 0; // while rows remain on the server
    qint64 m_rowsProcessed = 0;
};
