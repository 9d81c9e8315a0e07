#pragma once

#include <QList>
#include <QString>

#include <utility>

// Writes a selection menu's definition (ini text) line by line. Every value stays on its
// own line: a class name or title with line breaks could otherwise add keys or sections
// to the menu.
class SessionMenuText
{
public:
    // A bind variable of a level's statement: its typed name and the text it is bound to.
    using Variable = std::pair<QString, QString>;

    static inline const QString kUserIdVariable = QStringLiteral("%USERID%");
    static QString selectedValueOf(const QString &levelName);
    // Line breaks and control characters become blanks: the text stays one value of one key.
    static QString oneLine(const QString &text);

    // The "Menu" section with the caption (application title + suffix), the big title,
    // the menu's name and the first element of the path.
    SessionMenuText(const QString &formTitle, const QString &title, const QString &name, const QString &rootName);

    SessionMenuText &section(const QString &name);
    SessionMenuText &value(const QString &key, const QString &text);
    SessionMenuText &value(const QString &key, int number);
    // A level's name, subtitle and the caption shown when it offers nothing.
    SessionMenuText &level(const QString &name, const QString &prompt, const QString &emptyItem);
    SessionMenuText &query(const QString &statement, const QList<Variable> &variables);
    // Fixed item index: caption and value; childId >= 0 opens the child level of that id.
    SessionMenuText &item(int index, const QString &caption, const QString &itemValue, int childId = -1);
    // Every choice of the last level written ends the menu.
    SessionMenuText &ended();

    QString text() const { return m_text; }

private:
    QString m_text;
};
