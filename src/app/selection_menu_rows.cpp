/*
 * Turns the rows of a generic list statement into menu rows. Column 0 is the name; the value in
 * column 2 and the ended time in column 4 are kept only when the flags in columns 1 and 3 are
 * positive.
 */
#include "app/selection_menu_rows.h"

#include "storage/reference_lists.h"

QList<MenuRow> DatabaseMenuRows::rows(const QString &statement, const QStringList &bindNames,
                                      const QVariantList &bindValues)
{
    QList<MenuRow> rows;
    for (const QVariantList &row : m_lists.NameValueRows(statement, bindNames, bindValues)) {
        MenuRow menuRow {row.value(0).toString(), {}, {}};
        if (row.value(1).toInt() > 0)
            menuRow.value = row.value(2).toString();
        if (row.value(3).toInt() > 0)
            menuRow.ended = row.value(4).toLongLong();
        rows.append(menuRow);
    }
    return rows;
}
