/*
 * Falls back to one shared empty teacher when none is given.
 */
#include "model/signed_in_teacher.h"

const SignedInTeacher &SignedInTeacher::orNobody(const SignedInTeacher *teacher)
{
    static const SignedInTeacher nobody;
    return teacher ? *teacher : nobody;
}
