#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// PostgreSQL's text form of arrays, for array binds and array columns.
namespace ArrayLiteral {

using Elements = QList<std::optional<QByteArray>>; // no value: a NULL element

// A one-dimensional array: every element quoted, null elements as NULL.
QByteArray format(const Elements &elements);

// The elements in order (those of nested arrays as one list, the dimension prefix of a
// non-default lower bound skipped); nothing for a text that is not an array.
std::optional<Elements> parse(QByteArrayView text);

} // namespace ArrayLiteral
