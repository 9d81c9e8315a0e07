/*
 * Lays out the selection menu's choice buttons as a grid sized from the panel, and places the menu
 * window over the main window. The constructor fixes the column and row counts once; perPage,
 * pageCount, buttonRect and pageOf all work from them.
 */
#include "app/selection_menu_layout.h"

#include <algorithm>

namespace {

constexpr QSize kSmallMainWindow {1024, 768};
constexpr int kMargin = 30;
constexpr int kMaxWidth = 964;
constexpr int kMaxHeight = 708;

} // namespace

// A panel of 1000 x 800 gives (1000 - 240) / 160 = 4 columns and (800 - 430) / 60 = 6 rows, so 24
// per page.
SelectionMenuLayout::SelectionMenuLayout(QSize panel)
    : m_columns(std::max(2, (panel.width() - kReservedWidth) / kColumnPitch)),
      m_rows(std::max(1, (panel.height() - kReservedHeight) / kRowPitch))
{
}

int SelectionMenuLayout::pageCount(int choices) const
{
    // Ceiling division with at least one page: 25 choices at 24 per page give (25 + 23) / 24 = 2,
    // and 0 choices still give 1.
    return std::max(1, (choices + perPage() - 1) / perPage());
}

QRect SelectionMenuLayout::buttonRect(int index) const
{
    // Index 25 at 24 per page is 1 on its page: column 1, row 0, so the button is at (320, 260).
    const int onPage = index % perPage();
    return {QPoint(kLeft + kColumnPitch * (onPage % m_columns), kTop + kRowPitch * (onPage / m_columns)), kButtonSize};
}

QRect SelectionMenuLayout::windowGeometry(const QRect &mainWindow)
{
    if (mainWindow.width() > kSmallMainWindow.width() || mainWindow.height() > kSmallMainWindow.height()) {
        const int width = std::min(mainWindow.width() - 2 * kMargin, kMaxWidth);
        // A window larger only in width keeps its height less the margins; for example, 1280 x 720
        // gives 964 x 660.
        const int height =
            mainWindow.height() <= kSmallMainWindow.height() ? mainWindow.height() - 2 * kMargin : kMaxHeight;
        QRect window(0, 0, width, height);
        window.moveCenter(mainWindow.center());
        return window;
    }
    return mainWindow.adjusted(kMargin, kMargin, -kMargin, -kMargin);
}
