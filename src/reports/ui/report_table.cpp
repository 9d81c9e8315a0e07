/*
 * Shows report rows through a sort proxy over a standard item model. fill loads cells with their
 * sort value under kSortRole and marks the totals row under kTotalsRole, and TotalsLast compares
 * rows by those roles. The header's sort signal is watched, so a click on the unsortable column
 * puts the indicator back on the last column that sorted.
 */
#include "reports/ui/report_table.h"

#include <QHeaderView>

namespace {

// These item roles are private to this table: the totals flag and the value compared when sorting.
constexpr int kTotalsRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

} // namespace

class ReportTable::TotalsLast final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // A request to sort by the unsortable column keeps the current order.
    void sort(int column, Qt::SortOrder order) override
    {
        if (column != unsortableColumn)
            QSortFilterProxyModel::sort(column, order);
    }

    int unsortableColumn = -1;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        // Sorting descending asks the same question: the totals row is the smallest then.
        if (left.data(kTotalsRole).toBool())
            return sortOrder() == Qt::DescendingOrder;
        // When sorting ascending, every row is less than the totals row, and the totals row is
        // never less than another row, so it ends up last.
        if (right.data(kTotalsRole).toBool())
            return sortOrder() == Qt::AscendingOrder;
        // Equal values keep the sheet's or the roster's order in either direction.
        if (left.data(sortRole()) == right.data(sortRole()))
            return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
        return QSortFilterProxyModel::lessThan(left, right);
    }
};

void ReportTable::setUnsortableColumn(int column)
{
    m_proxy->unsortableColumn = column;
}

ReportTable::ReportTable(const QStringList &headers, QWidget *parent)
    : QTableView(parent), m_proxy(new TotalsLast(this))
{
    m_model.setHorizontalHeaderLabels(headers);
    m_proxy->setSourceModel(&m_model);
    m_proxy->setSortRole(kSortRole);
    setModel(m_proxy);
    setWordWrap(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSortingEnabled(true);
    // A click on a column that does not sort leaves the indicator where it was.
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (column == m_proxy->unsortableColumn) {
            QSignalBlocker blocker(horizontalHeader());
            // The blocker keeps this reset from re-entering the handler. Before any sort,
            // m_sortColumn is still -1, so the indicator is set to no column.
            horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
            return;
        }
        m_sortColumn = column;
        m_sortOrder = order;
    });
}

void ReportTable::fill(const QList<QList<Cell>> &rows, bool withTotals)
{
    m_model.removeRows(0, m_model.rowCount());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QList<QStandardItem *> items;
        for (const Cell &cell : rows[r]) {
            auto *item = new QStandardItem(cell.text);
            // A cell with a number compares numerically; a cell without one compares by its text.
            item->setData(cell.number ? QVariant(*cell.number) : QVariant(cell.text), kSortRole);
            // Only the last row carries the totals flag, and only when withTotals is set; an empty
            // list marks nothing.
            item->setData(withTotals && r == rows.size() - 1, kTotalsRole);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            items.append(item);
        }
        m_model.appendRow(items);
    }
    resizeColumnsToContents();
    // Guards against a table with no columns; the last column takes the spare width.
    if (m_model.columnCount() > 0)
        horizontalHeader()->setSectionResizeMode(m_model.columnCount() - 1, QHeaderView::Stretch);
    resizeRowsToContents();
}

void ReportTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    resizeRowsToContents();
}

QList<QStringList> ReportTable::shownTexts() const
{
    QList<QStringList> rows;
    // Reads through the proxy, so the rows come in the order the teacher sees.
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m_proxy->columnCount(); ++c)
            row << m_proxy->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

void ReportTable::moveCurrentRow(int step)
{
    if (m_proxy->rowCount() == 0)
        return;
    // With no current row, this starts at the top. For example, with 5 rows, row 4 current and
    // step 1, the target is 5, which is clamped to 4.
    const int row = std::clamp(currentIndex().isValid() ? currentIndex().row() + step : 0, 0, m_proxy->rowCount() - 1);
    setCurrentIndex(m_proxy->index(row, 0));
}
