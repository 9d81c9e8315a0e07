#pragma once

#include "core/lectern_error.h"

#include <QByteArray>
#include <QString>

#include <ostream>

// The text of the LecternError that action throws; empty when it throws none.
template <typename Action>
QString errorText(Action &&action)
{
    try {
        action();
    } catch (const LecternError &error) {
        return error.text();
    }
    return {};
}

// Readable failure messages for the Qt types the tests compare.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << "hex " << bytes.toHex(' ').toStdString();
}
