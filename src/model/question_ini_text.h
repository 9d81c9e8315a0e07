#pragma once

#include <QString>

class IniFile;

// Texts of a question that may span several lines. A plain text ini file holds one line
// per value, so there they are stored one line per key: name_0 … name_{n-1} as "$line$"
// and name_Count = n. Every other container stores them whole.
namespace QuestionIniText {

void write(IniFile &ini, const QString &section, const QString &key, const QString &value);
// Without name_Count the plain key is read; the lines are joined with "\r\n".
QString read(IniFile &ini, const QString &section, const QString &key, const QString &defaultValue);

} // namespace QuestionIniText
