#pragma once

#include "model/student_info.h" // complete for the signals' meta types
#include "session/student_cell.h"
#include "session/ui/fitted_text.h"

#include <QRectF>
#include <QWidget>

#include <vector>

class TQ8CStudentInfoList;

// The class as a grid of cells, one page at a time, sized to the widget: a label column
// ("姓名"/"座号" over "答案"/"题号"/"内容") and a cell per student coloured by its tone.
// The session tells it what to show and turns the pages; a click names the student.
class StudentGridWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StudentGridWidget(QWidget *parent = nullptr);

    // The roster is not owned and must outlive the widget or be replaced first. Its students
    // change in place: setting the same roster again repaints the cells that show something
    // new since they were painted.
    void setStudents(const TQ8CStudentInfoList *students);
    void setContext(const StudentCell::Context &context);
    void setAnswerAreaStyle(int style);
    int pageCount() const;
    int page() const { return m_page; }
    void setPage(int page);
    void showNextPage();
    // Where the page's indexOnPage-th cell is drawn.
    QRectF cellRect(int indexOnPage) const;
    // The student whose cell is at the point, or nullptr.
    TQ8CStudentInfo *studentAt(QPointF point) const;

signals:
    void studentClicked(TQ8CStudentInfo *student);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Geometry
    {
        int columns;
        int rows;
        QRectF labels;
        double cellWidth;
        double cellHeight;
        double left;
    };
    Geometry geometry() const;
    Geometry geometry(int columns, int rows) const;
    static QRectF cellRect(const Geometry &geometry, int indexOnPage);
    // What painting a cell may touch.
    static QRect paintedArea(const QRectF &cell);
    // What the cells of the page show now.
    std::vector<StudentCell::Content> pageContents() const;
    void repaintAll();
    void repaintChangedCells();
    void paintLabels(QPainter &painter, const Geometry &geometry) const;
    void paintCell(QPainter &painter, const QRectF &rect, const StudentCell::Content &cell) const;

    const TQ8CStudentInfoList *m_students = nullptr;
    StudentCell::Context m_context;
    int m_style = 0;
    int m_page = 0;
    int m_studentCount = 0; // of the roster as last shown: another count lays the page out anew
    // What the cells of the page show once the paints asked for are done.
    std::vector<StudentCell::Content> m_shown;
    mutable FittedText m_fitted;
};
