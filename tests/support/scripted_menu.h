#pragma once

#include "core/selection_menu.h"

#include <QHash>
#include <QStringList>

// Answers the menu as a teacher would who picks the given values and names.
class ScriptedMenu final : public SelectionMenu
{
public:
    using SelectionMenu::choose;
    bool choose(const QString &definition, const QString &waitText) override
    {
        definitions.append(definition);
        waitTexts.append(waitText);
        return confirm;
    }
    QString selectedValue(const QString &name) const override { return values.value(name); }
    QString selectedName(const QString &name) const override { return names.value(name); }

    bool confirm = true;
    QHash<QString, QString> values;
    QHash<QString, QString> names;
    QStringList definitions;
    QStringList waitTexts;
};
