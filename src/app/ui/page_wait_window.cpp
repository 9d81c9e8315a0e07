#include "app/ui/page_wait_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize kMinimumSize {320, 80};

} // namespace

PageWaitWindow::PageWaitWindow(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_owner(owner),
      m_label(new QLabel(this))
{
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setMinimumSize(kMinimumSize);
}

void PageWaitWindow::showText(const QString &text)
{
    m_label->setText(text);
    adjustSize();
    QRect bounds = geometry();
    if (m_owner)
        bounds.moveCenter(m_owner->geometry().center());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        bounds.moveCenter(screen->availableGeometry().center());
    setGeometry(bounds);
    show();
    raise();
    paintNow();
}

void PageWaitWindow::setText(const QString &text)
{
    m_label->setText(text);
    if (isVisible())
        paintNow();
}

// The caller blocks this thread next (a sign-in, an upload): the window must be on screen
// with its text before that, not when the work is over.
void PageWaitWindow::paintNow()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString PageWaitWindow::text() const
{
    return m_label->text();
}
