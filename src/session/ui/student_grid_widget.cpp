/*
 * Draws one page of the roster as a label column and a grid of rounded cells, each cell's content
 * built by StudentCell::of from a student and the current context. Every setter ends in a repaint:
 * a new roster, count, style or page rebuilds the whole page, while setting the same roster with
 * the same count compares fresh contents with m_shown and invalidates only the cells that differ.
 * Geometry is worked out again from the widget size for each paint, partial repaint and hit test,
 * so cellRect, paintedArea and studentAt agree with what was drawn. Text sizes come from the
 * shared m_fitted cache.
 */
#include "session/ui/student_grid_widget.h"

#include "model/student_info_list.h"
#include "session/student_grid_layout.h"
#include "session/ui/projector_style.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

// geometry divides the width by columns + 0.7. With 3 columns on a 1000-pixel widget, cells are
// (1000 - 4) / 3.7 ≈ 269 wide and the label column is about 188 wide.
constexpr double kLabelColumnShare = 0.7; // of a cell's width
constexpr double kGap = 4;
// The top 40% of each cell, and of each label row, holds the title; the rest holds the text.
constexpr double kTitleShare = 0.4;     // of a cell's height
constexpr double kMaxHeightShare = 1.5; // of a cell's width
constexpr double kCorner = 6;
// Pen width of the late frame. Half of it falls outside the cell, which paintedArea allows for.
constexpr double kLateFrame = 6;
constexpr int kPageNumberPixels = 24;

// An empty text draws nothing. Otherwise the cache returns a font of at most maxPixels together
// with the text to draw for the rect's width, and the result is centred in the rect.
void drawFitted(QPainter &painter, FittedText &fitted, const QRectF &rect, const QString &text, int maxPixels,
                bool bold)
{
    if (text.isEmpty())
        return;
    const FittedText::Fit &fit = fitted.fit(text, rect.width(), maxPixels, bold);
    painter.setFont(fit.font);
    painter.drawText(rect, Qt::AlignCenter, fit.text);
}

} // namespace

// The dark Window colour is filled in by Qt before paintEvent runs, so the gaps between cells need
// no drawing of their own.
StudentGridWidget::StudentGridWidget(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x26, 0x32, 0x38));
    setPalette(palette);
    setMinimumSize(320, 160);
}

// A null roster counts as 0 students. With the same pointer and the same count the layout cannot
// change, so only the changed cells repaint. Otherwise setPage(m_page) clamps the old page to the
// new page count and repaints everything.
void StudentGridWidget::setStudents(const TQ8CStudentInfoList *students)
{
    const int count = students ? students->Count() : 0;
    if (students == m_students && count == m_studentCount) {
        repaintChangedCells();
        return;
    }
    m_students = students;
    m_studentCount = count;
    setPage(m_page);
}

// Every cell's content and the headers depend on the context, so any change repaints the whole
// page.
void StudentGridWidget::setContext(const StudentCell::Context &context)
{
    if (context == m_context)
        return;
    m_context = context;
    repaintAll();
}

// The style decides the rows and columns, so setPage re-clamps the current page, for example page
// 3 becomes page 1 if the new style leaves two pages.
void StudentGridWidget::setAnswerAreaStyle(int style)
{
    m_style = style;
    setPage(m_page);
}

int StudentGridWidget::pageCount() const
{
    return StudentGridLayout(m_style, m_students ? m_students->Count() : 0).pageCount();
}

// Clamps to the range 0 to pageCount() - 1: asking for page 7 of 3 pages shows the last page,
// index 2.
void StudentGridWidget::setPage(int page)
{
    m_page = std::clamp(page, 0, pageCount() - 1);
    repaintAll();
}

void StudentGridWidget::repaintAll()
{
    // Recording the page's contents here gives a later repaintChangedCells exactly what this paint
    // will show to compare against.
    m_shown = pageContents();
    update();
}

void StudentGridWidget::repaintChangedCells()
{
    std::vector<StudentCell::Content> contents = pageContents();
    // A different number of cells means the page layout itself moved, so the whole widget
    // repaints.
    if (contents.size() != m_shown.size()) {
        m_shown = std::move(contents);
        update();
        return;
    }
    const Geometry geometry = this->geometry();
    // Each differing cell invalidates only its painted area, which includes the part of the late
    // frame that spills past the cell.
    for (size_t i = 0; i < contents.size(); ++i)
        if (contents[i] != m_shown[i])
            update(paintedArea(cellRect(geometry, int(i))));
    // The stored contents are replaced now, because the queued paints will draw them.
    m_shown = std::move(contents);
}

// Without a roster the page is empty. Otherwise it holds the students from firstIndex(page) for
// countOnPage(page) entries, in order.
std::vector<StudentCell::Content> StudentGridWidget::pageContents() const
{
    std::vector<StudentCell::Content> contents;
    if (!m_students)
        return contents;
    const StudentGridLayout layout(m_style, m_students->Count());
    const int first = layout.firstIndex(m_page);
    for (int i = 0; i < layout.countOnPage(m_page); ++i)
        contents.push_back(StudentCell::of(*m_students->Items(first + i), m_context));
    return contents;
}

QRect StudentGridWidget::paintedArea(const QRectF &cell)
{
    // reach = 6 / 2 + 1 = 4. A cell at (10,10) sized 100×50 touches (6,6) sized 108×58.
    constexpr double reach = kLateFrame / 2 + 1; // the frame is stroked across the edge, antialiased
    return cell.adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

void StudentGridWidget::showNextPage()
{
    // The layout decides which page follows the current one, and setPage clamps the result.
    setPage(StudentGridLayout(m_style, m_students ? m_students->Count() : 0).nextPage(m_page));
}

StudentGridWidget::Geometry StudentGridWidget::geometry() const
{
    // A page never holds more than the style's rows and columns, but a class smaller than
    // the page is spread over the columns that give the largest cells.
    const StudentGridLayout layout(m_style, m_students ? m_students->Count() : 0);
    // The count is at least one, so the row count in the loop is never zero when used as a
    // divisor.
    const int cells = std::max(layout.countOnPage(0), 1);
    Geometry best = geometry(layout.columns(), layout.rows());
    // For example, 5 students in a 4-column style: 1 column needs 5 rows, 2 columns need 3, and 3
    // columns need 2. Any option needing more than pageRows is skipped, and the option with the
    // largest cell area wins.
    for (int columns = 1; columns < layout.columns(); ++columns) {
        const int rows = (cells + columns - 1) / columns;
        if (rows > layout.pageRows())
            continue;
        const Geometry candidate = geometry(columns, rows);
        if (candidate.cellWidth * candidate.cellHeight > best.cellWidth * best.cellHeight)
            best = candidate;
    }
    return best;
}

StudentGridWidget::Geometry StudentGridWidget::geometry(int columns, int rows) const
{
    // Example: a 1000×600 widget with 3 columns and 2 rows gives cellWidth 996 / 3.7 ≈ 269.2 and
    // cellHeight min(298, 403.8) = 298. The label column is ≈ 188.4 wide, and the cells start at x
    // ≈ 192.4.
    const double cellWidth = (width() - kGap) / (columns + kLabelColumnShare);
    // Cells no taller than wide enough for two lines: a small class does not stretch.
    const double cellHeight = std::min((height() - kGap) / rows, cellWidth * kMaxHeightShare);
    const double labelWidth = cellWidth * kLabelColumnShare;
    return {columns,   rows,       QRectF(kGap, kGap, labelWidth - kGap, cellHeight * rows - kGap),
            cellWidth, cellHeight, kGap + labelWidth};
}

QRectF StudentGridWidget::cellRect(int indexOnPage) const
{
    return cellRect(geometry(), indexOnPage);
}

QRectF StudentGridWidget::cellRect(const Geometry &geometry, int indexOnPage)
{
    // Cells fill the grid row by row: with 3 columns, index 4 is row 1, column 1. Each cell gives
    // up kGap on its right and bottom edges to form the gaps.
    const int row = indexOnPage / geometry.columns;
    const int column = indexOnPage % geometry.columns;
    return QRectF(geometry.left + column * geometry.cellWidth, kGap + row * geometry.cellHeight,
                  geometry.cellWidth - kGap, geometry.cellHeight - kGap);
}

void StudentGridWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Only the labels and the cells that meet the event region are painted, so the partial updates
    // from repaintChangedCells leave the rest of the grid alone.
    const Geometry geometry = this->geometry();
    const QRegion &region = event->region();
    // The label column, and below it the page number.
    if (region.intersects(geometry.labels.toAlignedRect()) ||
        region.intersects(QRectF(0, geometry.labels.bottom() + kGap, width(), height()).toAlignedRect()))
        paintLabels(painter, geometry);
    if (!m_students)
        return;
    const StudentGridLayout layout(m_style, m_students->Count());
    const int first = layout.firstIndex(m_page);
    for (int i = 0; i < layout.countOnPage(m_page); ++i) {
        const QRectF rect = cellRect(geometry, i);
        if (region.intersects(paintedArea(rect)))
            paintCell(painter, rect, StudentCell::of(*m_students->Items(first + i), m_context));
    }
}

void StudentGridWidget::paintLabels(QPainter &painter, const Geometry &geometry) const
{
    const int rows = geometry.rows;
    const QString title = StudentCell::titleHeader(m_context.showRealName);
    const QString text = StudentCell::textHeader(m_context.view);
    painter.setPen(QColor(0xEC, 0xEF, 0xF1));
    for (int row = 0; row < rows; ++row) {
        const QRectF cell(geometry.labels.left(), kGap + row * geometry.cellHeight, geometry.labels.width(),
                          geometry.cellHeight - kGap);
        // Each label row repeats the title header over the text header, both sized at 22% of the
        // row height.
        const int pixels = int(cell.height() * 0.22);
        drawFitted(painter, m_fitted, QRectF(cell.left(), cell.top(), cell.width(), cell.height() * kTitleShare), title,
                   pixels, false);
        drawFitted(painter, m_fitted, cell.adjusted(0, cell.height() * kTitleShare, 0, 0), text, pixels, false);
    }
    const int pages = pageCount();
    if (pages > 1) {
        // The page number, such as "2/5", is drawn only when there is more than one page, and at
        // 24 pixels or more: with a cell height of 100, 20 is raised to 24.
        painter.setFont(ProjectorStyle::font(std::max(int(geometry.cellHeight * 0.2), kPageNumberPixels)));
        painter.drawText(QRectF(0, geometry.labels.bottom() + kGap, width() - kGap, height()),
                         Qt::AlignRight | Qt::AlignTop, u"%1/%2"_s.arg(m_page + 1).arg(pages));
    }
}

void StudentGridWidget::paintCell(QPainter &painter, const QRectF &rect, const StudentCell::Content &cell) const
{
    QPainterPath path;
    path.addRoundedRect(rect, kCorner, kCorner);
    painter.fillPath(path, ProjectorStyle::fill(cell.tone));
    // A Late tone already shows lateness in the fill, so the frame is drawn only over other tones.
    if (cell.late && cell.tone != StudentCell::Tone::Late) {
        // Results colour the cell; a thick late-coloured frame still tells a late answer.
        painter.strokePath(path, QPen(ProjectorStyle::fill(StudentCell::Tone::Late), kLateFrame));
    }
    painter.setPen(ProjectorStyle::ink(cell.tone));
    // The insets keep the text clear of the rounded corners.
    const QRectF inner = rect.adjusted(4, 2, -4, -2);
    const QRectF titleRect(inner.left(), inner.top(), inner.width(), inner.height() * kTitleShare);
    const QRectF textRect = inner.adjusted(0, inner.height() * kTitleShare, 0, 0);
    // The title may use up to 80% of its strip's height, and the bold text up to 75% of its
    // strip's height.
    drawFitted(painter, m_fitted, titleRect, cell.title, int(titleRect.height() * 0.8), false);
    if (!cell.text.isEmpty())
        drawFitted(painter, m_fitted, textRect, cell.text, int(textRect.height() * 0.75), true);
}

// Uses the same geometry as painting. A point in a gap between cells hits no cell, because
// cellRect leaves the gap out.
TQ8CStudentInfo *StudentGridWidget::studentAt(QPointF point) const
{
    if (!m_students)
        return nullptr;
    const Geometry geometry = this->geometry();
    const StudentGridLayout layout(m_style, m_students->Count());
    for (int i = 0; i < layout.countOnPage(m_page); ++i)
        if (cellRect(geometry, i).contains(point))
            return m_students->Items(layout.firstIndex(m_page) + i);
    return nullptr;
}

void StudentGridWidget::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects a student. A left click on a gap emits nothing.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event); // the right button is the context menu's
        return;
    }
    if (TQ8CStudentInfo *student = studentAt(event->position()))
        emit studentClicked(student);
}
