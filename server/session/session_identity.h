#pragma once

#include "server/database/pg_connection.h"

#include <QString>

// The account a session logged on as, as the logon check found it: staff id, organisation
// and school (empty when the check does not name them). The database's row-level policies
// read them from the connection's settings lectern.staff_id, lectern.org_id and
// lectern.school_id.
struct SessionIdentity
{
    QString staffId;
    QString orgId;
    QString schoolId;

    // The command that switches a connection to the role that the policies bind and sets
    // the identity: for the rest of the connection, or (local) for its transaction only.
    PgCommand bindCommand(const QString &role, bool local) const;
};
