#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class ReferenceLists;

// One row of a menu query: value and ended only when the statement has those columns.
struct MenuRow
{
    QString name;
    std::optional<QString> value;
    std::optional<qint64> ended;
    friend bool operator==(const MenuRow &, const MenuRow &) = default;
};

// Where the selection menu's queries run. Binds are typed by the first two letters of
// their names ("i_" integer, "f_" float, "d_" date, else text); a null value binds as null.
class SelectionMenuRows
{
public:
    virtual ~SelectionMenuRows() = default;
    virtual QList<MenuRow> rows(const QString &statement, const QStringList &bindNames,
                                const QVariantList &bindValues) = 0;
};

// The menu's queries as the school database's generic list statements.
class DatabaseMenuRows final : public SelectionMenuRows
{
public:
    explicit DatabaseMenuRows(ReferenceLists &lists) : m_lists(lists) { }
    QList<MenuRow> rows(const QString &statement, const QStringList &bindNames,
                        const QVariantList &bindValues) override;

private:
    ReferenceLists &m_lists;
};
