#pragma once

#include <QString>

#include <optional>

// What the teacher reads of an error that reached the program's error handler: connection
// noise is swallowed, the middleware's and the database's texts are put in plain Chinese.
namespace AppErrorText {

// Nothing for noise that is only logged; otherwise the text of the error box.
std::optional<QString> forTeacher(const QString &message);
// The session lost its state on the server and must drop its own.
bool losesSessionState(const QString &message);
// A text beginning with "ORA-": the application's own message without the codes around
// it, or an explanation for the errors that mean the work was undone or the database changed.
QString rewordDatabaseError(const QString &text);

} // namespace AppErrorText
