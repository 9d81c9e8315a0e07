/*
 * Drives the selection menu through the levels of a definition. setDefinition resets the history,
 * builds the filters and shows the first level. A level's choices are its query's rows followed by
 * its fixed items, with bind values expanded against the teacher, the history and the filters.
 * click and leave go forward through enter, which pushes a history entry and shows the next or
 * child level, or back by popping the history. accept remembers the filter texts in the local
 * settings. showLevel computes the choices before it stores anything, and enter and leave undo
 * their history change when it throws.
 */
#include "app/selection_menu_state.h"

#include "app/selection_menu_rows.h"
#include "app/selection_menu_variables.h"
#include "core/local_settings.h"
#include "core/ole_date.h"
#include "model/signed_in_teacher.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Filters bind every value typed, a bad number or date as 0, where levels bind an empty
// value as null.
QVariant filterBind(const QString &name, const QString &text)
{
    // Only the first two letters count, lowercased, so "I_Count" binds as an integer too.
    const QString prefix = name.left(2).toLower();
    if (prefix == u"i_"_s)
        return text.trimmed().toLongLong();
    if (prefix == u"f_"_s)
        return text.trimmed().toDouble();
    if (prefix == u"d_"_s) {
        const QDateTime dateTime = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        // An empty or unparsable date binds as a default-constructed OleDate.
        return QVariant::fromValue(dateTime.isValid() ? OleDate::fromDateTime(dateTime) : OleDate {});
    }
    return text;
}

} // namespace

SelectionMenuState::SelectionMenuState(SelectionMenuRows &rows, const SignedInTeacher &teacher, LocalSettings &settings)
    : m_rows(rows), m_teacher(teacher), m_settings(settings)
{
}

void SelectionMenuState::setDefinition(const QString &text)
{
    // The header comes before the filters because rememberKey reads its name. The filters come
    // before the first level so that the level's binds can read filter values.
    m_definition = SelectionMenuDefinition(text);
    m_history.clear();
    m_header = m_definition.header();
    buildFilters();
    showLevel(SelectionMenuDefinition::levelSection(0), 0);
}

QVariantList SelectionMenuState::binds(const MenuQuery &query, bool forFilter) const
{
    // The lookups capture this, so they read the history and filters as they stand when each value
    // is expanded.
    const MenuVariables variables {m_teacher.userId, m_teacher.realName,
                                   [this](const QString &name) { return selectedValue(name); },
                                   [this](const QString &name) { return selectedName(name); }};
    QVariantList values;
    for (qsizetype i = 0; i < query.bindNames.size(); ++i) {
        // bindValues is indexed by the positions of bindNames, so it needs at least as many
        // entries.
        const QString value = expandMenuVariables(query.bindValues[i], variables);
        if (forFilter)
            values.append(filterBind(query.bindNames[i], value));
        else
            values.append(value.isEmpty() ? QVariant() : QVariant(value));
    }
    return values;
}

QList<MenuChoice> SelectionMenuState::choicesOf(const MenuLevel &level)
{
    QList<MenuChoice> choices;
    if (!level.query.isEmpty()) {
        // Query rows have item id -1 and no child, and their value falls back to the name. They
        // end the menu when the row's own ended column is positive, or else when the level is
        // marked ended.
        for (const MenuRow &row : m_rows.rows(level.query.statement, level.query.bindNames, binds(level.query, false)))
            choices.append(
                {-1, row.name, row.value.value_or(row.name), false, row.ended ? *row.ended > 0 : level.ended});
    }
    for (const MenuFixedItem &item : level.items)
        choices.append({item.id, item.caption, item.value, item.hasChild, item.ends});
    if (choices.isEmpty())
        choices.append({-1, level.emptyItem, {}, false, true, false});
    return choices;
}

void SelectionMenuState::showLevel(const QString &section, int levelNumber)
{
    MenuLevel level = m_definition.level(section);
    // The query runs before anything is assigned, so a throwing query leaves the level, its number
    // and its choices unchanged.
    QList<MenuChoice> choices = choicesOf(level);
    m_level = std::move(level);
    m_levelNumber = levelNumber;
    m_choices = std::move(choices);
}

QString SelectionMenuState::pathLine() const
{
    // A prompt "Path:", root "All" and entries "A" and "B;C" give "Path: All -> A -> B;C -> ".
    QString line = m_header.pathPrompt + u' ' + m_header.rootName;
    for (const MenuHistoryEntry &entry : m_history)
        line += u" -> "_s + entry.captions;
    return line + u" -> "_s;
}

bool SelectionMenuState::hasPressed() const
{
    return std::any_of(m_choices.cbegin(), m_choices.cend(), [](const MenuChoice &choice) { return choice.pressed; });
}

SelectionMenuState::LeaveKind SelectionMenuState::leaveKind() const
{
    // Continue needs a multi-select level with at least one button pressed. Otherwise leaving
    // cancels at the first level, where the history is empty, and steps back anywhere else.
    if (m_level.multiSelect && hasPressed())
        return LeaveKind::Continue;
    return m_history.isEmpty() ? LeaveKind::Cancel : LeaveKind::Return;
}

SelectionMenuState::Outcome SelectionMenuState::click(int index)
{
    if (index < 0 || index >= m_choices.size() || !m_choices[index].enabled)
        return Outcome::Stay;
    MenuChoice &choice = m_choices[index];
    if (m_level.multiSelect) {
        choice.pressed = !choice.pressed;
        return Outcome::Stay;
    }
    // The choice is copied because showLevel inside enter replaces m_choices, and a reference into
    // it would dangle.
    const MenuChoice chosen = choice;
    // The entry records the level being left, so Return can show it again and later binds can ask
    // for its choice by level name.
    return enter({m_level.section, m_levelNumber, m_level.name, chosen.caption, chosen.valueOrCaption()}, chosen);
}

SelectionMenuState::Outcome SelectionMenuState::enter(MenuHistoryEntry entry, const MenuChoice &choice)
{
    // The entry is pushed before the next level is shown, so that level's binds can already read
    // this choice through %SELECTEDVALUE[...]%.
    m_history.append(std::move(entry));
    if (choice.ends)
        return accept();
    try {
        if (choice.hasChild)
            showLevel(SelectionMenuDefinition::childSection(m_level.section, choice.itemId), m_levelNumber);
        else
            showLevel(SelectionMenuDefinition::levelSection(m_levelNumber + 1), m_levelNumber + 1);
    } catch (...) {
        // The entry is dropped before the error is rethrown, so the menu stays on the level it was
        // on.
        m_history.removeLast();
        throw;
    }
    return Outcome::Stay;
}

SelectionMenuState::Outcome SelectionMenuState::leave()
{
    switch (leaveKind()) {
    case LeaveKind::Continue: {
        QStringList captions;
        QStringList values;
        for (const MenuChoice &choice : std::as_const(m_choices)) {
            if (choice.pressed) {
                captions.append(choice.caption);
                values.append(choice.valueOrCaption());
            }
        }
        // The joined choice has no child, so it goes to the next numbered level unless the level
        // ends. Pressing "A" (value "1") and "B" (no value) gives the captions "A;B" and the
        // values "1;B".
        MenuChoice joined;
        joined.ends = m_level.ended;
        return enter({m_level.section, m_levelNumber, m_level.name, captions.join(u';'), values.join(u';')}, joined);
    }
    case LeaveKind::Return: {
        // The level is shown again from the last entry. If its query throws, the entry is put
        // back.
        const MenuHistoryEntry last = m_history.takeLast();
        try {
            showLevel(last.section, last.levelNumber);
        } catch (...) {
            m_history.append(last);
            throw;
        }
        return Outcome::Stay;
    }
    case LeaveKind::Cancel:
        break;
    }
    return Outcome::Cancelled;
}

SelectionMenuState::Outcome SelectionMenuState::selectItemByValue(const QString &value)
{
    // A single choice leaves the level: the first match is the one pressed.
    for (int i = 0; i < m_choices.size(); ++i) {
        if (m_choices[i].valueOrCaption() != value)
            continue;
        // On a single-select level the first match makes the choice and its outcome is returned.
        // On a multi-select level every match is toggled, so a match that was already pressed gets
        // released.
        if (!m_level.multiSelect)
            return click(i);
        click(i);
    }
    return Outcome::Stay;
}

SelectionMenuState::Outcome SelectionMenuState::accept()
{
    const auto ini = m_settings.open();
    for (const MenuFilterState &filter : std::as_const(m_filters)) {
        // Only visible filters with text are written; an empty text leaves whatever was stored
        // before.
        if (filter.visible() && !filter.text.isEmpty())
            ini->WriteString(kRememberSection, rememberKey(filter), filter.text);
    }
    return Outcome::Accepted;
}

QString SelectionMenuState::rememberKey(const MenuFilterState &filter) const
{
    // Header "Grades" and filter "Term" give the key "ComboTypeNameGrades_Term".
    return u"ComboTypeName"_s + m_header.name + u'_' + filter.definition.name;
}

void SelectionMenuState::buildFilters()
{
    m_filters.clear();
    const auto ini = m_settings.open();
    // Every slot is appended, invisible ones too, so a filter's index matches its slot in the
    // definition. While this runs, a filter's binds can see only the filters before it.
    for (int k = 0; k < SelectionMenuDefinition::kFilterCount; ++k) {
        MenuFilterState filter {m_definition.filter(k), {}, {}, {}, -1};
        if (filter.visible()) {
            const MenuQuery &query = filter.definition.query;
            if (!query.isEmpty()) {
                for (const MenuRow &row : m_rows.rows(query.statement, query.bindNames, binds(query, true))) {
                    filter.texts.append(row.name);
                    filter.values.append(row.value.value_or(row.name));
                }
            }
            for (const MenuFixedItem &item : std::as_const(filter.definition.items)) {
                filter.texts.append(item.caption);
                filter.values.append(item.value);
            }
            // The remembered text, or the definition's default when nothing was stored.
            const QString wanted =
                ini->ReadString(kRememberSection, rememberKey(filter), filter.definition.defaultText);
            filter.index = int(filter.texts.indexOf(wanted));
            // A text not among the items falls back to the first item, unless the filter is
            // editable; then it keeps index -1 and the text as read.
            if (filter.index < 0 && !filter.definition.canEdit && !filter.texts.isEmpty())
                filter.index = 0;
            filter.text = filter.index >= 0           ? filter.texts[filter.index]
                          : filter.definition.canEdit ? wanted
                                                      : QString();
        }
        m_filters.append(filter);
    }
}

void SelectionMenuState::setFilterText(int filter, const QString &text)
{
    if (filter < 0 || filter >= m_filters.size())
        return;
    MenuFilterState &state = m_filters[filter];
    // A typed text that is not an item gives index -1, so value() returns an empty string.
    state.index = int(state.texts.indexOf(text));
    state.text = text;
    // The current level is shown again with the same history, so its query sees the new filter
    // value.
    showLevel(m_level.section, m_levelNumber);
}

const MenuHistoryEntry *SelectionMenuState::historyOf(const QString &levelName) const
{
    for (const MenuHistoryEntry &entry : m_history) {
        if (entry.levelName == levelName)
            return &entry;
    }
    return nullptr;
}

const MenuFilterState *SelectionMenuState::filterOf(const QString &name) const
{
    for (const MenuFilterState &filter : m_filters) {
        if (filter.visible() && filter.definition.name == name)
            return &filter;
    }
    return nullptr;
}

QString SelectionMenuState::selectedValue(const QString &name) const
{
    // The history is searched before the filters, so a level and a filter with the same name
    // resolve to the level's choice.
    if (const MenuHistoryEntry *entry = historyOf(name))
        return entry->values;
    if (const MenuFilterState *filter = filterOf(name))
        return filter->value();
    return {};
}

QString SelectionMenuState::selectedName(const QString &name) const
{
    if (const MenuHistoryEntry *entry = historyOf(name))
        return entry->captions;
    if (const MenuFilterState *filter = filterOf(name))
        return filter->text;
    return {};
}
