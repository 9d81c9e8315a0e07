/*
 * Runs one catalogue statement through the session and walks its result. Execute sends the
 * declared variables, keeps the first batch of rows and the server cursor, and merges the output
 * variables back by name. Next moves through the batch and asks the session for the next batch
 * when it is used up, dropping the cursor once the server reports the end. SetSQL and Execute
 * close first, and the destructor closes too, so one query holds at most one cursor.
 */
#include "dbclient/oracle_query.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"
#include "dbclient/oracle_session.h"

using namespace Qt::Literals::StringLiterals;

namespace {

WireValue convertedTo(const WireValue &value, WireType type)
{
    // Answers the value unchanged when the type already matches, or when a server LOB handle is
    // bound as Clob or Blob, so the handle itself is bound. A null becomes a null of the target
    // type. Anything else goes through the matching accessor, with String as the fallback.
    if (value.type() == type || (value.isLobHandle() && (type == WireType::Clob || type == WireType::Blob)))
        return value;
    if (value.isNull())
        return WireValue::null(type);
    switch (type) {
    case WireType::Integer:
        return WireValue::integer(value.toInteger());
    case WireType::Float:
        return WireValue::number(value.toFloat());
    case WireType::Date:
        return WireValue::date(value.toDate());
    case WireType::Clob:
        return WireValue::clob(value.toString());
    case WireType::Blob:
        return WireValue::blob(value.toBytes());
    case WireType::String:
        break;
    }
    return WireValue::string(value.toString());
}

QList<WireValue> convertedTo(const QList<WireValue> &values, WireType type)
{
    QList<WireValue> converted;
    converted.reserve(values.size());
    for (const WireValue &value : values)
        converted.append(convertedTo(value, type));
    return converted;
}

LecternError missingField(const QString &name)
{
    return LecternError(u"字段\"%1\"不存在"_s.arg(name));
}

LecternError notDeclared(const QString &name)
{
    return LecternError(u"变量\"%1\"未声明"_s.arg(name));
}

} // namespace

OracleQuery::~OracleQuery()
{
    // A destructor must not throw, so a failed cursor close is only logged.
    try {
        closeCursor();
    } catch (const LecternError &error) {
        WriteLog(u"Closing the cursor of %1 failed: %2"_s.arg(m_statementKey, error.text()));
    }
}

void OracleQuery::SetSQL(const QString &statementKey)
{
    Close();
    m_statementKey = statementKey;
}

void OracleQuery::setFetchRows(int rows)
{
    // Clamped to 1 … WireCodec::kMaxRows, so 0 or a negative count becomes 1.
    m_fetchRows = qBound(1, rows, WireCodec::kMaxRows);
}

void OracleQuery::DeclareVariable(const QString &name, WireType type)
{
    const qsizetype index = variableIndex(name);
    // Redeclaring replaces the whole bind in place, keeping its position in the list and resetting
    // the value to null.
    WireBind bind{name, type, WireBind::Direction::InOut, false, {WireValue::null(type)}};
    if (index >= 0)
        m_variables[index] = bind;
    else
        m_variables.append(bind);
}

void OracleQuery::SetVariable(const QString &name, const WireValue &value)
{
    WireBind &bind = variable(name);
    // A scalar set on a variable that held an array turns it back into a one-value scalar.
    bind.isArray = false;
    bind.values = {convertedTo(value, bind.type)};
}

void OracleQuery::SetVariable(const QString &name, const QList<WireValue> &values)
{
    WireBind &bind = variable(name);
    bind.isArray = true;
    bind.values = convertedTo(values, bind.type);
}

WireValue OracleQuery::GetVariable(const QString &name) const
{
    const WireBind &bind = variable(name);
    // An empty array answers a null of the variable's type rather than failing.
    return bind.values.isEmpty() ? WireValue::null(bind.type) : bind.values.first();
}

QList<WireValue> OracleQuery::GetVariableArray(const QString &name) const
{
    return variable(name).values;
}

bool OracleQuery::VariableIsArray(const QString &name) const
{
    return variable(name).isArray;
}

void OracleQuery::ClearVariables()
{
    m_variables.clear();
}

void OracleQuery::Execute()
{
    // Closing first drops the previous cursor and result, so the rows of two executions never mix.
    Close();
    const WireResponse result = m_session.execute(m_statementKey, m_variables, m_fetchRows);
    m_columns = result.columns;
    for (int i = 0; i < m_columns.size(); ++i)
        m_columnIndex.insert(m_columns[i].name.toLower(), i);
    m_rows = result.rows;
    // A cursor is kept only while rows remain on the server; 0 means everything came in this
    // answer.
    m_cursor = result.endOfRows ? 0 : result.handle;
    m_rowsProcessed = result.rowsAffected;
    // Outputs that were not declared are appended as they come. Declared ones keep their declared
    // type, and their values are converted to it.
    for (const WireBind &output : result.outputs) {
        const qsizetype index = variableIndex(output.name);
        if (index < 0) {
            m_variables.append(output);
            continue;
        }
        WireBind &bind = m_variables[index];
        bind.isArray = output.isArray;
        bind.values = convertedTo(output.values, bind.type);
    }
}

void OracleQuery::Close()
{
    closeCursor();
    m_columns.clear();
    m_columnIndex.clear();
    m_rows.clear();
    m_row = 0;
    m_rowsProcessed = 0;
}

void OracleQuery::Next()
{
    if (Eof())
        return;
    ++m_row;
    // Example: with 100 rows in the batch and an open cursor, moving past row 99 fetches the next
    // batch and starts again at row 0. If that batch is empty, Eof turns true.
    if (m_row < m_rows.size() || m_cursor == 0)
        return;
    const WireResponse more = m_session.fetch(m_cursor, m_fetchRows);
    m_rows = more.rows;
    m_row = 0;
    if (more.endOfRows)
        m_cursor = 0;
}

QString OracleQuery::FieldName(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns[index].name : QString();
}

int OracleQuery::FieldIndex(const QString &name) const
{
    return m_columnIndex.value(name.toLower(), -1);
}

WireValue OracleQuery::Field(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw missingField(name);
    return Field(index);
}

WireValue OracleQuery::Field(int index) const
{
    // An index out of range fails like a missing name, using the index as the name.
    if (index < 0 || index >= m_columns.size())
        throw missingField(QString::number(index));
    // A row shorter than the column list answers null for the missing fields rather than failing.
    if (Eof() || index >= m_rows[m_row].size())
        return WireValue::null(m_columns[index].type);
    return m_rows[m_row][index];
}

const WireBind &OracleQuery::variable(const QString &name) const
{
    const qsizetype index = variableIndex(name);
    if (index < 0)
        throw notDeclared(name);
    return m_variables[index];
}

WireBind &OracleQuery::variable(const QString &name)
{
    const qsizetype index = variableIndex(name);
    if (index < 0)
        throw notDeclared(name);
    return m_variables[index];
}

qsizetype OracleQuery::variableIndex(const QString &name) const
{
    // A linear search without regard to case; the first match wins.
    for (qsizetype i = 0; i < m_variables.size(); ++i) {
        if (m_variables[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void OracleQuery::closeCursor()
{
    // std::exchange clears the cursor before the request is sent, so a failed close is not retried
    // by a later Close or by the destructor.
    if (const qint64 cursor = std::exchange(m_cursor, 0))
        m_session.closeCursor(cursor);
}
