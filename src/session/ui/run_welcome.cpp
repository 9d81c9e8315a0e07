/*
 * Draws the welcome page of the session window: a background picture or a vertical gradient, an
 * optional logo, a translucent central panel with the title, unit, description and class lines, a
 * row of four buttons, and the device and warning lines. Each button triggers one of the window's
 * actions and mirrors its enabled state through refreshButtons. refreshButtons runs at
 * construction, on every change of an action and in setTexts; the start button also needs the
 * latest canStart. scaleFonts sizes the fonts, margins, panel width and buttons from the window's
 * height against the design height, again on every resize.
 */
#include "session/ui/run_welcome.h"

#include "session/ui/projector_style.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pixel sizes at the design height. For a window 1080 high the scale is 1.40625, so the title
// becomes 64 (64.69 truncated) and a button 239×90.
constexpr int kTitlePixels = 46;
constexpr int kUnitPixels = 26;
constexpr int kDescriptionPixels = 22;
constexpr int kClassPixels = 28;
constexpr int kButtonPixels = 26;
constexpr int kDevicePixels = 16;
constexpr int kButtonWidth = 170; // at the design height
constexpr int kButtonHeight = 64;
constexpr int kLogoHeight = 64;

// The session window's own colours when no picture is configured.
const QColor kTopColour(0x0B, 0x3D, 0x6B);
const QColor kBottomColour(0x1E, 0x88, 0xC8);

// Plain text shows titles literally, whatever characters they hold; word wrap keeps long lines
// inside the panel's fixed width.
QLabel *textLabel(QWidget *parent, Qt::Alignment alignment = Qt::AlignHCenter)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

} // namespace

TfrmQ8CRunWelcome::TfrmQ8CRunWelcome(const Actions &actions, const WelcomePictures &pictures, QWidget *parent)
    : QWidget(parent), m_actions(actions)
{
    // paintEvent covers every pixel, with either the gradient or a picture scaled to fill, so Qt
    // need not clear the area first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setBackground(pictures.background);
    // The sheet cascades to the children; the panel rule matches the object name set below.
    setStyleSheet(u"QLabel { color: white; }"
                  "QWidget#welcomePanel { background: rgba(0, 0, 0, 110); border-radius: 18px; }"
                  "QPushButton { color: #0B3D6B; background: white; border: none; border-radius: 12px; }"
                  "QPushButton:hover { background: #FFF3C4; }"
                  "QPushButton:disabled { color: #8A8A8A; background: #C8C8C8; }"_s);

    auto *root = new QVBoxLayout(this);
    m_logo = new QLabel(this);
    // The logo keeps this fixed height; scaleFonts does not resize it.
    if (!pictures.logo.isEmpty())
        m_logo->setPixmap(QPixmap(pictures.logo).scaledToHeight(kLogoHeight, Qt::SmoothTransformation));
    root->addWidget(m_logo, 0, Qt::AlignLeft | Qt::AlignTop);
    // The three equal stretches split the free height into equal gaps around the panel and the
    // buttons.
    root->addStretch(1);

    m_panel = new QWidget(this);
    m_panel->setObjectName(u"welcomePanel"_s);
    auto *panel = new QVBoxLayout(m_panel);
    m_title = textLabel(m_panel);
    m_unitLine = textLabel(m_panel);
    m_description = textLabel(m_panel, Qt::AlignLeft);
    m_classLine = textLabel(m_panel);
    panel->addWidget(m_title);
    panel->addWidget(m_unitLine);
    panel->addSpacing(12);
    panel->addWidget(m_description);
    panel->addSpacing(12);
    panel->addWidget(m_classLine);
    root->addWidget(m_panel, 0, Qt::AlignHCenter);
    root->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_start = addButton(u"开始"_s, actions.start);
    // The start button is kept in a member so refreshButtons can apply canStart to it alone; the
    // list fixes the row's order.
    for (QPushButton *button : {m_start, addButton(u"点名"_s, actions.checkin), addButton(u"设置"_s, actions.settings),
                                addButton(u"退出"_s, actions.exit)})
        buttons->addWidget(button);
    buttons->addStretch(1);
    root->addLayout(buttons);
    root->addStretch(1);

    m_device = textLabel(this);
    m_warning = textLabel(this);
    m_warning->setStyleSheet(u"color: #FFD54F"_s);
    root->addWidget(m_device);
    root->addWidget(m_warning);
    refreshButtons();
    scaleFonts();
}

QPushButton *TfrmQ8CRunWelcome::addButton(const QString &caption, QAction *action)
{
    auto *button = new QPushButton(caption, this);
    // A button never takes keyboard focus, so Space or Enter cannot press it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    // Without an action the button is still shown, and refreshButtons keeps it disabled.
    if (action) {
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, this, &TfrmQ8CRunWelcome::refreshButtons);
    }
    m_buttons.append({button, action});
    return button;
}

void TfrmQ8CRunWelcome::refreshButtons()
{
    for (const auto &[button, action] : std::as_const(m_buttons))
        button->setEnabled(action && action->isEnabled() && (button != m_start || m_canStart));
}

void TfrmQ8CRunWelcome::setBackground(const QString &path)
{
    // An empty path, or a picture that fails to load, leaves a null pixmap, and the gradient is
    // drawn.
    m_background = path.isEmpty() ? QPixmap() : QPixmap(path);
    update();
}

void TfrmQ8CRunWelcome::setTexts(const WelcomeTexts &texts)
{
    m_title->setText(texts.title);
    m_unitLine->setText(texts.unitLine);
    m_description->setText(ProjectorStyle::displayText(texts.description));
    // Visibility follows the raw description, so a hidden label takes no room, though the spacing
    // around it stays.
    m_description->setVisible(!texts.description.isEmpty());
    m_classLine->setText(texts.classLine);
    // Stored before refreshing so the start button follows the new value at once.
    m_canStart = texts.canStart;
    refreshButtons();
}

void TfrmQ8CRunWelcome::setDeviceLines(const QString &device, const QString &warning)
{
    m_device->setText(device);
    m_warning->setText(warning);
    m_warning->setVisible(!warning.isEmpty());
}

void TfrmQ8CRunWelcome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isNull()) {
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0, kTopColour);
        gradient.setColorAt(1, kBottomColour);
        painter.fillRect(rect(), gradient);
        return;
    }
    // Cover the whole screen without distorting the picture; the middle stays in view.
    const QPixmap scaled = m_background.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Negative offsets crop both sides equally: a 1600×900 picture on 1024×768 scales to 1365×768
    // and is drawn at x = −170.
    painter.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
}

void TfrmQ8CRunWelcome::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    scaleFonts();
}

void TfrmQ8CRunWelcome::scaleFonts()
{
    // Sized like the rest of the window, whose height the design height stands for.
    const double scale = double(std::max(window()->height(), 1)) / kDesignHeight;
    const auto scaled = [scale](int pixels) { return int(pixels * scale); };
    m_title->setFont(ProjectorStyle::font(scaled(kTitlePixels), true));
    m_unitLine->setFont(ProjectorStyle::font(scaled(kUnitPixels)));
    m_description->setFont(ProjectorStyle::font(scaled(kDescriptionPixels)));
    m_classLine->setFont(ProjectorStyle::font(scaled(kClassPixels), true));
    m_device->setFont(ProjectorStyle::font(scaled(kDevicePixels)));
    m_warning->setFont(ProjectorStyle::font(scaled(kDevicePixels), true));
    const int margin = scaled(28);
    m_panel->layout()->setContentsMargins(margin * 2, margin, margin * 2, margin);
    // The panel is at most 900 scaled pixels and stays inside this widget's width less two
    // margins: at 1024×768 that is min(968, 900) = 900.
    m_panel->setFixedWidth(std::min(width() - 2 * margin, scaled(900)));
    for (const auto &[button, action] : std::as_const(m_buttons)) {
        button->setFont(ProjectorStyle::font(scaled(kButtonPixels), true));
        button->setFixedSize(scaled(kButtonWidth), scaled(kButtonHeight));
    }
    layout()->activate(); // the new sizes now, not after the next turn of the event loop
}
