#include "app/ui/page_wait_window.h"

#include <QLabel>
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
    setText(text);
    adjustSize();
    QRect bounds = geometry();
    bounds.moveCenter(m_owner->geometry().center());
    setGeometry(bounds);
    show();
    raise();
}

void PageWaitWindow::setText(const QString &text)
{
    m_label->setText(text);
}

QString PageWaitWindow::text() const
{
    return m_label->text();
}
