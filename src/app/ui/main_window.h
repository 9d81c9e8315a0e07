#pragma once

#include <QMainWindow>

class MainController;
class QLabel;
class QTimer;

// The program's main window. It hosts the portal pages; until a page is shown it shows
// the program's name and version.
class TfrmQ8CMain final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmQ8CMain(MainController &controller, QWidget *parent = nullptr);

    // Restores the window and brings it to the front (another copy was started).
    void bringToFront();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showStartPage();

    MainController &m_controller;
    QTimer *m_startTimer = nullptr;
    QLabel *m_startView = nullptr;
};
