/*
 * Builds the roll-call screen: a bar holding the status label, the pairing-settings button and the
 * stop button, above a student grid that draws its cells in roll-call view. The two buttons and
 * the grid's cell clicks are passed straight on as this view's signals. setStudents stores a
 * roster the view does not own, sets it up in the grid and calls refresh, which rebuilds the
 * status line from that roster and redraws the grid.
 */
#include "session/ui/roll_call_view.h"

#include "session/roll_call.h"
#include "session/ui/projector_style.h"
#include "session/ui/student_grid_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The bar's text size: buttons are at least twice as tall (28 → 56 pixels) and the status label is
// 4 pixels larger and bold.
constexpr int kBarTextPixels = 28;

QPushButton *barButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(ProjectorStyle::font(kBarTextPixels));
    button->setMinimumHeight(kBarTextPixels * 2);
    return button;
}

} // namespace

RollCallView::RollCallView(QWidget *parent)
    : QWidget(parent),
      m_status(new QLabel(this)),
      m_settings(barButton(u"配对设置"_s, this)),
      m_grid(new StudentGridWidget(this))
{
    m_status->setFont(ProjectorStyle::font(kBarTextPixels + 4, true));
    QPushButton *stop = barButton(u"停止点名"_s, this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(m_status, 1);
    bar->addWidget(m_settings);
    bar->addWidget(stop);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);

    // The grid draws roll-call cells from the start, before any roster arrives.
    StudentCell::Context context;
    context.view = StudentCell::View::RollCall;
    m_grid->setContext(context);
    connect(stop, &QPushButton::clicked, this, &RollCallView::stopRequested);
    connect(m_settings, &QPushButton::clicked, this, &RollCallView::podSettingsRequested);
    connect(m_grid, &StudentGridWidget::studentClicked, this, &RollCallView::studentClicked);
}

void RollCallView::setStudents(const TQ8CStudentInfoList *students, bool showRealName, int answerAreaStyle)
{
    m_students = students;
    // A fresh context each time, so any field not set here goes back to its default rather than
    // keeping an earlier value.
    StudentCell::Context context;
    context.view = StudentCell::View::RollCall;
    context.showRealName = showRealName;
    m_grid->setContext(context);
    m_grid->setAnswerAreaStyle(answerAreaStyle);
    m_grid->setStudents(students);
    // Refresh comes last so the status line is counted from the roster just set.
    refresh();
}

void RollCallView::refresh()
{
    // Before any roster is set the status line stays empty.
    m_status->setText(m_students ? RollCall::statusLine(*m_students) : QString());
    m_grid->update();
}

void RollCallView::setPairingAvailable(bool available)
{
    // A hidden button takes no room in the bar, so the status label widens and the stop button
    // stays.
    m_settings->setVisible(available);
}

QString RollCallView::statusText() const
{
    return m_status->text();
}
