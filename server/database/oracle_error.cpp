/*
 * Turns a database failure into the Oracle-form text the client recognises. Three SQLSTATEs map to
 * fixed ORA texts, a message that already starts with ORA- passes through as it is, and anything
 * else is prefixed with ORA-20999.
 */
#include "server/database/oracle_error.h"

using namespace Qt::Literals::StringLiterals;

namespace OracleError {

QString fromResult(const PGresult *result)
{
    // A null result has no SQLSTATE, so it falls through the table and becomes ORA-20999 with this
    // fixed message.
    if (!result)
        return fromState({}, u"no answer from the database"_s);
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char *message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    // When there is no primary message field, the result's whole error message is used, trimmed of
    // surrounding whitespace.
    return fromState(QString::fromUtf8(state ? state : ""),
                     message ? QString::fromUtf8(message) : QString::fromUtf8(PQresultErrorMessage(result)).trimmed());
}

QString fromState(const QString &sqlState, const QString &message)
{
    struct Mapping
    {
        const char16_t *state;
        const char16_t *text;
    };
    static constexpr Mapping kMappings[] = {
        {u"55P03", u"ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired"},
        {u"23505", u"ORA-00001: unique constraint violated"},
        {u"57014", u"ORA-01013: user requested cancel of current operation"},
    };
    for (const Mapping &mapping : kMappings) {
        if (sqlState == QStringView(mapping.state))
            return QString::fromUtf16(mapping.text);
    }
    if (message.startsWith(u"ORA-"_s))
        return message;
    return u"ORA-20999: "_s + message;
}

} // namespace OracleError
