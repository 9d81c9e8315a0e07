/*
 * Runs the selection menu once per choose call. A fresh menu window is built over the kept
 * selection state and given the background picture when the settings allow. It is sized over the
 * main window or the primary screen. It is filled from the definition while an optional wait text
 * shows, and then runs modally.
 */
#include "app/ui/big_menu_selection.h"

#include "app/selection_menu_layout.h"
#include "app/ui/big_menu_background.h"
#include "app/ui/big_menu_window.h"
#include "app/ui/page_wait_window.h"
#include "core/local_settings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

BigMenuSelection::BigMenuSelection(SelectionMenuRows &rows, const SignedInTeacher &teacher, LocalSettings &settings,
                                   Dialogs &dialogs, QWidget *mainWindow)
    : m_state(rows, teacher, settings), m_settings(settings), m_dialogs(dialogs), m_mainWindow(mainWindow)
{
}

bool BigMenuSelection::choose(const QString &definition, const QString &waitText)
{
    TfrmQ8CBigMenu window(m_state, m_dialogs, m_mainWindow);
    if (m_settings.main.showBkImages)
        window.setBackground(BigMenuBackground::picture(m_backgroundFile));
    QRect over;
    if (m_mainWindow)
        over = m_mainWindow->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    // With neither a main window nor a screen, the rectangle stays invalid and the window keeps
    // its own size.
    if (over.isValid())
        window.setGeometry(SelectionMenuLayout::windowGeometry(over));
    {
        // The wait window lives only inside this block, so it closes once the definition is loaded
        // and before the modal loop starts.
        std::unique_ptr<PageWaitWindow> wait;
        if (!waitText.isEmpty()) {
            wait = std::make_unique<PageWaitWindow>(m_mainWindow);
            wait->showText(waitText);
        }
        window.SetDefinition(definition);
    }
    // Only an accepted dialog counts as a choice; leaving or cancelling gives false.
    return window.exec() == QDialog::Accepted;
}
