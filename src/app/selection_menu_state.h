#pragma once

#include "app/selection_menu_definition.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class LocalSettings;
class SelectionMenuRows;
struct SignedInTeacher;

// A button of the current level.
struct MenuChoice
{
    qint64 itemId = -1; // -1 for a row of the level's query
    QString caption;
    QString value;
    bool hasChild = false;
    bool ends = false;
    bool enabled = true; // false only for the "nothing to choose" button
    bool pressed = false;

    QString valueOrCaption() const { return value.isEmpty() ? caption : value; }
};

// A level passed on the way to the current one.
struct MenuHistoryEntry
{
    QString section;
    int levelNumber = 0;
    QString levelName;
    QString captions; // several joined with ";"
    QString values;
};

// A filter with its items; shown only when it has a name.
struct MenuFilterState
{
    MenuFilter definition;
    QStringList texts;
    QStringList values;
    QString text;
    int index = -1;

    bool visible() const { return !definition.name.isEmpty(); }
    QString value() const { return values.value(index); }
};

// The selection menu without its window: the levels of a definition, the teacher's path
// through them, the filters and what was chosen. A failing query throws and leaves the
// menu where it was.
class SelectionMenuState
{
public:
    enum class Outcome { Stay, Accepted, Cancelled };
    enum class LeaveKind { Continue, Return, Cancel };

    static inline const QString kRememberSection = QStringLiteral("Q8SelectMenu");

    // Nothing is owned; everything must outlive the state.
    SelectionMenuState(SelectionMenuRows &rows, const SignedInTeacher &teacher, LocalSettings &settings);

    // Starts afresh at level "Menu0" with the filters built.
    void setDefinition(const QString &text);

    const MenuHeader &header() const { return m_header; }
    const MenuLevel &level() const { return m_level; }
    int levelNumber() const { return m_levelNumber; }
    const QList<MenuChoice> &choices() const { return m_choices; }
    const QList<MenuFilterState> &filters() const { return m_filters; }
    const QList<MenuHistoryEntry> &history() const { return m_history; }
    QString pathLine() const;
    bool hasPressed() const;
    bool showsMultiSelectHint() const { return hasPressed(); }
    LeaveKind leaveKind() const;

    // A button pressed: on a multi-select level it toggles, else the choice is made.
    Outcome click(int index);
    // The continue, return or cancel button, or the Escape key.
    Outcome leave();
    // Presses every button of the current level whose value (or caption) is value.
    Outcome selectItemByValue(const QString &value);
    // A filter changed by the teacher: the level is shown again.
    void setFilterText(int filter, const QString &text);

    QString selectedValue(const QString &name) const;
    QString selectedName(const QString &name) const;

private:
    void showLevel(const QString &section, int levelNumber);
    Outcome enter(MenuHistoryEntry entry, const MenuChoice &choice);
    Outcome accept();
    QList<MenuChoice> choicesOf(const MenuLevel &level);
    QVariantList binds(const MenuQuery &query, bool forFilter) const;
    void buildFilters();
    QString rememberKey(const MenuFilterState &filter) const;
    const MenuHistoryEntry *historyOf(const QString &levelName) const;
    const MenuFilterState *filterOf(const QString &name) const;

    SelectionMenuRows &m_rows;
    const SignedInTeacher &m_teacher;
    LocalSettings &m_settings;
    SelectionMenuDefinition m_definition;
    MenuHeader m_header;
    MenuLevel m_level;
    int m_levelNumber = 0;
    QList<MenuChoice> m_choices;
    QList<MenuFilterState> m_filters;
    QList<MenuHistoryEntry> m_history;
};
