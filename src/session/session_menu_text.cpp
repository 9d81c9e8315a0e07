/*
 * Builds a selection menu's ini text by appending lines to one string. The constructor writes the
 * Menu section first. Callers then chain section, level, query, item and ended calls, and each
 * call appends key=value lines in the order it is made. Section names and values go through
 * oneLine, while keys are appended as given.
 */
#include "session/session_menu_text.h"

using namespace Qt::Literals::StringLiterals;

// The result is the placeholder form of a level's selection; for a level named 班级 it gives
// %SELECTEDVALUE[班级]%, which callers pass as a variable's text.
QString SessionMenuText::selectedValueOf(const QString &levelName)
{
    return u"%SELECTEDVALUE["_s + levelName + u"]%"_s;
}

QString SessionMenuText::oneLine(const QString &text)
{
    // Control characters too: a reader may end a line, or the whole text, at any of them.
    constexpr char16_t kNextLine = 0x85;
    QString line = text;
    // Replaces one code unit at a time in a copy, so the length never changes: "a\r\nb" becomes "a
    // b" with two blanks.
    for (QChar &c : line)
        if (c.unicode() < u' ' || c == kNextLine || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return line;
}

SessionMenuText::SessionMenuText(const QString &formTitle, const QString &title, const QString &name,
                                 const QString &rootName)
{
    section(u"Menu"_s);
    value(u"FormTitle"_s, formTitle);
    value(u"Title"_s, title);
    value(u"Name"_s, name);
    value(u"RootName"_s, rootName);
    value(u"PathPrompt"_s, u"当前位置:"_s);
}

SessionMenuText &SessionMenuText::section(const QString &name)
{
    // A line break in the name becomes a blank, so the name cannot start a second line.
    m_text += u'[' + oneLine(name) + u"]\n"_s;
    return *this;
}

SessionMenuText &SessionMenuText::value(const QString &key, const QString &text)
{
    // Only the text is flattened; keys are fixed names, some with an index appended.
    m_text += key + u'=' + oneLine(text) + u'\n';
    return *this;
}

SessionMenuText &SessionMenuText::value(const QString &key, int number)
{
    return value(key, QString::number(number));
}

SessionMenuText &SessionMenuText::level(const QString &name, const QString &prompt, const QString &emptyItem)
{
    value(u"Name"_s, name);
    value(u"Prompt"_s, prompt);
    return value(u"EmptyItem"_s, emptyItem);
}

SessionMenuText &SessionMenuText::query(const QString &statement, const QList<Variable> &variables)
{
    value(u"ItemSqlText"_s, statement);
    // The count comes before the pairs, which are numbered from 0; two variables give VarName0,
    // VarValue0, VarName1, VarValue1.
    value(u"SqlVarCount"_s, int(variables.size()));
    for (int i = 0; i < variables.size(); ++i) {
        value(u"VarName%1"_s.arg(i), variables[i].first);
        value(u"VarValue%1"_s.arg(i), variables[i].second);
    }
    return *this;
}

SessionMenuText &SessionMenuText::item(int index, const QString &caption, const QString &itemValue, int childId)
{
    value(u"Item%1"_s.arg(index), caption);
    value(u"Value%1"_s.arg(index), itemValue);
    // A negative childId writes only Item and Value; otherwise ItemId and HasChild=1 are written
    // as well.
    if (childId >= 0) {
        value(u"ItemId%1"_s.arg(index), childId);
        value(u"HasChild%1"_s.arg(index), 1);
    }
    return *this;
}

SessionMenuText &SessionMenuText::ended()
{
    return value(u"Ended"_s, 1);
}
