/*
 * Presents a SelectionMenuState as a dialog that fills its area. It shows a header (title, prompt,
 * path and multi-select hint), a row of filter boxes, a paged grid of choice buttons and a footer
 * with page and leave buttons. Every user action goes into the state, and the outcome returned
 * decides whether the dialog accepts, rejects or rebuilds its buttons and redraws from the state.
 * Button positions and paging come from SelectionMenuLayout for the current size, so a resize lays
 * everything out again. A LecternError from any action is shown as a message, and the dialog stays
 * open.
 */
#include "app/ui/big_menu_window.h"

#include "app/selection_menu_layout.h"
#include "app/ui/big_menu_background.h"
#include "core/dialogs.h"
#include "core/lectern_error.h"
#include "session/ui/projector_style.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using Layout = SelectionMenuLayout;
using Outcome = SelectionMenuState::Outcome;
using LeaveKind = SelectionMenuState::LeaveKind;

namespace {

// Margin left and right of the full-width title and prompt labels.
constexpr int kSideMargin = 40;
constexpr int kChoiceTextPixels = 18;
// Choice captions are elided to the button width less this padding, so text stops short of the
// rounded edges.
constexpr int kChoiceTextPadding = 12;
// The hover frame sits this many pixels outside the hovered button on every side.
constexpr int kHoverFrameWidth = 3;
// Pressed choices show white text on red; enabled ones show dark blue on white.
const QColor kPressedFace(0xD3, 0x2F, 0x2F);
const QColor kNormalFace(0xFF, 0xFF, 0xFF);
const QColor kNormalInk(0x0B, 0x3D, 0x66);

// HexArgb keeps the face's alpha, so the translucent face of disabled choices survives into the
// style sheet.
QString faceStyle(const QColor &face, const QColor &ink)
{
    return u"QPushButton { background: %1; color: %2; border: none; border-radius: 6px; }"_s.arg(
        face.name(QColor::HexArgb), ink.name());
}

// Vertical centring is always added to the horizontal alignment given.
QLabel *whiteLabel(QWidget *parent, int pixelSize, bool bold, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    label->setFont(ProjectorStyle::font(pixelSize, bold));
    label->setStyleSheet(u"color: white; background: transparent;"_s);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// Footer buttons take no focus and are never default, so Enter and the arrow keys reach the
// dialog's keyPressEvent instead of a focused button. When disabled, their text and border fade.
QPushButton *footerButton(QWidget *parent, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setFont(ProjectorStyle::font(kChoiceTextPixels, true));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setStyleSheet(u"QPushButton { background: rgba(255, 255, 255, 40); color: white;"
                          " border: 2px solid white; border-radius: 6px; }"
                          " QPushButton:disabled { color: rgba(255, 255, 255, 90);"
                          " border-color: rgba(255, 255, 255, 90); }"_s);
    button->resize(Layout::kButtonSize);
    return button;
}

} // namespace

// Runs one user action. A LecternError becomes an error message titled with the window title, and
// the dialog remains as the failing step left it. Other exceptions pass through.
template <typename Step>
void TfrmQ8CBigMenu::guarded(Step step)
{
    try {
        step();
    } catch (const LecternError &error) {
        m_dialogs.showMessage(windowTitle(), error.text(), Dialogs::Icon::Error);
    }
}

TfrmQ8CBigMenu::TfrmQ8CBigMenu(SelectionMenuState &state, Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_state(state), m_dialogs(dialogs)
{
    setWindowTitle(SelectionMenuDefinition::defaultFormTitle());
    // The dialog can never shrink below two columns and one row of buttons plus the reserved width
    // and height.
    setMinimumSize(Layout::kReservedWidth + 2 * Layout::kColumnPitch, Layout::kReservedHeight + Layout::kRowPitch);
    createHeader();
    createFilters();
    createFooter();
    // One frame is shared by all choices and moved around whichever button the mouse is over. It
    // ignores the mouse, so the button beneath still gets its clicks and its Enter and Leave
    // events.
    m_hoverFrame = new QFrame(this);
    m_hoverFrame->setStyleSheet(u"border: %1px solid red; background: transparent;"_s.arg(kHoverFrameWidth));
    m_hoverFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hoverFrame->hide();
}

void TfrmQ8CBigMenu::createHeader()
{
    m_title = whiteLabel(this, 36, true, Qt::AlignHCenter);
    m_title->setText(SelectionMenuDefinition::kDefaultTitle);
    m_prompt = whiteLabel(this, 22, false, Qt::AlignHCenter);
    m_path = whiteLabel(this, 16, false, Qt::AlignLeft);
    m_hint = whiteLabel(this, 18, true, Qt::AlignLeft);
    m_hint->setStyleSheet(u"color: #FFE082; background: transparent;"_s);
}

void TfrmQ8CBigMenu::createFilters()
{
    for (int k = 0; k < SelectionMenuDefinition::kFilterCount; ++k) {
        m_filterLabels.append(whiteLabel(this, 16, false, Qt::AlignLeft));
        auto *box = new QComboBox(this);
        box->setFont(ProjectorStyle::font(16));
        box->setMaxVisibleItems(12);
        connect(box, &QComboBox::currentTextChanged, this,
                [this, k](const QString &text) { onFilterChanged(k, text); });
        m_filterBoxes.append(box);
    }
}

void TfrmQ8CBigMenu::createFooter()
{
    m_previousPage = footerButton(this, u"▲ "_s + kPreviousPage);
    m_nextPage = footerButton(this, u"▼ "_s + kNextPage);
    m_leave = footerButton(this, kCancel);
    m_leave->setStyleSheet(faceStyle(QColor(0xFF, 0xB3, 0x00), QColor(0x3E, 0x27, 0x23)));
    connect(m_previousPage, &QPushButton::clicked, this, [this] { turnPage(-1); });
    connect(m_nextPage, &QPushButton::clicked, this, [this] { turnPage(1); });
    connect(m_leave, &QPushButton::clicked, this, &TfrmQ8CBigMenu::onLeave);
}

void TfrmQ8CBigMenu::SetDefinition(const QString &text)
{
    m_state.setDefinition(text);
    const MenuHeader &header = m_state.header();
    setWindowTitle(header.formTitle);
    m_title->setText(header.title);
    // Clearing and refilling the boxes emits currentTextChanged. This flag mutes onFilterChanged
    // until the state's filters are fully copied in, so half-built texts never go back into the
    // state.
    m_buildingFilters = true;
    for (int k = 0; k < m_filterBoxes.size(); ++k) {
        const MenuFilterState &filter = m_state.filters()[k];
        QComboBox *box = m_filterBoxes[k];
        box->clear();
        box->setEditable(filter.definition.canEdit);
        box->addItems(filter.texts);
        box->setCurrentIndex(filter.index);
        // An editable filter gets its typed text back after the index is set, because
        // setCurrentIndex alone would show the list entry.
        if (filter.definition.canEdit)
            box->setEditText(filter.text);
        m_filterLabels[k]->setText(filter.definition.prompt);
    }
    m_buildingFilters = false;
    rebuildButtons();
    showState();
}

void TfrmQ8CBigMenu::setBackground(const QPixmap &picture)
{
    m_background = picture;
    update();
}

void TfrmQ8CBigMenu::SelectItemByValue(const QString &value)
{
    // Selecting by value goes through finish like a click, so it can accept, cancel or redraw the
    // level.
    guarded([&] { finish(m_state.selectItemByValue(value)); });
}

// Returns the buttons on the current page only, in choice order, by asking the layout for the
// current size which page each index falls on.
QList<QPushButton *> TfrmQ8CBigMenu::choiceButtons() const
{
    const Layout layout(size());
    QList<QPushButton *> onPage;
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (layout.pageOf(i) == m_page)
            onPage.append(m_buttons[i]);
    }
    return onPage;
}

void TfrmQ8CBigMenu::rebuildButtons()
{
    for (QPushButton *button : std::as_const(m_buttons)) {
        // Old buttons are hidden at once, so they vanish before the event loop frees them.
        button->hide();
        button->deleteLater(); // the clicked button may be among them
    }
    m_buttons.clear();
    m_hoverFrame->hide();
    // A new set of choices always starts on the first page. The hover frame hides because its
    // button is gone.
    m_page = 0;
    const QFontMetrics metrics(ProjectorStyle::font(kChoiceTextPixels, true));
    const QList<MenuChoice> &choices = m_state.choices();
    for (int i = 0; i < choices.size(); ++i) {
        const QString caption = choices[i].caption;
        const QString shown =
            metrics.elidedText(caption, Qt::ElideRight, Layout::kButtonSize.width() - kChoiceTextPadding);
        auto *button = new QPushButton(shown, this);
        button->setFont(ProjectorStyle::font(kChoiceTextPixels, true));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setEnabled(choices[i].enabled);
        // A caption cut short with an ellipsis keeps its full text as the tooltip.
        if (shown != caption)
            button->setToolTip(caption);
        // The event filter passes Enter and Leave on to eventFilter for hover painting.
        button->installEventFilter(this);
        // i is captured so each button reports its choice index. Rebuilding replaces the buttons,
        // and with them these connections.
        connect(button, &QPushButton::clicked, this, [this, i] { onChoiceClicked(i); });
        m_buttons.append(button);
        paintChoice(i, false);
    }
}

// Precedence runs disabled, then pressed, then hovered. A hovered face changes only when the level
// has a valid focus colour; otherwise the frame alone marks the hover.
void TfrmQ8CBigMenu::paintChoice(int index, bool hovered)
{
    const MenuChoice &choice = m_state.choices()[index];
    QColor face = kNormalFace;
    QColor ink = kNormalInk;
    if (!choice.enabled) {
        face = QColor(255, 255, 255, 120);
        ink = QColor(0x45, 0x5A, 0x64);
    } else if (choice.pressed) {
        face = kPressedFace;
        ink = Qt::white;
    } else if (hovered && m_state.level().focusColor.isValid()) {
        face = m_state.level().focusColor;
    }
    m_buttons[index]->setStyleSheet(faceStyle(face, ink));
}

// Brings the labels and the leave button's caption (continue, return or cancel, as the state says)
// up to date, then filter visibility and the layout. Call it after any change to the state.
void TfrmQ8CBigMenu::showState()
{
    const MenuLevel &level = m_state.level();
    m_prompt->setText(level.prompt);
    m_path->setText(m_state.pathLine());
    m_hint->setText(level.multiSelectHint);
    m_hint->setVisible(m_state.showsMultiSelectHint());
    switch (m_state.leaveKind()) {
    case LeaveKind::Continue:
        m_leave->setText(kContinue);
        break;
    case LeaveKind::Return:
        m_leave->setText(kReturn);
        break;
    case LeaveKind::Cancel:
        m_leave->setText(kCancel);
        break;
    }
    showFilters();
    layOut();
}

void TfrmQ8CBigMenu::showFilters()
{
    const bool shown = m_state.level().showCombos;
    for (int k = 0; k < m_filterBoxes.size(); ++k) {
        // A filter shows only when the level shows combos and the state's filter at that index is
        // visible. value(k) tolerates a state holding fewer filters than there are boxes.
        const bool visible = shown && m_state.filters().value(k).visible();
        m_filterLabels[k]->setVisible(visible);
        m_filterBoxes[k]->setVisible(visible);
    }
}

void TfrmQ8CBigMenu::layOut()
{
    const int width = this->width();
    const Layout layout(size());
    m_title->setGeometry(kSideMargin, 36, width - 2 * kSideMargin, 60);
    m_prompt->setGeometry(kSideMargin, 100, width - 2 * kSideMargin, 36);
    m_path->setGeometry(Layout::kLeft, 146, width - Layout::kLeft - kSideMargin, 28);
    for (int k = 0; k < m_filterBoxes.size(); ++k) {
        const int left = Layout::kLeft + k * Layout::kColumnPitch;
        m_filterLabels[k]->setGeometry(left, 180, Layout::kButtonSize.width(), 24);
        m_filterBoxes[k]->setGeometry(left, 206, Layout::kButtonSize.width(), 36);
    }
    const int pageCount = layout.pageCount(int(m_buttons.size()));
    // A resize can change the page count, so the current page is pulled back into range.
    m_page = std::clamp(m_page, 0, pageCount - 1);
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setGeometry(layout.buttonRect(i));
        // Every button gets its grid rectangle, but only those on the current page are shown.
        m_buttons[i]->setVisible(layout.pageOf(i) == m_page);
    }
    // The hint sits right under the grid's last row, and the footer starts 36 pixels below that.
    const int gridBottom = Layout::kTop + Layout::kRowPitch * layout.rows();
    m_hint->setGeometry(Layout::kLeft, gridBottom, width - Layout::kLeft - kSideMargin, 28);
    const int footerTop = gridBottom + 36;
    m_previousPage->move(Layout::kLeft, footerTop);
    m_nextPage->move(Layout::kLeft + Layout::kColumnPitch, footerTop);
    // The leave button goes in the last column but never left of the third, so it cannot cover the
    // two page buttons. With 5 columns it sits at column 4 (counting from 0); with 2 columns, at
    // column 2.
    m_leave->move(std::max(Layout::kLeft + 2 * Layout::kColumnPitch,
                           Layout::kLeft + Layout::kColumnPitch * (layout.columns() - 1)),
                  footerTop);
    // Page buttons show only when there is more than one page, and each one is disabled at its end
    // of the range.
    const bool paged = pageCount > 1;
    m_previousPage->setVisible(paged);
    m_nextPage->setVisible(paged);
    m_previousPage->setEnabled(m_page > 0);
    m_nextPage->setEnabled(m_page < pageCount - 1);
}

void TfrmQ8CBigMenu::turnPage(int step)
{
    // Steps come from the page buttons and the Up and Down keys. A step past either end is
    // clamped, and because nothing then changes, it is ignored.
    const int pageCount = Layout(size()).pageCount(int(m_buttons.size()));
    const int page = std::clamp(m_page + step, 0, pageCount - 1);
    if (page == m_page)
        return;
    m_page = page;
    // The hover frame hides because the button under it may no longer be on the page.
    m_hoverFrame->hide();
    layOut();
}

void TfrmQ8CBigMenu::onChoiceClicked(int index)
{
    guarded([&] {
        // A toggle keeps the level, its page and the frame under the mouse.
        const bool toggles = m_state.level().multiSelect;
        // Whether the level toggles is read before the click, since a click can move the state to
        // another level.
        const Outcome outcome = m_state.click(index);
        if (!toggles)
            return finish(outcome);
        // The clicked button is repainted as hovered, since the mouse is still over it.
        paintChoice(index, true);
        showState();
    });
}

void TfrmQ8CBigMenu::onLeave()
{
    guarded([&] { finish(m_state.leave()); });
}

void TfrmQ8CBigMenu::onFilterChanged(int filter, const QString &text)
{
    // Edits during SetDefinition are ignored; see m_buildingFilters.
    if (m_buildingFilters)
        return;
    guarded([&] {
        // A filter edit changes the choices, so the buttons are rebuilt and paging restarts on the
        // first page.
        m_state.setFilterText(filter, text);
        rebuildButtons();
        showState();
    });
}

// Stay keeps the dialog open and rebuilds buttons, labels and layout from whatever the state now
// holds.
void TfrmQ8CBigMenu::finish(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Accepted:
        accept();
        return;
    case Outcome::Cancelled:
        reject();
        return;
    case Outcome::Stay:
        rebuildButtons();
        showState();
        return;
    }
}

void TfrmQ8CBigMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The fill in kColor shows wherever no picture covers the window.
    painter.fillRect(rect(), BigMenuBackground::kColor);
    if (m_background.isNull())
        return;
    // A picture smaller than the window in either direction is stretched over the whole window. A
    // large enough one is drawn unscaled from the top-left corner and cropped.
    if (m_background.width() < width() || m_background.height() < height())
        painter.drawPixmap(rect(), m_background);
    else
        painter.drawPixmap(0, 0, m_background);
}

void TfrmQ8CBigMenu::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The layout depends on the size, so every resize lays the widgets out again.
    layOut();
}

void TfrmQ8CBigMenu::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape goes through onLeave like the leave button, rather than QDialog's plain reject,
        // so the state decides the outcome.
        onLeave();
        return;
    case Qt::Key_Up:
        turnPage(-1);
        return;
    case Qt::Key_Down:
        turnPage(1);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TfrmQ8CBigMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter and Leave are handled here; all other events go to the default filter.
    if (event->type() != QEvent::Enter && event->type() != QEvent::Leave)
        return QDialog::eventFilter(watched, event);
    // A watched object that is not one of the current choice buttons casts to null or is not
    // found, giving -1. Disabled buttons get no hover either.
    const auto index = m_buttons.indexOf(qobject_cast<QPushButton *>(watched));
    if (index < 0 || !m_buttons[index]->isEnabled())
        return false;
    const bool entered = event->type() == QEvent::Enter;
    paintChoice(int(index), entered);
    m_hoverFrame->setGeometry(m_buttons[index]->geometry().adjusted(-kHoverFrameWidth, -kHoverFrameWidth,
                                                                    kHoverFrameWidth, kHoverFrameWidth));
    m_hoverFrame->setVisible(entered);
    // Raising keeps the frame above neighbouring buttons. Returning false lets the button still
    // receive the event.
    m_hoverFrame->raise();
    return false;
}
