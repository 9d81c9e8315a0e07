#pragma once

#include "session/start_page_text.h"
#include "session/welcome_pictures.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

// The welcome screen laid over the session window's start page: the sheet's title and
// size, the hints, the class, and large buttons for starting, roll call, the settings and
// leaving, readable from the back of the classroom.
class TfrmQ8CRunWelcome final : public QWidget
{
    Q_OBJECT

public:
    // Text sizes in pixels at the design height of a 1024×768 projector.
    static constexpr int kDesignHeight = 768;

    struct Actions
    {
        QAction *start = nullptr; // nullptr: the button stays greyed
        QAction *checkin = nullptr;
        QAction *settings = nullptr;
        QAction *exit = nullptr;
    };

    TfrmQ8CRunWelcome(const Actions &actions, const WelcomePictures &pictures, QWidget *parent = nullptr);

    void setTexts(const WelcomeTexts &texts);
    // The picture behind the welcome screen; empty: none, the colours are drawn.
    void setBackground(const QString &path);
    // The receiver's state and a warning of the intake, in small print at the foot.
    void setDeviceLines(const QString &device, const QString &warning);

    QPushButton *startButton() const { return m_start; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *addButton(const QString &caption, QAction *action);
    void refreshButtons();
    void scaleFonts();

    Actions m_actions;
    QPixmap m_background;
    bool m_canStart = false;
    QLabel *m_logo = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_unitLine = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_classLine = nullptr;
    QLabel *m_device = nullptr;
    QLabel *m_warning = nullptr;
    QWidget *m_panel = nullptr;
    QPushButton *m_start = nullptr;
    QList<QPair<QPushButton *, QPointer<QAction>>> m_buttons;
};
