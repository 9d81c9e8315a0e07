/*
 * Parses the bracketed text from left to right. The first group is the upper-cased command name.
 * Each later group is split at its first '=' into an upper-cased field name and the value as sent.
 * Any error stops the parse and comes back as text with no command.
 */
#include "server/session/session_command.h"

using namespace Qt::Literals::StringLiterals;

SessionCommand::Parsed SessionCommand::parse(const QString &text)
{
    SessionCommand command;
    qsizetype position = 0;
    while (position < text.size()) {
        if (text[position] != u'[')
            return {std::nullopt, u"text outside brackets in a session command"_s};
        const qsizetype close = text.indexOf(u']', position + 1);
        if (close < 0)
            return {std::nullopt, u"unclosed bracket in a session command"_s};
        const QString group = text.mid(position + 1, close - position - 1);
        position = close + 1;
        if (command.m_name.isNull()) {
            if (group.isEmpty() || group.contains(u'='))
                return {std::nullopt, u"a session command starts with its name"_s};
            command.m_name = group.toUpper();
            continue;
        }
        // Splitting at the first '=' lets a value hold '=': [A=b=c] gives field A the value b=c. A
        // group that starts with '=' is refused.
        const qsizetype equals = group.indexOf(u'=');
        if (equals <= 0)
            return {std::nullopt, u"a field of a session command is NAME=value"_s};
        const QString name = group.left(equals).toUpper();
        if (command.m_fields.contains(name))
            return {std::nullopt, u"field given twice in a session command: "_s + name};
        command.m_fields.insert(name, group.mid(equals + 1));
    }
    if (command.m_name.isNull())
        return {std::nullopt, u"empty session command"_s};
    return {command, {}};
}
