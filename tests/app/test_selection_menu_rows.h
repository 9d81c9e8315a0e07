#pragma once

#include "app/selection_menu_rows.h"
#include "core/lectern_error.h"

#include <QHash>

#include <algorithm>
#include <optional>

// Menu queries answered from tables the test fills; every call is kept.
class TableMenuRows final : public SelectionMenuRows
{
public:
    struct Call
    {
        QString statement;
        QStringList bindNames;
        QVariantList bindValues;
    };

    QList<MenuRow> rows(const QString &statement, const QStringList &bindNames, const QVariantList &bindValues) override
    {
        calls.append({statement, bindNames, bindValues});
        if (failing.contains(statement))
            throw LecternError(QStringLiteral("查询失败"));
        return tables.value(statement);
    }

    int callsOf(const QString &statement) const
    {
        return int(
            std::count_if(calls.cbegin(), calls.cend(), [&](const Call &call) { return call.statement == statement; }));
    }

    static QList<MenuRow> named(const QStringList &names, const QStringList &values = {})
    {
        QList<MenuRow> rows;
        for (qsizetype i = 0; i < names.size(); ++i)
            rows.append({names[i], i < values.size() ? std::optional(values[i]) : std::nullopt, {}});
        return rows;
    }

    QHash<QString, QList<MenuRow>> tables;
    QStringList failing;
    QList<Call> calls;
};
