/*
 * Parses the menu definition text once into lower-cased section and key maps, and builds the
 * menu's header, filters and levels from them on request. Lookups go through text, with integer
 * and flag reading numbers and switches on top of it; missing keys fall back to the given
 * defaults. A level or filter lists its fixed items from numbered keys such as Item0 and Value0 up
 * to its ItemCount, and a query its binds from VarName0 and VarValue0 up to SqlVarCount.
 */
#include "app/selection_menu_definition.h"

#include "core/ini_text.h"
#include "core/program_info.h"

using namespace Qt::Literals::StringLiterals;

SelectionMenuDefinition::SelectionMenuDefinition(const QString &text)
{
    QHash<QString, QString> *section = nullptr;
    for (const QString &line : text.split(u'\n')) {
        if (const std::optional<QString> name = IniText::sectionHeader(line)) {
            // A section that appears twice continues the same map, so its keys merge and the first
            // value still wins.
            section = &m_sections[name->toLower()];
            continue;
        }
        const auto entry = IniText::entry(line);
        // Entries before the first section header have no section and are dropped.
        if (!section || !entry)
            continue;
        const QString key = entry->first.toLower();
        if (!section->contains(key))
            section->insert(key, entry->second);
    }
}

QString SelectionMenuDefinition::defaultFormTitle()
{
    return ProgramInfo::kTitle + u" - 选择"_s;
}

QString SelectionMenuDefinition::text(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto found = m_sections.constFind(section.toLower());
    if (found == m_sections.cend())
        return defaultValue;
    return found->value(key.toLower(), defaultValue);
}

int SelectionMenuDefinition::integer(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as empty text, which fails toInt and so gives defaultValue.
    const int value = text(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool SelectionMenuDefinition::flag(const QString &section, const QString &key) const
{
    // "TRUE", "1" or "-5" give true; "0", "no" and a missing key give false.
    return text(section, key).compare(u"true"_s, Qt::CaseInsensitive) == 0 || integer(section, key) != 0;
}

QString SelectionMenuDefinition::levelSection(int levelNumber)
{
    return u"Menu"_s + QString::number(levelNumber);
}

QString SelectionMenuDefinition::childSection(const QString &section, qint64 itemId)
{
    // E.g. section Menu1 and item 7 give Menu1_Item7.
    return section + u"_Item"_s + QString::number(itemId);
}

MenuHeader SelectionMenuDefinition::header() const
{
    const QString menu = u"Menu"_s;
    return {text(menu, u"Name"_s), text(menu, u"Title"_s, kDefaultTitle),
            text(menu, u"FormTitle"_s, defaultFormTitle()), text(menu, u"PathPrompt"_s, kDefaultPathPrompt),
            text(menu, u"RootName"_s)};
}

MenuQuery SelectionMenuDefinition::query(const QString &section) const
{
    MenuQuery query {text(section, u"ItemSqlText"_s), {}, {}};
    const int count = integer(section, u"SqlVarCount"_s);
    for (int i = 0; i < count; ++i) {
        query.bindNames.append(text(section, u"VarName"_s + QString::number(i)));
        query.bindValues.append(text(section, u"VarValue"_s + QString::number(i)));
    }
    return query;
}

MenuFilter SelectionMenuDefinition::filter(int index) const
{
    const QString section = u"Combo"_s + QString::number(index);
    MenuFilter filter;
    filter.name = text(section, u"Name"_s);
    filter.prompt = text(section, u"Prompt"_s, filter.name);
    filter.query = query(section);
    const int count = integer(section, u"ItemCount"_s);
    for (int i = 0; i < count; ++i) {
        const QString caption = text(section, u"Item"_s + QString::number(i));
        // Fixed filter items carry id -1 and never have children or end the menu.
        filter.items.append({-1, caption, text(section, u"Value"_s + QString::number(i), caption), false, false});
    }
    filter.canEdit = flag(section, u"CanEdit"_s);
    filter.defaultText = text(section, u"DefaultText"_s);
    return filter;
}

MenuLevel SelectionMenuDefinition::level(const QString &section) const
{
    MenuLevel level;
    level.section = section;
    level.name = text(section, u"Name"_s);
    level.prompt = text(section, u"Prompt"_s);
    level.showCombos = flag(section, u"ShowCombos"_s);
    level.multiSelect = flag(section, u"MultiSelect"_s);
    level.ended = flag(section, u"Ended"_s);
    // Only positive colours are used, so 0 and a missing key both leave focusColor invalid.
    if (const int color = integer(section, u"FocusColor"_s); color > 0)
        level.focusColor = QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff); // 0x00BBGGRR
    level.query = query(section);
    const int count = integer(section, u"ItemCount"_s);
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        const QString caption = text(section, u"Item"_s + n);
        // An item without ItemId gets -1; a level marked Ended makes each of its items end as
        // well.
        level.items.append({integer(section, u"ItemId"_s + n, -1), caption, text(section, u"Value"_s + n, caption),
                            integer(section, u"HasChild"_s + n) > 0,
                            level.ended || integer(section, u"Ended"_s + n) > 0});
    }
    level.emptyItem = text(section, u"EmptyItem"_s, kDefaultEmptyItem);
    level.multiSelectHint = text(section, u"MultiSelHint"_s, kDefaultMultiSelectHint);
    return level;
}
