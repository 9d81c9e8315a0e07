#pragma once

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <optional>

// A grid of one report page: its rows are filled from the report, a totals row stays last
// however the teacher sorts, and columns may be kept out of sorting.
class ReportTable final : public QTableView
{
    Q_OBJECT

public:
    struct Cell
    {
        QString text;
        std::optional<double> number; // sorts by it; shown as text
    };

    ReportTable(const QStringList &headers, QWidget *parent = nullptr);

    // The last row is the totals row when withTotals is set.
    void fill(const QList<QList<Cell>> &rows, bool withTotals);
    void setUnsortableColumn(int column);
    // In the shown order, rows by columns.
    QList<QStringList> shownTexts() const;
    void moveCurrentRow(int step);

protected:
    // Wrapped texts take the lines they need at the width the columns now have.
    void resizeEvent(QResizeEvent *event) override;

private:
    class TotalsLast;

    QStandardItemModel m_model;
    TotalsLast *m_proxy;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
