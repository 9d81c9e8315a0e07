/*
 * Builds one reusable select that sets the role and the three identity settings through
 * set_config. Its fifth parameter chooses whether they last for the transaction only or for the
 * session.
 */
#include "server/session/session_identity.h"

namespace {

constexpr Oid kTextOid = 25;
constexpr Oid kBooleanOid = 16;

} // namespace

PgCommand SessionIdentity::bindCommand(const QString &role, bool local) const
{
    PgCommand command;
    command.sql = "select set_config('role', $1, $5), set_config('lectern.staff_id', $2, $5), "
                  "set_config('lectern.org_id', $3, $5), set_config('lectern.school_id', $4, $5)";
    for (const QString &value : {role, staffId, orgId, schoolId})
        command.params.append(PgParam {kTextOid, value.toUtf8()});
    command.params.append(PgParam {kBooleanOid, local ? QByteArray("true") : QByteArray("false")});
    command.reuse = true;
    return command;
}
