#pragma once

#include <QHash>
#include <QString>

#include <optional>

// A session command as the client sends it: the command name in brackets, then fields
// "[NAME=value]" whose values may hold any character but ']'.
//   [SESSION_SAVEPOINT][AUDSID=12][POINTNAME=BEFORE_SAVE]
class SessionCommand
{
public:
    struct Parsed;
    static Parsed parse(const QString &text);

    const QString &name() const { return m_name; }
    // The field's value; empty when absent. Field names are upper case.
    QString field(const QString &name) const { return m_fields.value(name); }

private:
    QString m_name;
    QHash<QString, QString> m_fields;
};

struct SessionCommand::Parsed
{
    std::optional<SessionCommand> command;
    QString error;
};
