#pragma once

#include <QString>

// The teacher signed in (online or offline): new records take their creator and
// organisation from here.
struct SignedInTeacher
{
    qint64 userId = 0;
    qint64 orgId = 0;
    QString realName;
};

SignedInTeacher &signedInTeacher();
