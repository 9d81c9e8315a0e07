#pragma once

#include <QRect>
#include <QSize>

// Where the selection menu puts its choice buttons, page by page, and where the window
// itself goes over the main window.
class SelectionMenuLayout
{
public:
    static constexpr QSize kButtonSize {150, 52};
    static constexpr int kColumnPitch = 160;
    static constexpr int kRowPitch = 60;
    static constexpr int kLeft = 160;
    static constexpr int kTop = 260;
    static constexpr int kReservedWidth = 240;
    static constexpr int kReservedHeight = 430;

    explicit SelectionMenuLayout(QSize panel);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int perPage() const { return m_columns * m_rows; }
    int pageCount(int choices) const;
    // The place of a choice on its page (index counted over all pages).
    QRect buttonRect(int index) const;
    int pageOf(int index) const { return index / perPage(); }

    // The window over a main window of that geometry (screen coordinates).
    static QRect windowGeometry(const QRect &mainWindow);

private:
    int m_columns = 2;
    int m_rows = 1;
};
