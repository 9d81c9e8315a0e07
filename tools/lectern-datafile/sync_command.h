#pragma once

#include <QString>

class QTextStream;

// Uploads what a teacher's data file holds that the school's server does not, signed in as
// the teacher at the server's address, and saves the file again: one line per activity to
// out, the total at the end. Throws the teacher's error; the file is then as it was, unless
// only its second save failed after the upload (then it throws that, and a later run
// repeats the upload harmlessly).
void syncDataFile(const QString &file, const QString &user, const QString &password, const QString &server,
                  QTextStream &out);
