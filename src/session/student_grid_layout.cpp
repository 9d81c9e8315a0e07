/*
 * Works out how the class's cells fill pages of the answer grid from one of seven fixed styles and
 * the class size.
 */
#include "session/student_grid_layout.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

const std::array<StudentGridLayout::Style, 7> &StudentGridLayout::styles()
{
    static const std::array<Style, 7> list = {{
        {5, 15, u"5行15列共75人"_s},
        {5, 12, u"5行12列共60人"_s},
        {5, 10, u"5行10列共50人"_s},
        {4, 10, u"4行10列共40人"_s},
        {3, 10, u"3行10列共30人"_s},
        {3, 8, u"3行8列共24人 "_s},
        {2, 8, u"2行8列共16人"_s},
    }};
    return list;
}

// A style index outside the list falls back to index 0, and a negative student count is taken as
// 0.
StudentGridLayout::StudentGridLayout(int answerAreaStyle, int studentCount)
    : m_style(
          styles().at(answerAreaStyle >= 0 && size_t(answerAreaStyle) < styles().size() ? size_t(answerAreaStyle) : 0)),
      m_studentCount(std::max(studentCount, 0))
{
}

int StudentGridLayout::rows() const
{
    // Ceiling of the fullest page's students over the columns: 23 students at 3×8 need 3 rows, 12
    // at 5×10 need 2.
    const int needed = (std::min(m_studentCount, capacity()) + m_style.columns - 1) / m_style.columns;
    return std::max(needed, 1);
}

int StudentGridLayout::pageCount() const
{
    // An empty class still has one page.
    return std::max((m_studentCount + capacity() - 1) / capacity(), 1);
}

int StudentGridLayout::firstIndex(int page) const
{
    // A page past the last is read as the last, a negative one as the first.
    return std::clamp(page, 0, pageCount() - 1) * capacity();
}

int StudentGridLayout::countOnPage(int page) const
{
    return std::clamp(m_studentCount - firstIndex(page), 0, capacity());
}
