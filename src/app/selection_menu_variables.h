#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>

// What the variables of a menu query's bind values stand for.
struct MenuVariables
{
    qint64 userId = 0;
    QString userName;
    std::function<QString(const QString &levelName)> selectedValue;
    std::function<QString(const QString &levelName)> selectedName;
};

// Replaces "%USERID%", "%USERNAME%", "%SELECTEDVALUE[name]%" and "%SELECTEDNAME[name]%" in
// one pass: what is put in is never read again, so a chosen text that itself looks like a
// variable stays as it is. Anything else, an unclosed marker too, is kept.
QString expandMenuVariables(const QString &text, const MenuVariables &variables);
