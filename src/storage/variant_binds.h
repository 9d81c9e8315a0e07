#pragma once

#include "wire/wire_message.h"

#include <QVariant>

class OracleQuery;

// Bind values typed by their own type: integers, floats, dates (OleDate, QDateTime,
// QDate), booleans as 1/0, bytes as BLOB, anything else as text; a null QVariant binds
// as a null text. A QVariantList is an array bind typed by its first non-null element.
WireValue wireValueOf(const QVariant &value);
void bindVariant(OracleQuery &query, const QString &name, const QVariant &value);
