#pragma once

#include <QString>

#include <array>

// How the class's cells are spread over the answer area: the AnswerAreaStyle setting picks
// rows and columns per page; a class larger than a page is shown page by page, a smaller
// one uses only the rows it fills.
class StudentGridLayout
{
public:
    struct Style
    {
        int rows;
        int columns;
        QString name; // as the settings window lists it
    };
    static const std::array<Style, 7> &styles();
    // While results are shown and during roll call, pages change this often.
    static constexpr int kPageRotationMs = 2000;

    // A style outside the list takes the first.
    StudentGridLayout(int answerAreaStyle, int studentCount);

    int columns() const { return m_style.columns; }
    int pageRows() const { return m_style.rows; }
    // Rows that the fullest page needs, at least 1.
    int rows() const;
    int capacity() const { return m_style.rows * m_style.columns; }
    int pageCount() const;
    // Roster positions of a page: from firstIndex, countOnPage of them.
    int firstIndex(int page) const;
    int countOnPage(int page) const;
    int nextPage(int page) const { return (page + 1) % pageCount(); }

private:
    Style m_style;
    int m_studentCount;
};
