#pragma once

#include <QWidget>

class QLabel;

// A small frameless window with a line of text, centred over its owner (or the screen) while
// the program works.
class PageWaitWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit PageWaitWindow(QWidget *owner);

    void showText(const QString &text);
    void setText(const QString &text);
    QString text() const;

private:
    void paintNow();

    QWidget *m_owner;
    QLabel *m_label;
};
