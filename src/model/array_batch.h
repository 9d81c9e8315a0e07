#pragma once

#include "wire/wire_message.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class TOraDBIniFile;

// One statement of array binds: each row gives a value for every name, in the same order.
// A single row is padded with an all-null row, which the server functions skip, because
// the server answers outputs as arrays only for two rows or more.
class ArrayBatch
{
public:
    explicit ArrayBatch(QStringList names) : m_names(std::move(names)), m_columns(m_names.size()) {}

    void addRow(const QVariantList &values);
    int rowCount() const { return m_rows; }

    // Runs the statement and answers the output array, one element per row sent. Throws
    // when the server answers a single value.
    QList<WireValue> run(TOraDBIniFile &db, const QString &section, const QString &statement,
                         const QString &output) const;

private:
    QStringList m_names;
    QList<QVariantList> m_columns;
    int m_rows = 0;
};
