#include "app/ui/main_window.h"

#include "app/debug_switch.h"
#include "app/main_controller.h"
#include "core/program_info.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TfrmQ8CMain::TfrmQ8CMain(MainController &controller, QWidget *parent)
    : QMainWindow(parent), m_controller(controller)
{
    m_controller.FormCreate();
    setWindowTitle(m_controller.caption());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(m_controller.initialGeometry(screen->availableGeometry()));

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        auto *tray = new QSystemTrayIcon(windowIcon(), this);
        tray->setToolTip(windowTitle());
        tray->show();
    }

    m_startView = new QLabel(ProgramInfo::kTitle + u"\n"_s + ProgramInfo::kVersion, this);
    m_startView->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_startView);

    auto *switchToDebug = new QAction(DebugSwitch::kActionCaption, this);
    switchToDebug->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    switchToDebug->setShortcutContext(Qt::ApplicationShortcut);
    connect(switchToDebug, &QAction::triggered, &m_controller, &MainController::switchToDebug);
    addAction(switchToDebug);

    connect(&m_controller, &MainController::startPageRequested, this, &TfrmQ8CMain::showStartPage);
    connect(&m_controller, &MainController::hideRequested, this, &QWidget::hide);
    connect(&m_controller, &MainController::quitRequested, this, &QWidget::close);

    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(MainController::kStartTimerMs);
    connect(m_startTimer, &QTimer::timeout, &m_controller, &MainController::TimerAppStart);
    m_startTimer->start();
}

void TfrmQ8CMain::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TfrmQ8CMain::closeEvent(QCloseEvent *event)
{
    if (!m_controller.FormCloseQuery()) {
        event->ignore();
        return;
    }
    m_controller.shutdown();
    event->accept();
}

void TfrmQ8CMain::showStartPage()
{
    m_startView->show();
}
