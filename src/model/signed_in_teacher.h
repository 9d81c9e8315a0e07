#pragma once

#include <QString>

// The teacher signed in (online or offline). The program's main makes the one of the
// process and the sign-in fills it; the lists that create records hand it down to them,
// and new records take their creator and organisation from it whenever they are cleared.
struct SignedInTeacher
{
    qint64 userId = 0;
    qint64 orgId = 0;
    QString realName;

    // The teacher, or nobody (ids 0, no name) for records made without one.
    static const SignedInTeacher &orNobody(const SignedInTeacher *teacher);
};
