/*
 * Splits single lines of ini text into a section name or a key and value.
 */
#include "core/ini_text.h"

std::optional<QString> IniText::sectionHeader(const QString &line)
{
    const QString trimmed = line.trimmed();
    const qsizetype close = trimmed.indexOf(u']');
    if (!trimmed.startsWith(u'[') || close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<std::pair<QString, QString>> IniText::entry(const QString &line)
{
    // Splits at the first '=', so "a=b=c" gives key a and value b=c. A line whose trimmed form
    // starts with ';' is a comment even when it holds '='.
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0 || line.trimmed().startsWith(u';'))
        return std::nullopt;
    const QString key = line.left(equals).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    return std::pair {key, line.mid(equals + 1).trimmed()};
}
