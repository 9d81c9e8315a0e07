#include "model/signed_in_teacher.h"

SignedInTeacher &signedInTeacher()
{
    static SignedInTeacher teacher;
    return teacher;
}
