#pragma once

#include <QString>

// How the teacher picks in steps from a menu definition (ini text): the program's selection
// menu window, or a script in tests.
class SelectionMenu
{
public:
    virtual ~SelectionMenu() = default;
    // True when the teacher made a choice that ends the menu; false when they cancelled.
    // waitText, when not empty, is shown in a wait window while the menu's first level is read.
    virtual bool choose(const QString &definition, const QString &waitText) = 0;
    bool choose(const QString &definition) { return choose(definition, {}); }
    // The value or caption chosen at the level (or filter) with that name; empty when none.
    virtual QString selectedValue(const QString &name) const = 0;
    virtual QString selectedName(const QString &name) const = 0;
};
