#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// How page commands read numbers from their parameters and write texts into the scripts
// and lists they answer.
namespace PageValues {

// A decimal integer; anything else fails the command with the teacher's text.
int toInt(const QString &text);
// A decimal integer, 0 for anything else.
int toIntOrZero(const QString &text);

// The text as a double-quoted script string: every character a page could read as the
// string's end or as markup is escaped, so a title reaches the page as it was typed.
QString scriptString(const QString &text);
// The text for an HTML element's content or attribute value.
QString htmlText(const QString &text);

// One object of a page list: keys in order, values as numbers (integers) or strings.
using ListObject = QList<QPair<QString, QVariant>>;
// "[{key:value,...},...]" with unquoted keys and script strings.
QString objectList(const QList<ListObject> &objects);

} // namespace PageValues
