/*
 * Reads and writes records through Oracle statements in place of an INI file. Each OpenSection
 * runs a statement and pushes it as a section on a stack; reads take columns of the top section's
 * current row by key and fall back to the default, and writes declare and set variables on that
 * query. ExecuteSection runs a statement on a reused scratch query that is not pushed, and
 * ReadOutput then takes output variables of the last statement run. Work is tied to the session's
 * logon count from its first statement until Commit or Rollback; a reconnect or failure in between
 * marks it lost, logs it and calls the work-lost callback once. Long string binds go through
 * temporary CLOBs that are freed after each execution.
 */
#include "storage/ora_db_ini_file.h"

#include "core/diagnostic_log.h"
#include "core/gbk.h"
#include "core/lectern_error.h"
#include "core/stream_io.h"
#include "dbclient/oracle_lob.h"
#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"
#include "storage/variant_binds.h"

using namespace Qt::Literals::StringLiterals;

// One stack entry: the section's name, the query it owns and whether it was pushed without
// running.
struct TOraDBIniFile::Section
{
    QString name;
    std::unique_ptr<OracleQuery> query;
    bool skipped = false;
};

namespace {

// Used by the listing, erasing, existence and stream-writing calls, which have no statement to
// run.
[[noreturn]] void unsupported()
{
    throw LecternError(u"Unsupported for Binary INI files"_s);
}

} // namespace

TOraDBIniFile::TOraDBIniFile(TOracleSession &session) : m_session(session) {}

TOraDBIniFile::~TOraDBIniFile()
{
    // Destroys the queries of every section on the stack.
    ClearStack();
}

std::unique_ptr<OracleQuery> TOraDBIniFile::CreateQuery()
{
    // Each query is made on the shared session with kFetchRows rows fetched per round trip.
    auto query = m_session.NewQuery(false);
    query->setFetchRows(kFetchRows);
    return query;
}

void TOraDBIniFile::OpenSection(const QString &name, const QString &statement, const QStringList &bindNames,
                                const QVariantList &bindValues)
{
    const bool skipped = skipsSection(name);
    OracleQuery *query = nullptr;
    // In exec mode the scratch query is reused and the stack, current query and section name stay
    // as they were.
    if (m_execMode) {
        if (!m_scratchQuery)
            m_scratchQuery = CreateQuery();
        query = m_scratchQuery.get();
    } else {
        // Otherwise a new section with its own query is pushed and becomes the one that reads and
        // writes use.
        auto section = std::make_unique<Section>();
        section->name = name;
        section->query = CreateQuery();
        section->skipped = skipped;
        query = section->query.get();
        m_stack.push_back(std::move(section));
        m_current = query;
        m_currentSection = name;
        m_currentSkipped = skipped;
    }
    // Closing and clearing variables first keeps a reused scratch query from carrying binds of its
    // last statement.
    query->Close();
    query->ClearVariables();
    // A skipped section is still pushed, so CloseSection pairs with it; Eof is then true and every
    // read gives its default.
    if (skipped)
        return;

    // Starts or checks the work before any SQL is set, so a statement never runs on a session that
    // lost earlier uncommitted work.
    beginStatement();
    query->SetSQL(statement);
    // Recorded before Execute, so ReadOutput refers to this query even when execution throws.
    m_lastExecuted = query;
    try {
        for (qsizetype i = 0; i < bindNames.size() && i < bindValues.size(); ++i)
            bind(*query, bindNames[i], bindValues[i]);
        query->Execute();
    } catch (...) {
        // When the failure came with a lost or renewed session, the pending work is marked lost
        // before rethrowing.
        if (!sessionHoldsWork())
            loseWork();
        freeTemporaryLobs();
        throw;
    }
    // Temporary CLOBs live for one execution, on success as on failure.
    freeTemporaryLobs();
}

void TOraDBIniFile::beginStatement()
{
    // The first statement of the work logs on if needed and records the logon count it runs under.
    if (!m_workLogon) {
        if (!m_session.connected())
            m_session.LogOn();
        m_workLogon = m_session.logonCount();
        return;
    }
    // Later statements throw when the session no longer holds the work, e.g. after a reconnect.
    if (!sessionHoldsWork()) {
        loseWork();
        throw LecternError(TOracleSession::kSessionDisconnected);
    }
}

bool TOraDBIniFile::sessionHoldsWork() const
{
    // With work begun at logon count 3, a reconnect that raises the count to 4 makes this false
    // even though the session is connected.
    return !m_workLost && m_session.connected() && (!m_workLogon || *m_workLogon == m_session.logonCount());
}

void TOraDBIniFile::loseWork()
{
    // Nothing happens when no work is pending or it is already lost, so the log line and callback
    // come once per loss.
    if (!m_workLogon || m_workLost)
        return;
    m_workLost = true;
    WriteLog(u"Database work lost with its connection; nothing of it was committed"_s);
    if (m_onWorkLost)
        m_onWorkLost();
}

void TOraDBIniFile::freeTemporaryLobs()
{
    // A server session that is gone took its temporary objects with it.
    if (sessionHoldsWork()) {
        // Freed on the server only while the session still holds the work.
        for (OracleLob &lob : m_temporaryLobs)
            lob.free();
    }
    // The list is emptied in both cases.
    m_temporaryLobs.clear();
}

void TOraDBIniFile::ExecuteSection(const QString &name, const QString &statement, const QStringList &bindNames,
                                   const QVariantList &bindValues)
{
    // The flag is reset on the throwing path as well, so a failed ExecuteSection does not turn the
    // next OpenSection into exec mode.
    m_execMode = true;
    try {
        OpenSection(name, statement, bindNames, bindValues);
    } catch (...) {
        m_execMode = false;
        throw;
    }
    m_execMode = false;
}

bool TOraDBIniFile::Eof() const
{
    // True with no section open or a skipped section, so read loops end at once.
    return !m_current || m_currentSkipped || m_current->Eof();
}

void TOraDBIniFile::Next()
{
    // Does nothing at the end, so an extra call is harmless.
    if (!Eof())
        m_current->Next();
}

void TOraDBIniFile::CloseSection()
{
    // The bottom section is never popped; closing with fewer than two sections throws.
    if (m_stack.size() < 2)
        throw LecternError(u"No more query stack for oracle ini"_s);
    // Forgets the last executed query when it is the one about to be destroyed.
    if (m_lastExecuted == m_stack.back()->query.get())
        m_lastExecuted = nullptr;
    m_stack.pop_back();
    // The section below becomes current again, with its name and skip flag.
    const Section &top = *m_stack.back();
    m_current = top.query.get();
    m_currentSection = top.name;
    m_currentSkipped = top.skipped;
}

void TOraDBIniFile::ClearStack()
{
    // Only the scratch query survives clearing, so a pointer to it is kept and any other is
    // dropped.
    if (m_lastExecuted != m_scratchQuery.get())
        m_lastExecuted = nullptr;
    m_stack.clear();
    m_current = nullptr;
    m_currentSection.clear();
    m_currentSkipped = false;
}

void TOraDBIniFile::Commit()
{
    // Refuses to commit work that was lost, marking it lost if that was not yet known.
    if (!sessionHoldsWork()) {
        loseWork();
        throw LecternError(TOracleSession::kSessionDisconnected);
    }
    try {
        m_session.Commit();
    } catch (...) {
        loseWork();
        throw;
    }
    // Ends the work, so the next statement starts new work under the current logon.
    m_workLogon.reset();
}

void TOraDBIniFile::Rollback()
{
    const bool onServer = sessionHoldsWork();
    // Pending work that was not lost already counts as discarded here.
    const bool hadWork = m_workLogon && !m_workLost;
    m_workLogon.reset();
    m_workLost = false;
    // The callback is called for a rollback of pending work as well as for a loss.
    if (hadWork && m_onWorkLost)
        m_onWorkLost();
    // Rolls back on the server only when the session still holds the work.
    if (onServer)
        m_session.Rollback();
}

const OracleQuery &TOraDBIniFile::executed(const QString &name) const
{
    // The last executed query wins over the top section, so output variables of an ExecuteSection
    // are read even while a section is open.
    const OracleQuery *query = m_lastExecuted ? m_lastExecuted : m_current;
    // With neither, the error names the variable asked for.
    if (!query)
        throw LecternError(u"变量\"%1\"未声明"_s.arg(name));
    return *query;
}

WireValue TOraDBIniFile::ReadOutput(const QString &name) const
{
    return executed(name).GetVariable(name);
}

QList<WireValue> TOraDBIniFile::ReadOutputArray(const QString &name) const
{
    return executed(name).GetVariableArray(name);
}

bool TOraDBIniFile::OutputIsArray(const QString &name) const
{
    return executed(name).VariableIsArray(name);
}

bool TOraDBIniFile::skipsSection(const QString &) const
{
    return false;
}

std::optional<WireValue> TOraDBIniFile::field(const QString &key) const
{
    // No section, a skipped section or an unknown column gives nothing, so each reader returns its
    // default.
    if (!m_current || m_currentSkipped)
        return std::nullopt;
    const int index = m_current->FieldIndex(key);
    if (index < 0)
        return std::nullopt;
    return m_current->Field(index);
}

QString TOraDBIniFile::ReadString(const QString &, const QString &key, const QString &defaultValue)
{
    const auto value = field(key);
    if (!value)
        return defaultValue;
    // A CLOB handle is read whole and decoded as UTF-8, the encoding bind uses when it fills a
    // temporary CLOB.
    if (value->type() == WireType::Clob && value->isLobHandle())
        return QString::fromUtf8(OracleLob(m_session, *value).readAll());
    return value->toString();
}

int TOraDBIniFile::ReadInteger(const QString &, const QString &key, int defaultValue)
{
    const auto value = field(key);
    return value ? int(value->toInteger()) : defaultValue;
}

bool TOraDBIniFile::ReadBool(const QString &, const QString &key, bool defaultValue)
{
    const auto value = field(key);
    // Only 1 reads as true; any other stored number is false.
    return value ? value->toInteger() == 1 : defaultValue;
}

double TOraDBIniFile::ReadFloat(const QString &, const QString &key, double defaultValue)
{
    const auto value = field(key);
    return value ? value->toFloat() : defaultValue;
}

OleDate TOraDBIniFile::ReadDate(const QString &section, const QString &key, OleDate defaultValue)
{
    return ReadDateTime(section, key, defaultValue);
}

OleDate TOraDBIniFile::ReadDateTime(const QString &, const QString &key, OleDate defaultValue)
{
    const auto value = field(key);
    if (!value)
        return defaultValue;
    // A present but null column gives an empty date rather than the default.
    return value->isNull() ? OleDate{} : value->toDate();
}

OleDate TOraDBIniFile::ReadTime(const QString &, const QString &key, OleDate)
{
    // Unlike the other readers this one has no fallback: without a section it throws, and the
    // column is looked up by name directly.
    if (!m_current || m_currentSkipped)
        throw LecternError(u"字段\"%1\"不存在"_s.arg(key));
    const WireValue value = m_current->Field(key);
    return value.isNull() ? OleDate{} : value.toDate();
}

int TOraDBIniFile::ReadBinaryStream(const QString &, const QString &key, QIODevice &target)
{
    const auto value = field(key);
    // A missing or null column writes nothing and answers 0; otherwise it answers the byte count
    // written.
    if (!value || value->isNull())
        return 0;
    const QByteArray bytes = OracleLob(m_session, *value).readAll();
    StreamIo::writeAll(target, bytes);
    return int(bytes.size());
}

void TOraDBIniFile::setVariable(const QString &key, WireType type, const WireValue &value)
{
    // Writes need an open section; the variable is declared and set on the top section's query.
    if (!m_current)
        throw LecternError(u"No query section is open"_s);
    m_current->DeclareVariable(key, type);
    m_current->SetVariable(key, value);
}

void TOraDBIniFile::WriteString(const QString &, const QString &key, const QString &value)
{
    setVariable(key, WireType::String, WireValue::string(value));
}

void TOraDBIniFile::WriteInteger(const QString &, const QString &key, int value)
{
    setVariable(key, WireType::Integer, WireValue::integer(value));
}

void TOraDBIniFile::WriteBool(const QString &, const QString &key, bool value)
{
    // Stored as the integer 1 or 0, the values ReadBool tells apart.
    setVariable(key, WireType::Integer, WireValue::integer(value ? 1 : 0));
}

void TOraDBIniFile::WriteFloat(const QString &, const QString &key, double value)
{
    setVariable(key, WireType::Float, WireValue::number(value));
}

void TOraDBIniFile::WriteDate(const QString &, const QString &key, OleDate value)
{
    setVariable(key, WireType::Date, WireValue::date(value));
}

void TOraDBIniFile::WriteDateTime(const QString &, const QString &key, OleDate value)
{
    setVariable(key, WireType::Date, WireValue::date(value));
}

void TOraDBIniFile::WriteTime(const QString &, const QString &key, OleDate value)
{
    setVariable(key, WireType::Date, WireValue::date(value));
}

void TOraDBIniFile::bind(OracleQuery &query, const QString &name, const QVariant &value)
{
    const WireValue wire = wireValueOf(value);
    // Non-strings, nulls and strings shorter than kClobThresholdBytes in GBK bytes are bound
    // directly; longer strings go through a temporary CLOB.
    if (wire.type() != WireType::String || wire.isNull() || Gbk::byteLength(wire.toString()) < kClobThresholdBytes) {
        bindVariant(query, name, value);
        return;
    }
    OracleLob lob = OracleLob::createTemporary(m_session, WireType::Clob);
    // Kept so freeTemporaryLobs releases it after the statement runs.
    m_temporaryLobs.push_back(lob);
    lob.append(wire.toString().toUtf8());
    query.DeclareVariable(name, WireType::Clob);
    query.SetVariable(name, lob.value());
}

// Streams cannot be written here; every call throws.
void TOraDBIniFile::WriteBinaryStream(const QString &, const QString &, QIODevice &)
{
    unsupported();
}

QStringList TOraDBIniFile::ReadSection(const QString &)
{
    unsupported();
}

QStringList TOraDBIniFile::ReadSections()
{
    unsupported();
}

QStringList TOraDBIniFile::ReadSectionValues(const QString &)
{
    unsupported();
}

void TOraDBIniFile::EraseSection(const QString &)
{
    unsupported();
}

void TOraDBIniFile::DeleteKey(const QString &, const QString &)
{
    unsupported();
}

bool TOraDBIniFile::SectionExists(const QString &)
{
    unsupported();
}

bool TOraDBIniFile::ValueExists(const QString &, const QString &)
{
    unsupported();
}
